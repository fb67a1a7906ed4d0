#include "driver.h"

#include "reading.h"
#include "replicate.h"

#include <Bpp/Exceptions.h>
#include <Bpp/Seq/Alphabet/DNA.h>
#include <Bpp/Seq/Container/VectorSiteContainer.h>
#include <Bpp/Seq/Site.h>
#include <Bpp/Seq/SequenceExceptions.h>

#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace polytab {

namespace {

const char* const kUsage = "polytab [res_ms] [number_outgroup] [simulation_Ids]";

constexpr int kStatusOk = 0;
constexpr int kStatusError = 1;
constexpr int kStatusMissingFile = 255;

// An end of the run that is not an exception of the input's content: it
// carries its own message and status to the one place that writes both.
struct RunEnd {
  std::string message;
  int status;
};

// What VectorSiteContainer::addSequence throws for a haplotype whose length
// differs from the first one's.
[[noreturn]] void throwLengthMismatch(const std::string& name, std::size_t length, std::size_t expected) {
  throw bpp::SequenceException("VectorSiteContainer::addSequence. Sequence has not the appropriate length: " +
                               std::to_string(length) + ", should be " + std::to_string(expected) + ".(" + name +
                               ")");
}

class Driver {
 public:
  Driver(std::string resultPath, std::int32_t outgroupSize) : resultPath_(std::move(resultPath)), outgroupSize_(outgroupSize) {}

  int run(InputFile& results, InputFile& ids) {
    const bpp::DNA alphabet(false);
    while (!results.eof()) {
      const std::string& line = results.nextNonBlankLine();
      if (line.size() >= 2 && line[0] == '/' && line[1] == '/') readReplicate(std::string(line), results, ids, alphabet);
    }
    return kStatusOk;
  }

 private:
  void readReplicate(const std::string& header, InputFile& results, InputFile& ids, const bpp::DNA& alphabet) {
    ++replicate_;
    const std::uint32_t identifier = static_cast<std::uint32_t>(toInt(ids.nextNonBlankLine()));

    const std::vector<std::string> fields = splitTokens(header, '\t');
    if (fields.size() < 2) throw RunEnd{"Probleme", kStatusError};
    const std::string& label = fields[1];
    if (fields.size() < 3) fail("has no value after its label: " + header);
    const double value = toDouble(fields[2]);
    if (fields.size() < 4) fail("has no number of haplotypes after its value: " + header);
    const std::int32_t count = toInt(fields[3]);
    if (count < 0) fail("announces a negative number of haplotypes: " + header);

    const std::string& segsitesLine = results.nextNonBlankLine();
    const std::vector<std::string> segsitesFields = splitTokens(segsitesLine, ':');
    if (segsitesFields.size() < 2) {
      if (isBlankLine(segsitesLine)) fail("ends before its segregating-sites line");
      fail("has no number after a ':' on its segregating-sites line: " + segsitesLine);
    }
    if (toInt(removeWhiteSpace(segsitesFields[1])) == 0) {
      writeLeadingFields(std::cout, identifier, value, label);
      std::cout << kNoSiteFields;
      endLine(std::cout);
      return;
    }

    const std::string& positions = results.nextNonBlankLine();
    if (positions.empty() || positions[0] != 'p') throw RunEnd{positions + " isn't position line!!!", kStatusError};

    // Names and outgroup membership follow the haplotype's rank in the
    // replicate; a negative outgroup size compares as a huge unsigned one.
    const std::uint32_t outgroup = static_cast<std::uint32_t>(outgroupSize_);
    const std::uint32_t haplotypes = static_cast<std::uint32_t>(count);
    names_.clear();
    rows_.clear();
    std::size_t length = 0;
    for (std::uint32_t k = 1; k <= haplotypes; ++k) {
      const std::string& line = results.nextNonBlankLine();
      if (isBlankLine(line))
        fail("ends after " + std::to_string(k - 1) + " of its " + std::to_string(haplotypes) + " haplotypes");
      names_.push_back((k <= outgroup ? "out_" : "in_") + std::to_string(k));
      // A and T are the DNA alphabet's states 0 and 3.
      const std::string dna = haplotypeToDna(line);
      const std::size_t row = rows_.size();
      rows_.resize(row + dna.size());
      for (std::size_t i = 0; i < dna.size(); ++i) rows_[row + i] = dna[i] == 'A' ? 0 : 3;
      if (k == 1) length = dna.size();
      if (dna.size() != length) throwLengthMismatch(names_.back(), dna.size(), length);
    }
    const bpp::VectorSiteContainer sites = siteContainer(alphabet, length);
    processReplicate(sites, label, identifier, value);
  }

  // The replicate's sites, built column by column: adding sequences instead
  // makes Bio++ validate every state through the alphabet, which costs more
  // than all the statistics together.
  bpp::VectorSiteContainer siteContainer(const bpp::DNA& alphabet, std::size_t length) const {
    bpp::VectorSiteContainer sites(names_, &alphabet);
    const std::size_t n = names_.size();
    if (n == 0) return sites;
    bpp::Site column(std::vector<int>(n, 0), &alphabet);
    for (std::size_t i = 0; i < length; ++i) {
      for (std::size_t r = 0; r < n; ++r) column[r] = rows_[r * length + i];
      column.setPosition(static_cast<int>(i) + 1);
      sites.addSite(column, false);
    }
    return sites;
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw RunEnd{"ERROR!!! Replicate " + std::to_string(replicate_) + " of file " + resultPath_ + " " + what,
                 kStatusError};
  }

  std::string resultPath_;
  std::int32_t outgroupSize_;
  std::uint64_t replicate_ = 0;
  // The current replicate's haplotype names and states, row after row.
  std::vector<std::string> names_;
  std::vector<int> rows_;
};

int runChecked(int argc, const char* const* argv) {
  if (argc == 1) {
    std::cout << kUsage;
    endLine(std::cout);
    return kStatusOk;
  }
  // Fewer than three arguments cannot name both files.
  if (argc < 4) throw RunEnd{kUsage, kStatusError};
  const std::int32_t outgroupSize = toInt(argv[2]);
  // Each file is opened once, and the run reads the descriptor that passed
  // the test: a pipe would lose whatever a separate test read.
  InputFile results;
  InputFile ids;
  if (!results.open(argv[1])) throw RunEnd{std::string("ERROR!!! File ") + argv[1] + " does not exists.", kStatusMissingFile};
  if (!ids.open(argv[3])) throw RunEnd{std::string("ERROR!!! File ") + argv[3] + " does not exists.", kStatusMissingFile};
  return Driver(argv[1], outgroupSize).run(results, ids);
}

}  // namespace

int runDriver(int argc, const char* const* argv) {
  try {
    return runChecked(argc, argv);
  } catch (const RunEnd& end) {
    std::cout.flush();
    std::cerr << end.message << std::endl;
    return end.status;
  } catch (const bpp::Exception& e) {
    // Bio++ keeps the whole text; what() would stop at a NUL byte that a
    // message repeats from the input.
    std::cout.flush();
    std::cerr << e.message() << std::endl;
    return kStatusError;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << e.what() << std::endl;
    return kStatusError;
  }
}

}  // namespace polytab
