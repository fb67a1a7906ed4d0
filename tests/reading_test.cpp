#include "reading.h"

#include <Bpp/Exceptions.h>
#include <Bpp/Text/StringTokenizer.h>
#include <Bpp/Text/TextTools.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "run_polytab.h"

namespace polytab {
namespace {

TEST(HaplotypeToDna, MapsZeroAndOneAndDropsTheRest) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"0110", "ATTA"}, {"0 1 1 0", "ATTA"}, {"021", "AT"}, {"0110\r", "ATTA"},
      {"", ""},         {"abc 23", ""},      {std::string("0\0" "1", 3), "AT"},
  };
  for (const auto& [line, dna] : cases) EXPECT_EQ(haplotypeToDna(line), dna) << line;
}

TEST(BlankLine, OnlySpacesTabsAndLineFeeds) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"", true}, {" \t ", true}, {"\n", true}, {"\r", false}, {"\f", false}, {" x", false}, {"\v", false},
  };
  for (const auto& [line, blank] : cases) EXPECT_EQ(isBlankLine(line), blank) << int(line.empty() ? 0 : line[0]);
  // Bio++'s own test would skip these lines, so the reader cannot use it.
  EXPECT_TRUE(bpp::TextTools::isEmpty("\r"));
  EXPECT_TRUE(bpp::TextTools::isEmpty("\f"));
}

TEST(NextNonBlankLine, SkipsBlankLinesAndStopsAtTheEnd) {
  std::istringstream in("\n  \n\tfirst\n\n \r\nlast");
  EXPECT_EQ(nextNonBlankLine(in, "f"), "\tfirst");
  EXPECT_EQ(nextNonBlankLine(in, "f"), " \r");
  EXPECT_EQ(nextNonBlankLine(in, "f"), "last");
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(nextNonBlankLine(in, "f"), "");

  std::istringstream blanks("x\n \n\t\n");
  EXPECT_EQ(nextNonBlankLine(blanks, "f"), "x");
  EXPECT_TRUE(isBlankLine(nextNonBlankLine(blanks, "f")));
  EXPECT_TRUE(blanks.eof());
}

TEST(NextNonBlankLine, AReadErrorThrowsInsteadOfLooping) {
  polytab_test::TempDir dir;
  std::ifstream in(dir.path().c_str());
  ASSERT_TRUE(in.is_open());  // Linux opens a directory, then every read fails
  try {
    nextNonBlankLine(in, "the-dir");
    FAIL() << "no exception";
  } catch (const bpp::Exception& e) {
    EXPECT_STREQ(e.what(), "ERROR!!! File the-dir cannot be read.");
  }
  EXPECT_FALSE(isReadableFile(dir.path()));
  EXPECT_FALSE(isReadableFile(dir.path() + "/missing"));
  EXPECT_TRUE(isReadableFile(dir.write("empty", "")));
}

TEST(SplitTokens, MaximalRunsWithoutEmptyTokensLikeStringTokenizer) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"//\tlab\t0.5\t4", {"//", "lab", "0.5", "4"}},
      {"//\t\t0.5\t4\t", {"//", "0.5", "4"}},
      {"\t\t", {}},
      {"", {}},
      {"//", {"//"}},
      {"a b\tc", {"a b", "c"}},
  };
  for (const auto& [text, tokens] : cases) {
    EXPECT_EQ(splitTokens(text, '\t'), tokens) << text;
    bpp::StringTokenizer st(text, "\t", false, false);
    std::vector<std::string> library;
    while (st.hasMoreToken()) library.push_back(st.nextToken());
    EXPECT_EQ(library, tokens) << text;
  }
  EXPECT_EQ(splitTokens("segsites: 12", ':'), (std::vector<std::string>{"segsites", " 12"}));
  EXPECT_EQ(splitTokens("a::b:", ':'), (std::vector<std::string>{"a", "b"}));
}

TEST(RemoveWhiteSpace, RemovesSpaceTabCrLfFfOnly) {
  EXPECT_EQ(removeWhiteSpace(" 1\t2\r\n3\f"), "123");
  EXPECT_EQ(removeWhiteSpace("1\v"), "1\v");
  // Bio++'s removal also drops the vertical tab, which would let "1\v" pass
  // as a number.
  EXPECT_EQ(bpp::TextTools::removeWhiteSpaces("1\v"), "1");
}

TEST(ToInt, ExactIntegersOnly) {
  const std::vector<std::pair<std::string, std::int32_t>> valid{
      {"0", 0}, {"-0", 0}, {"007", 7}, {"-1", -1}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
  };
  for (const auto& [text, value] : valid) EXPECT_EQ(toInt(text), value) << text;

  // "1e3", "-" and "99999999999" pass Bio++'s check and convert to 1, 0 and
  // 2147483647; the rest fail its check too.
  for (const std::string text : {"1e3", "1e0", "-", "99999999999", "2147483648", "-2147483649", "", " 1", "1 ",
                                 "+1", "1.0", "1\r", "--1", "0x10", "1e+3", "\v1"}) {
    try {
      toInt(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const bpp::Exception& e) {
      EXPECT_EQ(std::string(e.what()), "TextTools::toInt(). Invalid number specification: " + text);
    }
  }
  EXPECT_EQ(bpp::TextTools::toInt("1e3"), 1);
  EXPECT_EQ(bpp::TextTools::toInt("99999999999"), 2147483647);
}

TEST(ToDouble, ExactDecimalsOnly) {
  const std::vector<std::pair<std::string, double>> valid{
      {"0.50", 0.5},   {"0.05", 0.05},  {"-2.5", -2.5},  {"1.", 1.0},        {".5", 0.5},
      {"2.5e6", 2.5e6}, {"1e-5", 1e-5}, {"1e+2", 100.0}, {"-0", -0.0},       {"1e-400", 0.0},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
  };
  for (const auto& [text, value] : valid) EXPECT_EQ(toDouble(text), value) << text;

  // Bio++ turns "-" and "." into 0 and "1e999" into the largest double.
  for (const std::string text : {"-", ".", "1e999", "-1e999", "", " 1", "1 ", "+1", "1E3", "1.5e", "e5", "1e",
                                 "1.2.3", "--1", "1-2", "0.5\r", "nan", "inf", "0x1p3", "1e5.5"}) {
    try {
      toDouble(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const bpp::Exception& e) {
      EXPECT_EQ(std::string(e.what()), "TextTools::toDouble(). Invalid number specification: " + text);
    }
  }
  EXPECT_EQ(bpp::TextTools::toDouble("-"), 0.0);
  EXPECT_EQ(bpp::TextTools::toDouble("1e999"), std::numeric_limits<double>::max());
}

}  // namespace
}  // namespace polytab
