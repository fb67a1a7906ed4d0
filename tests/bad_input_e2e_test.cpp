// End-to-end runs of the built binary on input that other programs and people
// get wrong: binary garbage, stray NUL bytes, foreign line ends, files in the
// wrong place, truncated files, absurd counts and huge lines. Every run must
// end with whole report lines and, on error, one message and status 1.
#include "run_polytab.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace polytab_test;

const std::string kLength = "SequenceException: VectorSiteContainer::addSequence. Sequence has not the appropriate length: ";

// Four haplotypes over two sites; with an outgroup of two the groups are
// {AT, TA} and {AA, TT}. Each group: S = 2, theta-W = 2 / a1 = 2, pi = 2
// (every site splits 1:1), theta-H = 2 (one derived copy per site), so H = 0,
// and D = 0/0 for two sequences. Every outgroup-ingroup pair shares one of
// the two sites: mean difference 1. Pooled, each site is 2:2, pi = 2 * (1 -
// 4/12) = 4/3, and Fst = 1 - 2 / (4/3) = -0.5.
const std::string kFour = "//\tnosel\t0.5\t4\nsegsites: 2\npositions: 0.1 0.9\n01\n10\n00\n11\n";
const std::string kFourFields = ",0.5,nosel,2,2,2,2,2,2,1,-0.5,-nan,-nan,0,0\n";

// Bytes 0x80 to 0xff: no line feed, no blank, no digit.
std::string highBytes() {
  std::string bytes;
  for (int b = 0x80; b <= 0xff; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST(BadInput, GarbageStrayBytesAndLineEnds) {
  // Every byte value twice over: its lines begin with 0x00 or 0x0b, never
  // with "//", so the whole file is passed over as preamble.
  std::string everyByte;
  for (int round = 0; round < 2; ++round)
    for (int b = 0; b <= 0xff; ++b) everyByte.push_back(static_cast<char>(b));
  const std::string cr = replaceAll(kFour, "\n", "\r");

  runCases({
      {"binary garbage as the result file", {{"r.ms", everyByte}, {"ids", "1\n"}}, kArgs, "", "", 0},
      {"binary garbage as the identifier file", {{"r.ms", kFour}, {"ids", highBytes()}}, kArgs, "",
       kToInt + highBytes() + "\n", 1},
      {"binary garbage as a haplotype line has no 0 or 1",
       {{"r.ms", kFour + replaceAll(kFour, "00\n", highBytes() + "\n")}, {"ids", "1\n2\n"}}, kArgs,
       "1" + kFourFields, kLength + "0, should be 2.(in_3)\n", 1},
      {"a NUL byte inside a haplotype line is dropped like any other character",
       {{"r.ms", replaceAll(kFour, "10\n", std::string("1\0" "0\n", 4))}, {"ids", "1\n"}}, kArgs, "1" + kFourFields,
       "", 0},
      {"a NUL byte in the label is printed as it stands",
       {{"r.ms", replaceAll(kFour, "nosel", std::string("no\0sel", 6))}, {"ids", "1\n"}}, kArgs,
       "1" + replaceAll(kFourFields, "nosel", std::string("no\0sel", 6)), "", 0},
      {"CRLF line ends from the second replicate on",
       {{"r.ms", kFour + replaceAll(kFour, "\n", "\r\n")}, {"ids", "1\n2\n"}}, kArgs, "1" + kFourFields,
       kToInt + "4\r\n", 1},
      // Without a line feed the file is one header line; its fourth tab field
      // runs to the end of the file.
      {"carriage returns alone as line ends", {{"r.ms", cr}, {"ids", "1\n"}}, kArgs, "",
       kToInt + cr.substr(cr.rfind('\t') + 1) + "\n", 1},
  });
}

TEST(BadInput, NumberWithANulByteIsEchoedWhole) {
  // Cut at the NUL, the text in the message would read as a valid number.
  const std::string id("1\0" "2", 3);
  const std::string value("0.5\0" "1", 5);
  runCases({
      {"identifier", {{"r.ms", kFour}, {"ids", id + "\n"}}, kArgs, "", kToInt + id + "\n", 1},
      {"value", {{"r.ms", replaceAll(kFour, "0.5", value)}, {"ids", "1\n"}}, kArgs, "", kToDouble + value + "\n", 1},
  });
}

TEST(BadInput, FilesInTheWrongPlace) {
  const std::string ms = "ms 4 1 -t tbs\n1 2 3\n\n" + kFour;
  runCases({
      {"the result file as the identifier file too", {{"r.ms", ms}}, {"@r.ms", "2", "@r.ms"}, "",
       kToInt + "ms 4 1 -t tbs\n", 1},
      // Identifiers hold no "//" line, so no replicate is met and the result
      // file, taken for identifiers, is never read.
      {"the two files swapped", {{"r.ms", ms}, {"ids", "1\n"}}, {"@ids", "2", "@r.ms"}, "", "", 0},
  });
}

TEST(BadInput, TruncatedFilesAndAbsurdCounts) {
  runCases({
      // The count is taken as an upper bound only: the end of the file ends
      // the replicate before anything is sized by it.
      {"a count of 2147483647 haplotypes in a file that holds four",
       {{"r.ms", kFour + replaceAll(kFour, "\t4\n", "\t2147483647\n")}, {"ids", "1\n2\n"}}, kArgs, "1" + kFourFields,
       "ERROR!!! Replicate 2 of file {dir}/r.ms ends after 4 of its 2147483647 haplotypes\n", 1},
      {"a count beyond 32 bits", {{"r.ms", replaceAll(kFour, "\t4\n", "\t4000000000\n")}, {"ids", "1\n"}}, kArgs,
       "", kToInt + "4000000000\n", 1},
      {"a segregating-sites number far above the haplotypes' length has no effect",
       {{"r.ms", replaceAll(kFour, "segsites: 2", "segsites: 2147483647")}, {"ids", "1\n"}}, kArgs,
       "1" + kFourFields, "", 0},
      {"the file ends inside the last haplotype line, without a line feed",
       {{"r.ms", kFour + kFour.substr(0, kFour.size() - 2)}, {"ids", "1\n2\n"}}, kArgs, "1" + kFourFields,
       kLength + "1, should be 2.(in_4)\n", 1},
      {"the file ends inside the position line",
       {{"r.ms", kFour.substr(0, kFour.find("0.9"))}, {"ids", "1\n"}}, kArgs, "",
       "ERROR!!! Replicate 1 of file {dir}/r.ms ends after 0 of its 4 haplotypes\n", 1},
  });
}

TEST(BadInput, HundredMegabyteLines) {
  const std::size_t huge = 100 * 1000 * 1000;
  runCases({
      {"a 100 MB line before the first header is passed over",
       {{"r.ms", std::string(huge, 'x') + "\n" + kFour}, {"ids", "1\n"}}, kArgs, "1" + kFourFields, "", 0},
      {"a 100 MB haplotype line without a 0 or a 1",
       {{"r.ms", kFour + replaceAll(kFour, "00\n", std::string(huge, '2') + "\n")}, {"ids", "1\n2\n"}}, kArgs,
       "1" + kFourFields, kLength + "0, should be 2.(in_3)\n", 1},
  });
}

TEST(BadInput, ErrorsLeaveTheEarlierLinesWholeAndNothingOfTheFailingReplicate) {
  // Replicate 1 is complete, replicate 2 fails at the step named, and the
  // complete replicate 3 after it is never reached.
  const auto failingSecond = [](const char* name, const std::string& second, const std::string& ids,
                                const std::vector<std::string>& args, const std::string& err) {
    return Case{name, {{"r.ms", kFour + second + kFour}, {"ids", ids}}, args, "1" + kFourFields, err, 1};
  };
  const std::string ids = "1\n2\n3\n";
  const std::string kNoIngroup =
      "BadIdentifierException: GroupNotFoundException: PolymorphismSequenceContainerTools::extractGroup: "
      "group_id not found.(1)(1)\n";
  runCases({
      failingSecond("identifier", kFour, "1\nx\n3\n", kArgs, kToInt + "x\n"),
      failingSecond("label", "//\n", ids, kArgs, "Probleme\n"),
      failingSecond("value", replaceAll(kFour, "0.5", "0.5.1"), ids, kArgs, kToDouble + "0.5.1\n"),
      failingSecond("segregating-sites line", replaceAll(kFour, "segsites:", "segsites"), ids, kArgs,
                    "ERROR!!! Replicate 2 of file {dir}/r.ms has no number after a ':' on its segregating-sites "
                    "line: segsites 2\n"),
      failingSecond("position line", replaceAll(kFour, "positions", "Positions"), ids, kArgs,
                    "Positions: 0.1 0.9 isn't position line!!!\n"),
      failingSecond("haplotype lengths", replaceAll(kFour, "11\n", "111\n"), ids, kArgs,
                    kLength + "3, should be 2.(in_4)\n"),
      failingSecond("groups", "//\tnosel\t0.5\t2\nsegsites: 2\npositions: 0.1 0.9\n01\n10\n", ids, kArgs,
                    kNoIngroup),
  });
}

}  // namespace
