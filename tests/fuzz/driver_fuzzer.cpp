// libFuzzer target for the whole run: one input is a result file, an
// identifier file and an outgroup size, separated by the byte 0x1e:
//
//   <result file> 0x1e <identifier file> 0x1e <outgroup size>
//
// A missing part is empty, except the outgroup size, which is then "2", so
// that a bare ms file is a useful input too. The files are written to a
// private temporary directory and runDriver runs in-process with std::cout
// and std::cerr captured; whatever the input, the run must end with whole
// report lines and either status 0 and a silent standard error, or status 1
// and one line of the README's table of errors.
//
// scripts/test builds it in build-fuzz and runs it for a bounded time; for a
// longer run, or to replay a finding (a file given instead of a directory):
//
//   LSAN_OPTIONS=suppressions=tests/sanitizers/lsan.supp build-fuzz/polytab_fuzz \
//       -dict=tests/fuzz/driver_fuzzer.dict -max_len=8192 NEW_CORPUS_DIR tests/fuzz/corpus
#include "driver.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kSeparator = '\x1e';
// Beyond this the statistics' cost, quadratic in the haplotypes, makes one
// run slow without reaching new code.
constexpr std::size_t kMaxInput = 1 << 14;
// A longer outgroup size reaches no code that a shorter one does not.
constexpr std::size_t kMaxOutgroup = 16;

std::string gDir;

void removeDir() {
  std::error_code ignored;
  std::filesystem::remove_all(gDir, ignored);
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

[[noreturn]] void violated(const char* what, int status, const std::string& out, const std::string& err) {
  std::fprintf(stderr, "invariant violated: %s\nstatus %d\n--- stdout (%zu bytes)\n%s\n--- stderr (%zu bytes)\n%s\n",
               what, status, out.size(), out.c_str(), err.size(), err.c_str());
  std::abort();
}

std::vector<std::string> splitAt(const std::string& text, char delimiter) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find(delimiter, begin)) != std::string::npos; begin = end + 1)
    parts.push_back(text.substr(begin, end - begin));
  parts.push_back(text.substr(begin));
  return parts;
}

bool isNumber(const std::string& field) {
  if (field.empty()) return false;
  char* end = nullptr;
  std::strtod(field.c_str(), &end);
  return end == field.c_str() + field.size();
}

bool isUnsigned(const std::string& field) {
  if (field.empty() || field.size() > 10) return false;
  for (char c : field)
    if (c < '0' || c > '9') return false;
  return std::strtoull(field.c_str(), nullptr, 10) <= 4294967295ULL;
}

std::size_t headerLines(const std::string& results) {
  std::size_t headers = 0;
  for (const std::string& line : splitAt(results, '\n'))
    if (line.size() >= 2 && line[0] == '/' && line[1] == '/') ++headers;
  return headers;
}

// One report line without its line feed: identifier, value, label (which may
// hold commas), then twelve statistics, or the eight zeros and four NA of a
// replicate without sites.
bool isReportLine(const std::string& line) {
  const std::vector<std::string> f = splitAt(line, ',');
  if (f.size() < 15 || !isUnsigned(f[0]) || !isNumber(f[1])) return false;
  const std::size_t first = f.size() - 12;
  if (f[first + 8] == "NA") {
    for (std::size_t i = first; i < first + 8; ++i)
      if (f[i] != "0") return false;
    for (std::size_t i = first + 8; i < f.size(); ++i)
      if (f[i] != "NA") return false;
    return true;
  }
  for (std::size_t i = first; i < f.size(); ++i)
    if (!isNumber(f[i])) return false;
  return true;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The messages of the README's table of errors, without the line feed; any
// other text (an unexpected exception's, say) is a fault.
bool isKnownMessage(const std::string& m) {
  const std::string group =
      "BadIdentifierException: GroupNotFoundException: PolymorphismSequenceContainerTools::extractGroup: "
      "group_id not found.";
  return startsWith(m, "TextTools::toInt(). Invalid number specification: ") ||
         startsWith(m, "TextTools::toDouble(). Invalid number specification: ") || m == "Probleme" ||
         startsWith(m, "ERROR!!! Replicate ") || endsWith(m, " isn't position line!!!") ||
         startsWith(m, "SequenceException: VectorSiteContainer::addSequence. Sequence has not the appropriate "
                       "length: ") ||
         m == group + "(1)(1)" || m == group + "(2)(2)" ||
         (startsWith(m, "ERROR!!! File ") && endsWith(m, " cannot be read."));
}

void checkRun(const std::string& results, int status, const std::string& out, const std::string& err) {
  // Both files exist and are readable, so 255 is a failure here as well.
  if (status != 0 && status != 1) violated("status is neither 0 nor 1", status, out, err);
  if (status == 0 && !err.empty()) violated("message on standard error with status 0", status, out, err);
  if (status == 1) {
    if (err.empty() || err.back() != '\n') violated("message does not end with a line feed", status, out, err);
    if (err.find('\n') != err.size() - 1) violated("message of more than one line", status, out, err);
    if (!isKnownMessage(err.substr(0, err.size() - 1))) violated("unknown message", status, out, err);
  }
  if (!out.empty() && out.back() != '\n') violated("partial line on standard output", status, out, err);
  std::vector<std::string> lines = splitAt(out, '\n');
  lines.pop_back();  // the empty text after the last line feed
  if (lines.size() > headerLines(results)) violated("more report lines than replicate headers", status, out, err);
  for (const std::string& line : lines)
    if (!isReportLine(line)) violated("malformed report line", status, out, err);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "polytab-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  gDir = pattern;
  std::atexit(removeDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::vector<std::string> parts = splitAt(std::string(reinterpret_cast<const char*>(data), size), kSeparator);
  const std::string& results = parts[0];
  const std::string ids = parts.size() > 1 ? parts[1] : "";
  std::string outgroup = parts.size() > 2 ? parts[2] : "2";
  // An argument cannot hold a NUL byte; a line feed would only make the
  // message that echoes the argument two lines long.
  outgroup = outgroup.substr(0, std::min(outgroup.find_first_of(std::string("\n\0", 2)), kMaxOutgroup));

  const std::string resultPath = gDir + "/r.ms";
  const std::string idPath = gDir + "/ids";
  writeFile(resultPath, results);
  writeFile(idPath, ids);

  const char* argv[] = {"polytab", resultPath.c_str(), outgroup.c_str(), idPath.c_str(), nullptr};
  std::ostringstream out;
  std::ostringstream err;
  std::streambuf* const realOut = std::cout.rdbuf(out.rdbuf());
  std::streambuf* const realErr = std::cerr.rdbuf(err.rdbuf());
  const int status = polytab::runDriver(4, argv);
  std::cout.rdbuf(realOut);
  std::cerr.rdbuf(realErr);
  std::cout.clear();
  std::cerr.clear();

  checkRun(results, status, out.str(), err.str());
  return 0;
}
