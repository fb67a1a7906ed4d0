// End-to-end runs of the built binary: command line, input checks, the
// reader's handling of headers, identifiers and lines, and every end of run.
#include "run_polytab.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace polytab_test;

// Expected usage text: with the program name alone it goes to standard output with status 0, and
// with one or two arguments to standard error with status 1.
const std::string kUsage = "polytab [res_ms] [number_outgroup] [simulation_Ids]\n";
// Expected report of a replicate without segregating sites, after its identifier, value and label:
// eight zeros, then four NA. The leading comma joins it to the label.
const std::string kNoSiteFields = ",0,0,0,0,0,0,0,0,NA,NA,NA,NA\n";
// Message for a group without sequences. Cases add "(1)(1)" when the ingroup (group 1) is empty
// and "(2)(2)" when the outgroup (group 2) is empty. When both are empty, as with a haplotype
// count of 0, the ingroup is reported.
const std::string kNoGroup =
    "BadIdentifierException: GroupNotFoundException: PolymorphismSequenceContainerTools::extractGroup: "
    "group_id not found.";
// A replicate without segregating sites, and one of two haplotypes.
const std::string kEmpty = "//\tnosel\t0.50\t4\nsegsites: 0\n";
// Two haplotypes over two sites. As the following replicate in the count-too-large cases, its
// header is what the reader meets where a third haplotype was announced.
const std::string kTwo = "//\tnosel\t1\t2\nsegsites: 2\npositions: 0.1 0.2\n01\n10\n";

// Status codes by cause: a bad outgroup size gives 1 before any file is checked. A missing file,
// or a directory, gives 255, and the result file is checked first. A file that opens but fails on
// its first read gives 1. Going by the expected messages, an argument starting with "@" names a
// file under {dir}.
TEST(DriverCommandLine, ArgumentsAndFiles) {
  // Each case is a name, the files to create, the arguments, then the expected standard output,
  // standard error and exit status.
  runCases({
      {"program name alone", {}, {}, kUsage, "", 0},
      {"one argument", {}, {"@r.ms"}, "", kUsage, 1},
      {"two arguments", {}, {"@r.ms", "2"}, "", kUsage, 1},
      {"a fourth argument is ignored", {{"r.ms", kEmpty}, {"ids", "3\n"}}, {"@r.ms", "2", "@ids", "more"},
       "3,0.5,nosel" + kNoSiteFields, "", 0},
      {"outgroup size is converted before the files are looked at", {}, {"@none.ms", "x", "@none.ids"}, "",
       kToInt + "x\n", 1},
      {"outgroup size must be exact", {}, {"@none.ms", "1e3", "@none.ids"}, "", kToInt + "1e3\n", 1},
      {"missing result file is reported first", {}, {"@none.ms", "2", "@none.ids"}, "",
       "ERROR!!! File {dir}/none.ms does not exists.\n", 255},
      {"missing identifier file", {{"r.ms", kEmpty}}, {"@r.ms", "2", "@none.ids"}, "",
       "ERROR!!! File {dir}/none.ids does not exists.\n", 255},
      {"a directory as result file cannot be read", {{"ids", "1\n"}}, {"@", "2", "@ids"}, "",
       "ERROR!!! File {dir}/ does not exists.\n", 255},
      {"a directory as identifier file cannot be read", {{"r.ms", kEmpty}}, {"@r.ms", "2", "@"}, "",
       "ERROR!!! File {dir}/ does not exists.\n", 255},
      // Opens, then its first read (at address 0 of the process) fails.
      {"a read error after the file opened", {{"ids", "1\n"}}, {"/proc/self/mem", "2", "@ids"}, "",
       "ERROR!!! File /proc/self/mem cannot be read.\n", 1},
  });
}

// Header fields are label, value and haplotype count, in that order. The expected line prints
// identifier, value, then label. A line starting with " //" is not a header, so that file yields
// no report.
TEST(DriverReader, HeadersAndIdentifiers) {
  // Worked identifiers: "-1" prints as 4294967295, wrapped to 32 bits unsigned. The blank line is
  // passed over, "007" prints as 7, and "left over" is never read because there are only four
  // headers. Values are reprinted: 2.5e6 as 2.5e+06, 0.00001 as 1e-05, 2.0 as 2. A label holding a
  // comma is printed as it stands. Runs of tabs collapse, so "//\t\t0.5\t4\t9" gives label 0.5,
  // value 4 and count 9, printed as "1,4,0.5". A CRLF header fails only when "4\r" is the count;
  // as a fifth field it is ignored.
  runCases({
      {"empty result file", {{"r.ms", ""}, {"ids", ""}}, kArgs, "", "", 0},
      {"no header line", {{"r.ms", "ms 4 2 -t tbs\n1 2 3\n\n //\tnosel\t1\t4\nsegsites: 0\n"}, {"ids", ""}}, kArgs,
       "", "", 0},
      {"identifier, value and label formats",
       {{"r.ms", "ms 4 2\n1 2 3\n\n" + replaceAll(kEmpty, "0.50", "2.5e6") + replaceAll(kEmpty, "0.50", "0.00001") +
                     replaceAll(kEmpty, "0.50", "2.0") + "//\ta,b\t0.50\t4\nsegsites: 0\n"},
        {"ids", "-1\n\n007\n0\n12\nleft over\n"}},
       kArgs,
       "4294967295,2.5e+06,nosel" + kNoSiteFields + "7,1e-05,nosel" + kNoSiteFields + "0,2,nosel" + kNoSiteFields +
           "12,0.5,a,b" + kNoSiteFields,
       "", 0},
      {"tokens beyond the fourth are ignored", {{"r.ms", "//\tlab\t1\t4\textra\nsegsites: 0\n"}, {"ids", "1\n"}},
       kArgs, "1,1,lab" + kNoSiteFields, "", 0},
      {"two tabs in a row make no empty field", {{"r.ms", "//\t\t0.5\t4\t9\nsegsites: 0\n"}, {"ids", "1\n"}}, kArgs,
       "1,4,0.5" + kNoSiteFields, "", 0},
      {"a header without label", {{"r.ms", "//\n"}, {"ids", "1\n"}}, kArgs, "", "Probleme\n", 1},
      {"a header of tabs only", {{"r.ms", "//\t\t\n"}, {"ids", "1\n"}}, kArgs, "", "Probleme\n", 1},
      {"the identifier is read before the header is split", {{"r.ms", "//\n"}, {"ids", "x\n"}}, kArgs, "",
       kToInt + "x\n", 1},
      {"a header without value", {{"r.ms", "//\tlab\n"}, {"ids", "1\n"}}, kArgs, "",
       "ERROR!!! Replicate 1 of file {dir}/r.ms has no value after its label: //\tlab\n", 1},
      {"a header without haplotype count", {{"r.ms", kEmpty + "//\tlab\t0.5\n"}, {"ids", "1\n2\n"}}, kArgs,
       "1,0.5,nosel" + kNoSiteFields,
       "ERROR!!! Replicate 2 of file {dir}/r.ms has no number of haplotypes after its value: //\tlab\t0.5\n", 1},
      {"a negative haplotype count", {{"r.ms", "//\tlab\t0.5\t-4\nsegsites: 3\n"}, {"ids", "1\n"}}, kArgs, "",
       "ERROR!!! Replicate 1 of file {dir}/r.ms announces a negative number of haplotypes: //\tlab\t0.5\t-4\n", 1},
      {"fewer identifiers than headers", {{"r.ms", kEmpty + kEmpty}, {"ids", "1\n"}}, kArgs,
       "1,0.5,nosel" + kNoSiteFields, kToInt + "\n", 1},
      {"a carriage return alone is an identifier line", {{"r.ms", kEmpty}, {"ids", "\r\n1\n"}}, kArgs, "",
       kToInt + "\r\n", 1},
      {"a carriage return alone in the result file is passed over", {{"r.ms", "\r\n" + kEmpty}, {"ids", "1\n"}},
       kArgs, "1,0.5,nosel" + kNoSiteFields, "", 0},
      {"identifier file with CRLF line ends", {{"r.ms", kEmpty}, {"ids", "1\r\n"}}, kArgs, "", kToInt + "1\r\n", 1},
      {"result file with CRLF line ends, count last", {{"r.ms", replaceAll(kEmpty, "\n", "\r\n")}, {"ids", "1\n"}},
       kArgs, "", kToInt + "4\r\n", 1},
      {"result file with CRLF line ends, count not last",
       {{"r.ms", "//\tnosel\t0.5\t4\tx\r\nsegsites: 0\r\n"}, {"ids", "1\n"}}, kArgs, "1,0.5,nosel" + kNoSiteFields,
       "", 0},
  });
}

// Numbers must be exact. Identifiers must fit 32 bits and hold no exponent. Values reject
// overflow, a lone point and an upper-case exponent, though a lower-case one (2.5e6) is accepted.
// The segregating-sites number goes through the integer conversion, hence kToInt.
TEST(DriverReader, InexactNumbersAreRejected) {
  runCases({
      {"identifier beyond 32 bits", {{"r.ms", kEmpty}, {"ids", "99999999999\n"}}, kArgs, "",
       kToInt + "99999999999\n", 1},
      {"identifier with exponent", {{"r.ms", kEmpty}, {"ids", "1e3\n"}}, kArgs, "", kToInt + "1e3\n", 1},
      {"identifier of a lone minus", {{"r.ms", kEmpty}, {"ids", "-\n"}}, kArgs, "", kToInt + "-\n", 1},
      {"value beyond the double range", {{"r.ms", replaceAll(kEmpty, "0.50", "1e999")}, {"ids", "1\n"}}, kArgs, "",
       kToDouble + "1e999\n", 1},
      {"value of a lone point", {{"r.ms", replaceAll(kEmpty, "0.50", ".")}, {"ids", "1\n"}}, kArgs, "",
       kToDouble + ".\n", 1},
      {"value with an upper-case exponent", {{"r.ms", replaceAll(kEmpty, "0.50", "1E3")}, {"ids", "1\n"}}, kArgs,
       "", kToDouble + "1E3\n", 1},
      {"segregating sites with exponent", {{"r.ms", replaceAll(kEmpty, ": 0", ": 1e3")}, {"ids", "1\n"}}, kArgs,
       "", kToInt + "1e3\n", 1},
  });
}

// After "segsites: 0" no position line is expected, and lines up to the next header are passed
// over. When the file ends where the position line should be, the message echoes empty text before
// " isn't position line!!!". A count larger than the haplotype lines present is reported with the
// number actually read.
TEST(DriverReader, SegregatingSitesPositionsAndHaplotypes) {
  // Only 0s and 1s make up a haplotype: "0 1 1 0" gives length 4 and "021" length 2. The second
  // line, named out_2, is the one rejected against the first's length.
  runCases({
      {"haplotype lines after 0 sites are passed over", {{"r.ms", kEmpty + "0101\n1100\n" + kEmpty}, {"ids", "1\n2\n"}},
       kArgs, "1,0.5,nosel" + kNoSiteFields + "2,0.5,nosel" + kNoSiteFields, "", 0},
      {"segregating-sites line without colon", {{"r.ms", "//\tn\t1\t2\nsegsites 2\n"}, {"ids", "1\n"}}, kArgs, "",
       "ERROR!!! Replicate 1 of file {dir}/r.ms has no number after a ':' on its segregating-sites line: "
       "segsites 2\n",
       1},
      {"file ends after a header", {{"r.ms", "//\tn\t1\t2\n"}, {"ids", "1\n"}}, kArgs, "",
       "ERROR!!! Replicate 1 of file {dir}/r.ms ends before its segregating-sites line\n", 1},
      {"blank segregating-sites number", {{"r.ms", "//\tn\t1\t2\nsegsites: \t\n"}, {"ids", "1\n"}}, kArgs, "",
       kToInt + "\n", 1},
      {"upper-case position line", {{"r.ms", replaceAll(kTwo, "positions", "Positions")}, {"ids", "1\n"}}, kArgs,
       "", "Positions: 0.1 0.2 isn't position line!!!\n", 1},
      {"file ends before the position line", {{"r.ms", "//\tn\t1\t2\nsegsites: 2\n"}, {"ids", "1\n"}}, kArgs, "",
       " isn't position line!!!\n", 1},
      {"file ends after the position line",
       {{"r.ms", kEmpty + "//\tn\t1\t2\nsegsites: 2\npositions: 0.1 0.2\n\n"}, {"ids", "1\n2\n"}}, kArgs,
       "1,0.5,nosel" + kNoSiteFields, "ERROR!!! Replicate 2 of file {dir}/r.ms ends after 0 of its 2 haplotypes\n",
       1},
      {"file ends among the haplotypes", {{"r.ms", "//\tn\t1\t3\nsegsites: 2\npositions: 0.1 0.2\n01\n10"}, {"ids", "1\n"}},
       kArgs, "", "ERROR!!! Replicate 1 of file {dir}/r.ms ends after 2 of its 3 haplotypes\n", 1},
      {"haplotypes of different lengths", {{"r.ms", "//\tn\t1\t2\nsegsites: 4\npositions: 1 2 3 4\n0 1 1 0\n021\n"}, {"ids", "1\n"}},
       kArgs, "",
       "SequenceException: VectorSiteContainer::addSequence. Sequence has not the appropriate length: 2, should be "
       "4.(out_2)\n",
       1},
      // A count one too large meets the next header where a haplotype should
      // be. "//\tnosel\t1.0\t5" holds a 1 and a 0, as many as the two sites,
      // so taken as a haplotype it would hide its whole replicate.
      {"a count above the haplotype lines meets the next header",
       {{"r.ms", "//\tn\t1\t3\nsegsites: 2\npositions: 1 2\n01\n10\n" + kTwo}, {"ids", "1\n2\n"}}, kArgs, "",
       "ERROR!!! Replicate 1 of file {dir}/r.ms ends after 2 of its 3 haplotypes\n", 1},
      {"a count one too large before a header with as many 0s and 1s as sites",
       {{"r.ms", "ms 4 2 -eN tbs 1.0 -t tbs -eN tbs 1.0 -seed 2 7 9\n2 7 9\n\n"
                 "//\tnosel\t1.0\t5\nsegsites: 2\npositions: 0.2 0.7\n01\n10\n00\n11\n\n"
                 "//\tnosel\t1.0\t5\nsegsites: 2\npositions: 0.3 0.6\n10\n10\n01\n00\n"},
        {"ids", "1\n2\n"}},
       kArgs, "", "ERROR!!! Replicate 1 of file {dir}/r.ms ends after 4 of its 5 haplotypes\n", 1},
      {"a header after the first haplotypes of a later replicate",
       {{"r.ms", kEmpty + "//\tn\t1\t3\nsegsites: 2\npositions: 1 2\n01\n10\n" + kTwo}, {"ids", "1\n2\n3\n"}},
       kArgs, "1,0.5,nosel" + kNoSiteFields,
       "ERROR!!! Replicate 2 of file {dir}/r.ms ends after 2 of its 3 haplotypes\n", 1},
      {"a haplotype count of 0 leaves both groups empty",
       {{"r.ms", "//\tn\t1\t0\nsegsites: 3\npositions: 1 2 3\n"}, {"ids", "1\n"}}, kArgs, "", kNoGroup + "(1)(1)\n",
       1},
  });
}

// The outgroup size decides how many haplotypes go to group 2. With 0, group 2 is empty. When it
// covers every haplotype, group 1 is empty. A size of -1 behaves as a very large size and also
// empties group 1.
TEST(DriverReader, OutgroupSizeAndNames) {
  // Lines "ab" and "cd" hold no 0 or 1, so both haplotypes have length 0. The group check still
  // fails with an empty outgroup, so empty groups are caught even when there are no sites.
  runCases({
      {"outgroup size 0 leaves the outgroup empty", {{"r.ms", kTwo}, {"ids", "1\n"}}, {"@r.ms", "0", "@ids"}, "",
       kNoGroup + "(2)(2)\n", 1},
      {"outgroup of every haplotype leaves the ingroup empty", {{"r.ms", kTwo}, {"ids", "1\n"}},
       {"@r.ms", "2", "@ids"}, "", kNoGroup + "(1)(1)\n", 1},
      {"a negative outgroup size compares as a huge one", {{"r.ms", kTwo}, {"ids", "1\n"}}, {"@r.ms", "-1", "@ids"},
       "", kNoGroup + "(1)(1)\n", 1},
      {"empty groups fail even without sites",
       {{"r.ms", "//\tn\t1\t2\nsegsites: 2\npositions: 1 2\nab\ncd\n"}, {"ids", "1\n"}}, {"@r.ms", "0", "@ids"}, "",
       kNoGroup + "(2)(2)\n", 1},
  });
}

}  // namespace
