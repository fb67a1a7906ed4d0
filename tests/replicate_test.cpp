// The replicate step as another program calls it through replicate.h, and
// the two roads to its statistics: the one pass over A/T haplotypes must give
// the general kernels' bits on every input.
#include "replicate.h"

#include "report_statistics.h"

#include <Bpp/Seq/Alphabet/DNA.h>
#include <Bpp/Seq/Sequence.h>
#include <gtest/gtest.h>

#include "test_support.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace polytab {
namespace {

const bpp::DNA& dna() {
  static const bpp::DNA alphabet;
  return alphabet;
}

// The sequences, the first `outgroup` of them named out_k, the others in_k.
bpp::VectorSiteContainer containerOf(const std::vector<std::string>& sequences, std::size_t outgroup) {
  bpp::VectorSiteContainer sites(&dna());
  for (std::size_t k = 1; k <= sequences.size(); ++k)
    sites.addSequence(bpp::BasicSequence((k <= outgroup ? "out_" : "in_") + std::to_string(k), sequences[k - 1], &dna()),
                      true);
  return sites;
}

// What processReplicate writes on std::cout.
template <class F>
std::string printed(F&& step) {
  std::ostringstream out;
  std::streambuf* const real = std::cout.rdbuf(out.rdbuf());
  try {
    step();
  } catch (...) {
    std::cout.rdbuf(real);
    throw;
  }
  std::cout.rdbuf(real);
  return out.str();
}

std::string bitsOf(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return std::to_string(bits);
}

// Every number of the report to the last bit, the sign of a NaN included.
std::vector<std::string> bitsOf(const ReplicateReport& r) {
  std::vector<std::string> b;
  for (const GroupReport& g : {r.outgroup, r.ingroup})
    for (double x : {g.segregatingSites, g.thetaW, g.pi, g.thetaH, g.tajimaD}) b.push_back(bitsOf(x));
  b.push_back(bitsOf(r.meanDifferences));
  b.push_back(bitsOf(r.fst));
  return b;
}

SiteMatrix matrixOf(const std::vector<std::vector<std::uint8_t>>& derived, std::size_t begin, std::size_t end) {
  SiteMatrix m;
  m.sequences = end - begin;
  m.sites = derived.empty() ? 0 : derived[0].size();
  for (std::size_t i = 0; i < m.sites; ++i)
    for (std::size_t s = begin; s < end; ++s) m.codes.push_back(derived[s][i] * 3);
  return m;
}

TEST(ReportRoads, OnePassOverHaplotypesGivesTheGeneralKernelsBits) {
  // Sizes cover one-haplotype groups, two and three haplotypes (Tajima's D
  // divides by zero), groups above 255 (the counts' byte lanes overflow),
  // sites of T only, and rows of one, two and three words.
  std::mt19937 rng(12);
  const std::size_t lengths[] = {1, 2, 63, 64, 65, 130, 200};
  Haplotypes haplotypes;  // reused, as the driver reuses it
  for (int trial = 0; trial < 300; ++trial) {
    const std::size_t outgroup = 1 + trial % 5;
    const std::size_t ingroup = trial % 50 == 49 ? 300 + trial / 50 : 1 + (trial / 5) % 7;
    const std::size_t length = lengths[trial % 7];
    std::bernoulli_distribution derivedOften(trial % 3 == 0 ? 0.9 : 0.3);
    std::vector<std::vector<std::uint8_t>> derived(outgroup + ingroup, std::vector<std::uint8_t>(length));
    for (auto& row : derived)
      for (auto& d : row) d = derivedOften(rng);
    std::vector<std::uint8_t> rows;
    for (const auto& row : derived) rows.insert(rows.end(), row.begin(), row.end());
    haplotypes.assign(rows.data(), outgroup, rows.data() + outgroup * length, ingroup, length);

    const ReplicateReport general = reportOf(matrixOf(derived, 0, outgroup),
                                             matrixOf(derived, outgroup, derived.size()),
                                             matrixOf(derived, 0, derived.size()));
    EXPECT_EQ(bitsOf(reportOf(haplotypes)), bitsOf(general))
        << "trial " << trial << ": " << outgroup << " + " << ingroup << " haplotypes, " << length << " sites";
  }
}

TEST(ProcessReplicate, ThroughThePublicHeader) {
  // The eight haplotypes of six sites, four in each group.
  const std::vector<std::string> eight{"AAATTA", "ATATAA", "AATTAA", "AAATAT",
                                       "TAAATT", "TTAAAT", "TATAAA", "TAAATA"};
  struct Case {
    const char* name;
    std::vector<std::string> sequences;
    std::size_t outgroup;
    std::string line;
  };
  const std::vector<Case> cases{
      {"A and T only", eight, 4,
       "17,0.25,nosel,4,4,2.18182,2.18182,2,2.33333,3.75,0.294574,-0.780123,0.650102,-1.33333,-2\n"},
      {"one outgroup haplotype", eight, 1,
       "17,0.25,nosel,0,6,-nan,2.44898,0,3.14286,2.85714,0.488372,-999,1.43945,0,0.952381\n"},
      // A C among the A: outgroup C, A; ingroup A, A. Outgroup: S 1, theta-W
      // 1/1, pi 1, theta-H 2*1^2/(2*1) = 1, D 0/0 for two sequences. The
      // pairs A-C and A-A, twice: mean 1/2. Pool C, A, A, A: pi 1 - 6/12 =
      // 1/2, so Fst = 1 - ((0 + 1)/2)/(1/2) = 0.
      {"a state other than A and T", {"C", "A", "A", "A"}, 2, "17,0.25,nosel,1,0,1,0,1,0,0.5,0,-nan,-999,0,0\n"},
      {"no site", {"", "", ""}, 1, "17,0.25,nosel,0,0,0,0,0,0,0,0,NA,NA,NA,NA\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bpp::VectorSiteContainer sites = containerOf(c.sequences, c.outgroup);
    EXPECT_EQ(printed([&] { processReplicate(sites, "nosel", 17, 0.25); }), c.line);
    EXPECT_EQ(sites.getNumberOfSequences(), c.sequences.size());
  }
}

TEST(ProcessReplicate, Errors) {
  const std::string noGroup =
      "BadIdentifierException: GroupNotFoundException: PolymorphismSequenceContainerTools::extractGroup: "
      "group_id not found.";
  const bpp::VectorSiteContainer noOutgroup = containerOf({"AT", "TA"}, 0);
  const bpp::VectorSiteContainer noIngroup = containerOf({"AT", "TA"}, 2);
  EXPECT_EQ(polytab_test::messageOf([&] { printed([&] { processReplicate(noOutgroup, "x", 1, 1); }); }),
            noGroup + "(2)(2)");
  EXPECT_EQ(polytab_test::messageOf([&] { printed([&] { processReplicate(noIngroup, "x", 1, 1); }); }),
            noGroup + "(1)(1)");

  // Haplotypes that are not those of the container are refused, not measured.
  Haplotypes haplotypes;
  const std::uint8_t derived[] = {0, 1};
  haplotypes.assign(derived, 1, derived, 0, 2);
  const bpp::VectorSiteContainer two = containerOf({"AT", "TA"}, 1);
  std::string out;
  EXPECT_EQ(polytab_test::messageOf([&] { out = printed([&] { processReplicate(two, haplotypes, "x", 1, 1); }); }),
            "processReplicate: the haplotypes are not those of the container.");
  EXPECT_EQ(out, "");
}

TEST(ReportNumbers, SameTextAsTheStreamDefault) {
  // The leading fields go through the same formatting as every statistic.
  const auto viaStep = [](double value) {
    std::ostringstream out;
    writeLeadingFields(out, 4294967295u, value, "");
    return out.str();
  };
  const auto viaStream = [](double value) {
    std::ostringstream out;
    out << 4294967295u << ',' << value << ',';
    return out.str();
  };
  volatile double zero = 0.0;
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<double, std::string>> table{
      {0.5, "0.5"},         {2.0, "2"},           {1e-05, "1e-05"},      {1.5e-05, "1.5e-05"},
      {0.0001, "0.0001"},   {1e6, "1e+06"},       {2.5e6, "2.5e+06"},    {999999.4, "999999"},
      {999999.5, "1e+06"},  {-999, "-999"},       {1.0 / 3, "0.333333"}, {-1.9999999999999996, "-2"},
      {0.0, "0"},           {-0.0, "-0"},         {zero / zero, "-nan"}, {-(zero / zero), "nan"},
      {inf, "inf"},         {-inf, "-inf"},       {5e-324, "4.94066e-324"},
  };
  for (const auto& [value, text] : table) {
    EXPECT_EQ(viaStep(value), "4294967295," + text + ",");
    EXPECT_EQ(viaStep(value), viaStream(value));
  }
  std::mt19937_64 rng(6);
  for (int i = 0; i < 50000; ++i) {
    const std::uint64_t bits = rng();
    double anyDouble;
    std::memcpy(&anyDouble, &bits, sizeof anyDouble);
    const double ratio = static_cast<double>(rng() % 2000000) / static_cast<double>(1 + rng() % 1000);
    for (double x : {anyDouble, ratio, -ratio}) ASSERT_EQ(viaStep(x), viaStream(x)) << std::hexfloat << x;
  }
}

}  // namespace
}  // namespace polytab
