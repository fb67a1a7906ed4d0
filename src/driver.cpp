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
#include <memory>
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
    while (!results.eof()) {
      const std::string& line = results.nextNonBlankLine();
      if (line.size() >= 2 && line[0] == '/' && line[1] == '/') readReplicate(std::string(line), results, ids);
    }
    return kStatusOk;
  }

 private:
  void readReplicate(const std::string& header, InputFile& results, InputFile& ids) {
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
    if (toInt(removeWhiteSpace(segsitesFields[1])) == 0) return writeNoSiteLine(identifier, value, label);

    const std::string& positions = results.nextNonBlankLine();
    if (positions.empty() || positions[0] != 'p') throw RunEnd{positions + " isn't position line!!!", kStatusError};

    // Names and outgroup membership follow the haplotype's rank in the
    // replicate; a negative outgroup size compares as a huge unsigned one.
    const std::uint32_t outgroup = static_cast<std::uint32_t>(outgroupSize_);
    const std::uint32_t haplotypes = static_cast<std::uint32_t>(count);
    auto nameOf = [outgroup](std::uint32_t k) { return (k <= outgroup ? "out_" : "in_") + std::to_string(k); };
    std::size_t length = 0;
    rows_.clear();
    for (std::uint32_t k = 1; k <= haplotypes; ++k) {
      const std::string& line = results.nextNonBlankLine();
      // A header among the haplotypes means the count was too large; read as
      // a haplotype, one with as many 0s and 1s as there are sites would
      // swallow its replicate without a word.
      if (isBlankLine(line) || (line.size() >= 2 && line[0] == '/' && line[1] == '/'))
        fail("ends after " + std::to_string(k - 1) + " of its " + std::to_string(haplotypes) + " haplotypes");
      const std::size_t got = haplotypeStates(line, states_);
      if (k == 1) length = got;
      if (got != length) throwLengthMismatch(nameOf(k), got, length);
      rows_.insert(rows_.end(), states_.begin(), states_.begin() + static_cast<std::ptrdiff_t>(length));
    }
    // The outgroup is the head of the replicate.
    const std::size_t outgroupRows = haplotypes < outgroup ? haplotypes : outgroup;
    haplotypes_.assign(rows_.data(), outgroupRows, rows_.data() + outgroupRows * length, haplotypes - outgroupRows,
                       length);
    // Only now is the count known to be real: a huge one in a short file
    // has cost nothing.
    fillContainer(haplotypes, length, nameOf);
    processReplicate(*sites_, haplotypes_, label, identifier, value);
  }

  // The run keeps one container and rewrites its sites in place: the names
  // depend only on the number of haplotypes, and building a container per
  // replicate cost more than all the statistics together. Sites are numbered
  // from 1, as Bio++ numbers the sites it creates.
  template <class NameOf>
  void fillContainer(std::uint32_t haplotypes, std::size_t length, NameOf nameOf) {
    if (!sites_ || sites_->getNumberOfSequences() != haplotypes) {
      std::vector<std::string> names;
      names.reserve(haplotypes);
      for (std::uint32_t k = 1; k <= haplotypes; ++k) names.push_back(nameOf(k));
      sites_ = std::make_unique<bpp::VectorSiteContainer>(names, &alphabet_);
    }
    const std::size_t current = sites_->getNumberOfSites();
    if (length < current) sites_->deleteSites(length, current - length);
    if (length > current) {
      bpp::Site column(std::vector<int>(haplotypes, 0), &alphabet_);
      for (std::size_t i = current; i < length; ++i) {
        column.setPosition(static_cast<int>(i) + 1);
        sites_->addSite(column, false);
      }
    }
    // A and T are the DNA alphabet's states 0 and 3.
    for (std::size_t i = 0; i < length; ++i) {
      int* states = &sites_->valueAt(0, i);
      for (std::size_t r = 0; r < haplotypes; ++r) states[r] = rows_[r * length + i] * 3;
    }
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw RunEnd{"ERROR!!! Replicate " + std::to_string(replicate_) + " of file " + resultPath_ + " " + what,
                 kStatusError};
  }

  std::string resultPath_;
  std::int32_t outgroupSize_;
  std::uint64_t replicate_ = 0;
  const bpp::DNA alphabet_{false};
  // The current replicate, as the container handed to the replicate step and
  // as the statistics read it; rows_ holds its derived flags, haplotype
  // after haplotype, states_ those of the line being read.
  std::unique_ptr<bpp::VectorSiteContainer> sites_;
  Haplotypes haplotypes_;
  std::vector<std::uint8_t> rows_;
  std::vector<std::uint8_t> states_;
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
