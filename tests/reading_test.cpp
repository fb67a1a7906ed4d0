/*
 * Tests the input helpers: turning ms haplotype lines into DNA letters or state codes, the
 * blank-line test, InputFile's buffered line reading, tab and colon splitting, white-space
 * removal, and strict integer and decimal parsing. Several cases run the matching Bio++ function
 * next to the helper, either to show that both agree or to show input that Bio++ accepts and the
 * helper refuses. The InputFile cases follow its calling order: open, then repeated
 * nextNonBlankLine, with eof set only once a read has met the end of the file.
 */
#include "reading.h"

#include <Bpp/Exceptions.h>
#include <Bpp/Text/StringTokenizer.h>
#include <Bpp/Text/TextTools.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "run_polytab.h"

namespace polytab {
namespace {

// Only the bytes 0 and 1 become A and T; spaces, carriage returns, other digits, letters and an
// embedded NUL are dropped without error.
TEST(HaplotypeToDna, MapsZeroAndOneAndDropsTheRest) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"0110", "ATTA"}, {"0 1 1 0", "ATTA"}, {"021", "AT"}, {"0110\r", "ATTA"},
      {"", ""},         {"abc 23", ""},      {std::string("0\0" "1", 3), "AT"},
  };
  for (const auto& [line, dna] : cases) EXPECT_EQ(haplotypeToDna(line), dna) << line;
}

TEST(HaplotypeStates, TheStatesOfHaplotypeToDna) {
  // Lines of 0 and 1 only, long enough for the eight-at-a-time road, with a
  // stray character at every place, or made of anything.
  std::mt19937 rng(8);
  // The explicit length keeps the trailing NUL, which a plain literal would cut off.
  const std::string stray = std::string("01 \r2a\xb0\xb1\x30\0", 10);
  std::vector<std::string> lines{"", "0", "01101001", "0110100111", std::string(3, '\0')};
  for (std::size_t length : {8u, 9u, 16u, 23u, 64u, 100u}) {
    std::string line(length, '0');
    for (char& c : line) c = static_cast<char>('0' + rng() % 2);
    lines.push_back(line);
    // Each position in turn gets a space, a carriage return, a 2 or a high byte, so a stray byte
    // lands at every offset of the eight-byte blocks and of the tail after them.
    for (std::size_t at = 0; at < length; ++at)
      for (char c : std::string(" \r2\xb1", 4)) lines.push_back(line.substr(0, at) + c + line.substr(at + 1));
  }
  for (int i = 0; i < 200; ++i) {
    std::string line(rng() % 40, ' ');
    for (char& c : line) c = stray[rng() % stray.size()];
    lines.push_back(line);
  }
  // The buffer starts too short and holds a value that is neither state; the loop below prints any
  // such entry as '?', which haplotypeToDna never yields, so a stale or unset entry fails the
  // comparison.
  std::vector<std::uint8_t> derived(2, 7);  // reused and grown, as the reader does
  for (const std::string& line : lines) {
    const std::size_t n = haplotypeStates(line, derived);
    std::string dna;
    for (std::size_t i = 0; i < n; ++i) dna += derived[i] == 1 ? 'T' : derived[i] == 0 ? 'A' : '?';
    EXPECT_EQ(dna, haplotypeToDna(line)) << line;
  }
}

TEST(BlankLine, OnlySpacesTabsAndLineFeeds) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"", true}, {" \t ", true}, {"\n", true}, {"\r", false}, {"\f", false}, {" x", false}, {"\v", false},
  };
  // The first byte's code is printed because most of these lines are invisible.
  for (const auto& [line, blank] : cases) EXPECT_EQ(isBlankLine(line), blank) << int(line.empty() ? 0 : line[0]);
  // Bio++'s own test would skip these lines, so the reader cannot use it.
  EXPECT_TRUE(bpp::TextTools::isEmpty("\r"));
  EXPECT_TRUE(bpp::TextTools::isEmpty("\f"));
}

TEST(InputFile, SkipsBlankLinesAndStopsAtTheEnd) {
  polytab_test::TempDir dir;
  InputFile in;
  // The carriage-return line is not blank and comes back as it is; the last line has no line feed
  // and is still returned.
  ASSERT_TRUE(in.open(dir.write("f", "\n  \n\tfirst\n\n \r\nlast")));
  EXPECT_EQ(in.nextNonBlankLine(), "\tfirst");
  EXPECT_EQ(in.nextNonBlankLine(), " \r");
  EXPECT_EQ(in.nextNonBlankLine(), "last");
  // The unterminated last line hit the end of the file, so eof is already true and a further call
  // gives an empty string.
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(in.nextNonBlankLine(), "");

  InputFile blanks;
  ASSERT_TRUE(blanks.open(dir.write("blanks", "x\n \n\t\n")));
  EXPECT_EQ(blanks.nextNonBlankLine(), "x");
  EXPECT_FALSE(blanks.eof());  // the line feed ended the read, not the file
  // Only blank lines remain, so the call reaches the end and returns a line that counts as blank.
  EXPECT_TRUE(isBlankLine(blanks.nextNonBlankLine()));
  EXPECT_TRUE(blanks.eof());
}

TEST(InputFile, LinesLongerThanTheBufferAndAcrossItsEdge) {
  polytab_test::TempDir dir;
  const std::string longLine(200000, '0');
  const std::string edge(65535, 'x');  // its line feed is the buffer's last byte
  InputFile in;
  ASSERT_TRUE(in.open(dir.write("f", edge + "\n" + longLine + "\nend\n")));
  EXPECT_EQ(in.nextNonBlankLine(), edge);
  EXPECT_EQ(in.nextNonBlankLine(), longLine);
  EXPECT_EQ(in.nextNonBlankLine(), "end");
  // The final line feed ended that read, so the end of the file is seen only by the next call.
  EXPECT_FALSE(in.eof());
  EXPECT_EQ(in.nextNonBlankLine(), "");
  EXPECT_TRUE(in.eof());
}

TEST(InputFile, OpensWithoutReadingAndRefusesDirectories) {
  polytab_test::TempDir dir;
  InputFile in;
  EXPECT_FALSE(in.open(dir.path()));  // Linux opens a directory, then every read fails
  EXPECT_FALSE(in.open(dir.path() + "/missing"));
  EXPECT_TRUE(in.open(dir.write("empty", "")));
  EXPECT_FALSE(in.eof());
  EXPECT_EQ(in.nextNonBlankLine(), "");
  EXPECT_TRUE(in.eof());

  // Opening a pipe takes nothing from it: every byte reaches the reader.
  int fds[2];
  // The bytes are written and the write end is closed before open, so the reader later sees two
  // lines and then the end.
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "a\nb\n", 4), 4);
  close(fds[1]);
  InputFile piped;
  ASSERT_TRUE(piped.open("/dev/fd/" + std::to_string(fds[0])));
  // Reads still succeed after the original descriptor is closed, so InputFile holds its own
  // descriptor.
  close(fds[0]);
  EXPECT_EQ(piped.nextNonBlankLine(), "a");
  EXPECT_EQ(piped.nextNonBlankLine(), "b");
}

TEST(InputFile, AReadErrorThrowsInsteadOfEndingTheFile) {
  // Opens, and the first read (at address 0 of this process) fails with EIO.
  InputFile in;
  ASSERT_TRUE(in.open("/proc/self/mem"));
  try {
    in.nextNonBlankLine();
    FAIL() << "no exception";
  } catch (const bpp::Exception& e) {
    // A failed read reports the file name instead of passing for the end of the file.
    EXPECT_STREQ(e.what(), "ERROR!!! File /proc/self/mem cannot be read.");
  }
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
    // StringTokenizer with these flags is the reference; runs of the delimiter yield no empty
    // tokens.
    bpp::StringTokenizer st(text, "\t", false, false);
    std::vector<std::string> library;
    while (st.hasMoreToken()) library.push_back(st.nextToken());
    EXPECT_EQ(library, tokens) << text;
  }
  // Only the delimiter splits, so the space before 12 stays in the second token.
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
  // These two calls show Bio++ accepting text that toInt rejects.
  EXPECT_EQ(bpp::TextTools::toInt("1e3"), 1);
  EXPECT_EQ(bpp::TextTools::toInt("99999999999"), 2147483647);
}

TEST(ToDouble, ExactDecimalsOnly) {
  const std::vector<std::pair<std::string, double>> valid{
      {"0.50", 0.5},   {"0.05", 0.05},  {"-2.5", -2.5},  {"1.", 1.0},        {".5", 0.5},
      {"2.5e6", 2.5e6}, {"1e-5", 1e-5}, {"1e+2", 100.0}, {"-0", -0.0},       {"1e-400", 0.0},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
  };
  // Underflow to zero is accepted, while the overflowing values below are rejected.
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
