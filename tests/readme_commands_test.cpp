// Runs every command block of README.md the way a user pastes it, and checks
// what README says it gives: a command or a claim beside it that stops being
// true fails here instead of on a user's machine.
#include "readme_blocks.h"
#include "run_polytab.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace polytab_test {
// "OtherSimulatorsScrm_L171": the section's words and the block's line. A
// test whose name is a number is listed by ctest under this printout of its
// parameter (gtest_discover_tests' pretty values), so this is the name ctest
// shows; and a block's whole text would break the test listing.
void PrintTo(const ReadmeBlock& b, std::ostream* os) {
  bool wordStart = true;
  for (const char c : b.section) {
    const bool alnum = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (alnum) *os << (wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
    wordStart = !alnum;
  }
  *os << "_L" << b.line;
}
}  // namespace polytab_test

namespace {

using namespace polytab_test;

// Snakemake's blocks are run by the workflow's own test.
std::vector<ReadmeBlock> blocksToRun() {
  std::vector<ReadmeBlock> blocks;
  for (ReadmeBlock& b : readmeCommands(POLYTAB_README))
    if (b.text.find("snakemake") == std::string::npos) blocks.push_back(std::move(b));
  return blocks;
}

// Runs `script` with bash and `options` in `dir`, which gets a copy of
// examples/ so that README's paths work as from the repository's root, with
// the built polytab first on PATH.
RunResult runBlock(const TempDir& dir, const std::string& script, const std::string& options = "-e -o pipefail") {
  std::filesystem::copy(POLYTAB_EXAMPLES, dir.path() + "/examples", std::filesystem::copy_options::recursive);
  dir.write(".block.sh", script);
  const std::string bin = std::filesystem::path(POLYTAB_BINARY).parent_path().string();
  return runShell(dir, "PATH='" + bin + "':\"$PATH\" bash " + options + " .block.sh");
}

std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, at);) parts.push_back(part);
  if (!text.empty() && text.back() == at) parts.push_back("");
  return parts;
}

// README: with scrm 1.7.4, -T and -L print the trees without changing the draws.
void sameReportWithoutTrees(const ReadmeBlock& b, const std::string& report) {
  const std::string plain = replaceAll(b.text, " -T -L", "");
  ASSERT_NE(plain, b.text);
  TempDir dir;
  ASSERT_EQ(runBlock(dir, plain).status, 0);
  EXPECT_EQ(readFile(dir.path() + "/report.csv"), report);
}

// The check must catch a cut copy of the example. Cut between two replicates,
// polytab ends with 0: the case the check is for. Cut right after a header, it
// ends with 1, and `-e` would end the block before the check; a user pasting
// it into a shell has no `-e`.
void catchesACutFile(const ReadmeBlock& b, const std::string&) {
  const std::string whole = "res=examples/ms-tbs-n12.ms";
  ASSERT_NE(b.text.find(whole), std::string::npos);
  const struct {
    int lines;
    const char* options;
    const char* err;
  } cuts[] = {
      {199, "-e -o pipefail", ""},
      {200, "-o pipefail", "ERROR!!! Replicate 20 of file cut.ms ends before its segregating-sites line\n"},
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE("cut after line " + std::to_string(cut.lines));
    TempDir dir;
    const RunResult r = runBlock(dir,
                                 "head -n " + std::to_string(cut.lines) + " examples/ms-tbs-n12.ms > cut.ms\n" +
                                     replaceAll(b.text, whole, "res=cut.ms"),
                                 cut.options);
    EXPECT_EQ(r.out, "report incomplete\n");
    EXPECT_EQ(r.err, cut.err);
    EXPECT_EQ(r.status, 0);
  }
}

struct Expectation {
  const char* key;     // a piece of the block's text that no other block holds
  const char* report;  // the file the block writes the report to; "" for standard output
  std::size_t lines;
  const char* head;  // fields 1 to 3 of line i, "{i}" standing for i; "" when README states none
  void (*alsoCheck)(const ReadmeBlock&, const std::string& report);  // any other claim beside the block
};

const std::vector<Expectation> kExpectations{
    {"ms 12 40 -eN tbs 1.0 -t tbs", "report.csv", 40, "{i},8,nosel", nullptr},
    {"ms 12 40 -t 8.0 | awk", "report.csv", 40, "{i},8,nosel", nullptr},
    {"scrm 12 40 -t 8 -seed 1 | awk", "report.csv", 40, "{i},8,nosel", nullptr},
    {"scrm \"$nsam\" 1 -t \"$theta\"", "report.csv", 40, "{i},{i},nosel", nullptr},
    {"scrm 12 40 -t 8 -r 10 1000 -T -L", "report.csv", 40, "{i},8,nosel", sameReportWithoutTrees},
    {"|| echo \"report incomplete\"", "report.csv", 40, "", catchesACutFile},
};

std::vector<const Expectation*> expectationsOf(const ReadmeBlock& b) {
  std::vector<const Expectation*> found;
  for (const Expectation& e : kExpectations)
    if (b.text.find(e.key) != std::string::npos) found.push_back(&e);
  return found;
}

// ms in a command's place: at a line's start or after a pipe, `;`, `&` or `(`.
bool callsMs(const std::string& script) { return std::regex_search(script, std::regex(R"((^|[\n|;&(])[ \t]*ms )")); }

class Block : public testing::TestWithParam<ReadmeBlock> {};

TEST_P(Block, Runs) {
  const ReadmeBlock& b = GetParam();
  const std::vector<const Expectation*> found = expectationsOf(b);
  ASSERT_FALSE(found.empty()) << "README block at line " << b.line << " has no expectation in the test";
  ASSERT_EQ(found.size(), 1u) << "README block at line " << b.line << " matches several expectations";
  const Expectation& e = *found[0];
  if (callsMs(b.text) && runShell(TempDir(), "command -v ms").status != 0) {
    GTEST_SKIP() << "needs ms, which is not on PATH";
  }

  TempDir dir;
  const RunResult r = runBlock(dir, b.text);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string toFile = e.report;
  const std::string report = toFile.empty() ? r.out : readFile(dir.path() + "/" + toFile);
  if (!toFile.empty()) {
    EXPECT_EQ(r.out, "") << "the report goes to " << toFile;
  }
  ASSERT_TRUE(report.empty() || report.back() == '\n') << report;

  std::vector<std::size_t> fieldCounts, expectedCounts;
  std::vector<std::string> heads, expectedHeads;
  for (const std::string& line : split(report.substr(0, report.empty() ? 0 : report.size() - 1), '\n')) {
    const std::vector<std::string> fields = split(line, ',');
    fieldCounts.push_back(fields.size());
    expectedCounts.push_back(15);
    if (*e.head != '\0' && fields.size() >= 3) {
      heads.push_back(fields[0] + "," + fields[1] + "," + fields[2]);
      expectedHeads.push_back(replaceAll(e.head, "{i}", std::to_string(heads.size())));
    }
  }
  EXPECT_EQ(fieldCounts.size(), e.lines) << "lines of " << (toFile.empty() ? "standard output" : toFile);
  EXPECT_EQ(fieldCounts, expectedCounts);
  EXPECT_EQ(heads, expectedHeads);
  if (e.alsoCheck != nullptr) e.alsoCheck(b, report);
}

// Read when the binary runs, so that the tests follow README.md. Named by the
// block's line; ctest shows PrintTo's name.
INSTANTIATE_TEST_SUITE_P(ReadmeCommands, Block, testing::ValuesIn(blocksToRun()),
                         [](const testing::TestParamInfo<ReadmeBlock>& info) {
                           return std::to_string(info.param.line);
                         });

// An expectation whose block was edited away or rewritten would otherwise
// pass unnoticed.
TEST(ReadmeExpectations, EachMatchesABlock) {
  const std::vector<ReadmeBlock> blocks = blocksToRun();
  for (const Expectation& e : kExpectations) {
    bool matched = false;
    for (const ReadmeBlock& b : blocks) matched = matched || b.text.find(e.key) != std::string::npos;
    EXPECT_TRUE(matched) << "no README block holds \"" << e.key << "\"";
  }
}

}  // namespace
