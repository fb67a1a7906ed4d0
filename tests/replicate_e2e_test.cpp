// End-to-end report lines: groups, statistics and number formats.
#include "run_polytab.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace polytab_test;

// Eight haplotypes over six sites. As DNA the first four are AAATTA, ATATAA,
// AATTAA, AAATAT and the last four TAAATT, TTAAAT, TATAAA, TAAATA.
const std::string kEight =
    "//\tnosel\t0.25\t8\nsegsites: 6\npositions: 0.1 0.2 0.3 0.4 0.5 0.6\n"
    "000110\n010100\n001100\n000101\n100011\n110001\n101000\n100010\n";
// Five haplotypes all AT: nothing segregates, but every site of T counts in theta-H.
const std::string kAllAT = "//\tnosel\t2\t5\nsegsites: 2\npositions: 0.1 0.2\n01\n01\n01\n01\n01\n";
// Haplotype lines without a 0 or a 1 give sequences without sites.
const std::string kNoStates = "//\tnosel\t1.5\t4\nsegsites: 3\npositions: 0.1 0.2 0.3\nab\n22\n- -\nx\n";

struct Run {
  const char* name;
  std::string ms;
  std::string ids;
  std::string outgroup;
  std::string out;
};

void runAll(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    TempDir dir;
    dir.write("r.ms", run.ms);
    dir.write("ids", run.ids);
    const polytab_test::RunResult r = runPolytab(dir, {"@r.ms", run.outgroup, "@ids"});
    EXPECT_EQ(r.out, run.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> f;
  std::stringstream s(line.substr(0, line.find('\n')));
  for (std::string field; std::getline(s, field, ',');) f.push_back(field);
  return f;
}

TEST(ReportLine, EightHaplotypesWithFourOneAndTwoInTheOutgroup) {
  runAll({
      {"four", "ms 8 1 -t tbs\n1 2 3\n\n" + kEight, "17\n", "4",
       "17,0.25,nosel,4,4,2.18182,2.18182,2,2.33333,3.75,0.294574,-0.780123,0.650102,-1.33333,-2\n"},
      {"one", kEight, "18\n", "1",
       "18,0.25,nosel,0,6,-nan,2.44898,0,3.14286,2.85714,0.488372,-999,1.43945,0,0.952381\n"},
      {"two", kEight, "19\n", "2",
       "19,0.25,nosel,2,6,2,2.62774,2,3.06667,3.16667,0.175194,-nan,0.956067,-4,0.533333\n"},
      {"label with a comma", replaceAll(kEight, "nosel", "a,b"), "17\n", "4",
       "17,0.25,a,b,4,4,2.18182,2.18182,2,2.33333,3.75,0.294574,-0.780123,0.650102,-1.33333,-2\n"},
      {"CRLF line ends with the count not last", replaceAll(replaceAll(kEight, "\t8\n", "\t8\tx\n"), "\n", "\r\n"),
       "17\n", "4", "17,0.25,nosel,4,4,2.18182,2.18182,2,2.33333,3.75,0.294574,-0.780123,0.650102,-1.33333,-2\n"},
      {"last haplotype without a line feed", kEight.substr(0, kEight.size() - 1), "17\n", "4",
       "17,0.25,nosel,4,4,2.18182,2.18182,2,2.33333,3.75,0.294574,-0.780123,0.650102,-1.33333,-2\n"},
  });
}

TEST(ReportLine, SeveralReplicatesInOneFile) {
  // Names restart at 1 in every replicate: were they to go on, the later
  // replicates would have no outgroup.
  runAll({
      {"mixed", "ms 8 4 -t tbs\n1 2 3\n\n" + kEight + kAllAT + "//\tnosel\t3\t8\nsegsites: 0\n\n" + kNoStates, "19\n9\n3\n5\n",
       "2",
       "19,0.25,nosel,2,6,2,2.62774,2,3.06667,3.16667,0.175194,-nan,0.956067,-4,0.533333\n"
       "9,2,nosel,0,0,0,0,0,0,0,-nan,-999,-999,-4,-3\n"
       "3,3,nosel,0,0,0,0,0,0,0,0,NA,NA,NA,NA\n"
       "5,1.5,nosel,0,0,0,0,0,0,0,0,NA,NA,NA,NA\n"},
  });
}

TEST(ReportLine, TajimaDOfThreeSequencesDividesByZero) {
  // For three sequences both constants of the denominator are 0; pi and
  // theta-W differ only in their last bits, in either direction.
  struct Case {
    std::string outgroup[3];
    const char* d;
  };
  const std::vector<Case> cases{
      {{"0", "0", "1"}, "inf"},
      {{"001", "010", "100"}, "-nan"},
      {{std::string(17, '0'), std::string(17, '0'), std::string(17, '1')}, "-inf"},
  };
  for (const Case& c : cases) {
    const std::size_t sites = c.outgroup[0].size();
    TempDir dir;
    dir.write("r.ms", "//\tnosel\t1\t5\nsegsites: " + std::to_string(sites) + "\npositions: 0.5\n" + c.outgroup[0] +
                          "\n" + c.outgroup[1] + "\n" + c.outgroup[2] + "\n" + std::string(sites, '0') + "\n" +
                          std::string(sites, '0') + "\n");
    dir.write("ids", "1\n");
    const polytab_test::RunResult r = runPolytab(dir, {"@r.ms", "3", "@ids"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> f = fields(r.out);
    ASSERT_EQ(f.size(), 15u);
    EXPECT_EQ(f[3], std::to_string(sites));
    EXPECT_EQ(f[11], c.d) << sites << " sites";
  }
}

TEST(ReportLine, LargeCountsInExponentForm) {
  // The outgroup differs at the first million of 2.5 million sites, the
  // ingroup at all of them.
  const std::size_t sites = 2500000;
  std::string partly(sites, '0');
  partly.replace(0, 1000000, 1000000, '1');
  TempDir dir;
  dir.write("r.ms", "//\tbig\t1\t4\nsegsites: 2500000\npositions: 0.5\n" + std::string(sites, '0') + "\n" + partly +
                        "\n" + std::string(sites, '0') + "\n" + std::string(sites, '1') + "\n");
  dir.write("ids", "1\n");
  const polytab_test::RunResult r = runPolytab(dir, {"@r.ms", "2", "@ids"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> f = fields(r.out);
  ASSERT_EQ(f.size(), 15u);
  EXPECT_EQ(f[3], "1e+06");
  EXPECT_EQ(f[4], "2.5e+06");
  EXPECT_EQ(f[5], "1e+06");    // theta-W = S / 1 for two sequences
  EXPECT_EQ(f[8], "2.5e+06");  // pi: every site adds exactly 1
}

}  // namespace
