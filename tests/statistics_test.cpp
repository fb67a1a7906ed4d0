// The public statistics over population containers: values, the order in
// which they fail, their messages, and that the container is left as it was.
#include "statistics.h"

#include <Bpp/PopGen/PolymorphismSequenceContainer.h>
#include <Bpp/PopGen/PolymorphismSequenceContainerTools.h>
#include <Bpp/PopGen/SequenceStatistics.h>
#include <Bpp/Seq/Alphabet/BinaryAlphabet.h>
#include <Bpp/Seq/Alphabet/DNA.h>
#include <Bpp/Seq/Alphabet/ProteicAlphabet.h>
#include <Bpp/Seq/Alphabet/RNA.h>
#include <Bpp/Seq/Container/SiteContainerTools.h>
#include <Bpp/Seq/SiteTools.h>
#include <Bpp/Seq/SymbolListTools.h>
#include <gtest/gtest.h>

#include "test_support.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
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

struct Member {
  std::string sequence;  // letters, "-" the gap
  std::size_t group;
};

std::unique_ptr<bpp::PolymorphismSequenceContainer> containerOf(const std::vector<Member>& members,
                                                                 const bpp::Alphabet& alphabet = dna()) {
  auto psc = std::make_unique<bpp::PolymorphismSequenceContainer>(&alphabet);
  for (std::size_t i = 0; i < members.size(); ++i) {
    psc->addSequence(bpp::BasicSequence("s" + std::to_string(i), members[i].sequence, &alphabet), true);
    psc->setGroupId(i, members[i].group);
  }
  return psc;
}

// A container whose every sequence was deleted: its sites remain, empty.
std::unique_ptr<bpp::PolymorphismSequenceContainer> emptiedContainer(const std::string& sequence,
                                                                     std::size_t deletedSites) {
  auto psc = containerOf({{sequence, 1}});
  for (std::size_t i = 0; i < deletedSites; ++i) psc->deleteSite(0);
  psc->deleteSequence(0);
  return psc;
}

// Names, states and group numbers, in order.
std::string snapshot(const bpp::PolymorphismSequenceContainer& psc) {
  std::ostringstream out;
  out << psc.getNumberOfSites() << ':';
  for (std::size_t i = 0; i < psc.getNumberOfSequences(); ++i)
    out << psc.getSequence(i).getName() << '=' << psc.getSequence(i).toString() << '/' << psc.getGroupId(i) << ' ';
  return out.str();
}

using polytab_test::messageOf;
using polytab_test::outcome;

// The message Bio++'s own extraction gives for a group no sequence carries.
std::string groupNotFound(std::size_t group) {
  const auto none = containerOf({});
  return messageOf([&] {
    std::unique_ptr<bpp::PolymorphismSequenceContainer> extracted(
        bpp::PolymorphismSequenceContainerTools::extractGroup(*none, group));
  });
}

std::string sixDigits(double x) {
  std::ostringstream out;
  out << x;
  return out.str();
}

// A NaN equals a NaN here; anything else compares exactly.
bool sameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

const std::string kAllLetters = "-ACGTMRWSYKVHDBN";

std::vector<Member> randomMembers(std::mt19937& rng, std::size_t count, std::size_t length,
                                  const std::string& letters) {
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  std::uniform_int_distribution<std::size_t> group(1, 3);
  std::vector<Member> members(count);
  for (auto& m : members) {
    for (std::size_t i = 0; i < length; ++i) m.sequence += letters[pick(rng)];
    m.group = group(rng);
  }
  return members;
}

// ------------------------------------------------------------------ theta-H

TEST(ThetaHTest, Values) {
  struct Case {
    std::vector<Member> group;
    std::string ancestral;
    double expected;
  };
  const std::vector<Case> cases = {
      {{{"ATA", 1}, {"ATT", 1}, {"TTA", 1}, {"ATA", 1}}, "AAA", std::nextafter(3.0, 0.0)},
      // Group numbers are not read: every sequence counts.
      {{{"A", 1}, {"T", 7}}, "A", 1.0},
      {{{"", 1}, {"", 2}}, "", 0.0},
  };
  for (const auto& c : cases) {
    const auto psc = containerOf(c.group);
    const std::string before = snapshot(*psc);
    EXPECT_EQ(thetaH(*psc, bpp::BasicSequence("anc", c.ancestral, &dna())), c.expected);
    EXPECT_EQ(snapshot(*psc), before);
  }
}

TEST(ThetaHTest, Errors) {
  const std::string sizeMessage = "ancestralSites and ingroup don't have the same size!!!'";
  const auto group = containerOf({{"AT", 1}, {"TT", 1}});
  const auto gapSite = containerOf({{"A-", 1}, {"T-", 1}});
  const auto noSequence = containerOf({});
  const std::string emptyMessage = messageOf([&] { noSequence->getSequence(0); });
  struct Case {
    const bpp::PolymorphismSequenceContainer* group;
    std::string ancestral;
    std::string message;
  };
  const std::vector<Case> cases = {
      {group.get(), "AAA", sizeMessage},
      {group.get(), "A", sizeMessage},
      // The length comes first, then the missing first sequence.
      {noSequence.get(), "A", sizeMessage},
      {noSequence.get(), "", emptyMessage},
      {gapSite.get(), "A-", "SiteTools::isConstant: Site is only made of gaps."},
  };
  for (const auto& c : cases) {
    const bpp::BasicSequence ancestral("anc", c.ancestral, &dna());
    EXPECT_EQ(messageOf([&] { thetaH(*c.group, ancestral); }), c.message) << c.ancestral;
  }
  EXPECT_NE(emptyMessage.find("VectorSiteContainer::getSequence"), std::string::npos) << emptyMessage;
  EXPECT_THROW(thetaH(*noSequence, bpp::BasicSequence("anc", "", &dna())), bpp::IndexOutOfBoundsException);
  EXPECT_THROW(thetaH(*group, bpp::BasicSequence("anc", "A", &dna())), bpp::Exception);
}

// Bio++'s fayWu2000 computes the same sum but words the length error otherwise.
TEST(ThetaHTest, LengthMessageDiffersFromFayWu2000) {
  const auto group = containerOf({{"AT", 1}});
  const bpp::BasicSequence ancestral("anc", "A", &dna());
  EXPECT_EQ(messageOf([&] { bpp::SequenceStatistics::fayWu2000(*group, ancestral); }),
            "SequenceStatistics::FayWu2000: ancestralSites and psc don't have the same size!!!'");
  EXPECT_EQ(messageOf([&] { thetaH(*group, ancestral); }), "ancestralSites and ingroup don't have the same size!!!'");
}

// -------------------------------------------------------------- diversity

TEST(NucleotideDiversityTest, Errors) {
  struct Case {
    std::unique_ptr<bpp::PolymorphismSequenceContainer> container;
    bool gapFlag;
    std::string message;
  };
  std::vector<Case> cases;
  cases.push_back({containerOf({{"A-", 1}, {"T-", 2}}), false, "SiteTools::isConstant: Site is only made of gaps."});
  // Sites left without elements are complete, so both flags meet them; the
  // message names the site's stored position.
  for (bool gapFlag : {false, true}) {
    cases.push_back(
        {emptiedContainer("ATA", 0), gapFlag, "SiteTools::isConstant: Incorrect specified site, size must be > 0(1)"});
    cases.push_back(
        {emptiedContainer("ATA", 1), gapFlag, "SiteTools::isConstant: Incorrect specified site, size must be > 0(2)"});
  }
  for (const auto& c : cases) {
    EXPECT_EQ(messageOf([&] { nucleotideDiversity(*c.container, c.gapFlag); }), c.message);
    // The same as Bio++'s own diversity with the same constant-site test.
    EXPECT_EQ(messageOf([&] { bpp::SequenceStatistics::tajima83(*c.container, c.gapFlag, false); }), c.message);
  }
  EXPECT_EQ(nucleotideDiversity(*containerOf({{"A-", 1}, {"T-", 2}}), true), 1.0);
  EXPECT_EQ(nucleotideDiversity(*emptiedContainer("", 0), false), 0.0);
}

TEST(NucleotideDiversityTest, MatchesTajima83AndLeavesContainer) {
  std::mt19937 rng(29);
  for (int trial = 0; trial < 200; ++trial) {
    const auto psc = containerOf(randomMembers(rng, 1 + trial % 7, trial % 9, trial % 2 ? "AT" : "ACGT-N"));
    const std::string before = snapshot(*psc);
    for (bool gapFlag : {false, true}) {
      double ours = 0, theirs = 0;
      const std::string oursFailure = messageOf([&] { ours = nucleotideDiversity(*psc, gapFlag); });
      const std::string theirsFailure =
          messageOf([&] { theirs = bpp::SequenceStatistics::tajima83(*psc, gapFlag, false); });
      EXPECT_EQ(oursFailure, theirsFailure);
      EXPECT_EQ(ours, theirs);
    }
    EXPECT_EQ(snapshot(*psc), before);
  }
}

// ------------------------------------------------------- mean differences

TEST(MeanGroupDifferencesTest, Values) {
  struct Case {
    std::vector<Member> members;
    std::uint32_t group1, group2;
    double expected;
  };
  const std::vector<Case> cases = {
      {{{"ANTT", 1}, {"AATA", 2}}, 1, 2, 1.3333333333333335},
      // A third group is left out.
      {{{"AATT", 1}, {"GGGG", 3}, {"AAAA", 1}, {"TTTT", 2}}, 1, 2, 3.0},
      {{{"TTTT", 2}, {"AATT", 1}, {"AAAA", 1}}, 2, 1, 3.0},
      // One group with itself: n x n ordered pairs.
      {{{"AT", 4}, {"TA", 4}}, 4, 4, 1.0},
  };
  for (const auto& c : cases) {
    const auto psc = containerOf(c.members);
    const std::string before = snapshot(*psc);
    EXPECT_EQ(meanGroupDifferences(*psc, c.group1, c.group2), c.expected);
    EXPECT_EQ(snapshot(*psc), before);
  }
}

TEST(MeanGroupDifferencesTest, Errors) {
  const auto onlyGroup1 = containerOf({{"AT", 1}, {"TA", 3}});
  EXPECT_EQ(messageOf([&] { meanGroupDifferences(*onlyGroup1, 1, 2); }), groupNotFound(2));
  EXPECT_EQ(messageOf([&] { meanGroupDifferences(*onlyGroup1, 2, 1); }), groupNotFound(2));
  // Both missing: the first is named.
  EXPECT_EQ(messageOf([&] { meanGroupDifferences(*onlyGroup1, 5, 6); }), groupNotFound(5));
  EXPECT_EQ(messageOf([&] { meanGroupDifferences(*containerOf({}), 1, 2); }), groupNotFound(1));
  EXPECT_EQ(groupNotFound(2),
            "BadIdentifierException: GroupNotFoundException: "
            "PolymorphismSequenceContainerTools::extractGroup: group_id not found.(2)(2)");
}

// -------------------------------------------------------------------- Fst

TEST(FstTest, Values) {
  struct Case {
    std::string name;
    std::vector<Member> members;
    std::uint32_t group1, group2;
    bool gapFlag;
    double pooled;      // as a fraction: see the comparison below
    std::string pooledText;
    double fromDifferences;
    std::string fromDifferencesText;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Member> eight = {{"TAAATT", 1}, {"TTAAAT", 1}, {"TATAAA", 1}, {"TAAATA", 1},
                                     {"AAATTA", 2}, {"ATATAA", 2}, {"AATTAA", 2}, {"AAATAT", 2}};
  std::vector<Member> eightWithStranger = eight;
  eightWithStranger.insert(eightWithStranger.begin() + 3, {"TTTTTT", 3});
  const std::vector<Case> cases = {
      {"two by two", {{"AT", 1}, {"AA", 1}, {"TA", 2}, {"TA", 2}}, 1, 2, false, 4.0 / 7, "0.571429", 2.0 / 3, "0.666667"},
      {"eight haplotypes", eight, 1, 2, false, 38.0 / 129, "0.294574", 19.0 / 45, "0.422222"},
      {"a third group is left out", eightWithStranger, 1, 2, false, 38.0 / 129, "0.294574", 19.0 / 45, "0.422222"},
      {"three and two", {{"AAT", 1}, {"ATA", 1}, {"TAA", 1}, {"TTA", 2}, {"TTT", 2}}, 1, 2, false, 1.0 / 6,
       "0.166667", 2.0 / 11, "0.181818"},
      {"negative", {{"AT", 1}, {"TA", 1}, {"AT", 2}, {"TA", 2}}, 1, 2, false, -0.5, "-0.5", -1.0, "-1"},
      {"nothing varies", {{"AT", 1}, {"AT", 1}, {"AT", 2}}, 1, 2, false, nan, "-nan", nan, "-nan"},
      {"one-sequence group", {{"AT", 1}, {"AA", 2}, {"TT", 2}}, 1, 2, false, 0.25, "0.25", 0.0, "0"},
      {"same group twice", {{"AT", 1}, {"TA", 1}}, 1, 1, false, 0.0, "0", -1.0, "-1"},
      // The flag restricts fstPooled to complete sites; fstFromGroupDifferences
      // ignores it (pi_W = 1/2, D = 2 x 5/8).
      {"gap site counted", {{"AT", 1}, {"TT", 1}, {"A-", 2}, {"AA", 2}}, 1, 2, false, 4.0 / 7, "0.571429", 0.6, "0.6"},
      {"gap site skipped", {{"AT", 1}, {"TT", 1}, {"A-", 2}, {"AA", 2}}, 1, 2, true, 0.0, "0", 0.6, "0.6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto psc = containerOf(c.members);
    const std::string before = snapshot(*psc);
    const double pooled = fstPooled(*psc, c.group1, c.group2, c.gapFlag);
    EXPECT_EQ(snapshot(*psc), before);
    const double fromDifferences = fstFromGroupDifferences(*psc, c.group1, c.group2, c.gapFlag);
    EXPECT_EQ(snapshot(*psc), before);

    // The fractions are single divisions; the statistics sum per-site and
    // per-pair terms first, so the last bits may differ (4-ulp comparison).
    if (std::isnan(c.pooled)) {
      EXPECT_TRUE(std::isnan(pooled));
    } else {
      EXPECT_DOUBLE_EQ(pooled, c.pooled);
    }
    if (std::isnan(c.fromDifferences)) {
      EXPECT_TRUE(std::isnan(fromDifferences));
    } else {
      EXPECT_DOUBLE_EQ(fromDifferences, c.fromDifferences);
    }
    EXPECT_EQ(sixDigits(pooled), c.pooledText);
    EXPECT_EQ(sixDigits(fromDifferences), c.fromDifferencesText);

    // The exact bits: the same formula over Bio++'s own diversities.
    const auto pool = containerOf(c.members);
    for (std::size_t i = pool->getNumberOfSequences(); i-- > 0;)
      if (pool->getGroupId(i) != c.group1 && pool->getGroupId(i) != c.group2) pool->deleteSequence(i);
    const std::unique_ptr<bpp::PolymorphismSequenceContainer> first(
        bpp::PolymorphismSequenceContainerTools::extractGroup(*psc, c.group1));
    const std::unique_ptr<bpp::PolymorphismSequenceContainer> second(
        bpp::PolymorphismSequenceContainerTools::extractGroup(*psc, c.group2));
    const double pi1 = bpp::SequenceStatistics::tajima83(*first, c.gapFlag, false);
    const double pi2 = bpp::SequenceStatistics::tajima83(*second, c.gapFlag, false);
    const double piTotal = bpp::SequenceStatistics::tajima83(*pool, c.gapFlag, false);
    EXPECT_TRUE(sameValue(pooled, 1.0 - ((pi1 + pi2) / 2.0) / piTotal)) << pooled;
    // Bio++'s Hudson Fst is the same quantity, computed in the same order.
    bpp::SequenceStatistics statistics;
    EXPECT_TRUE(sameValue(fromDifferences, statistics.fstHudson92(*psc, c.group1, c.group2))) << fromDifferences;
  }
}

// Bio++'s Hudson Fst sets N aside in its constant-site test and so rejects
// a site of N, which fstFromGroupDifferences takes as constant.
TEST(FstTest, FromGroupDifferencesDiffersFromHudson92OnSitesOfN) {
  // pi1 = 1 (site 0), pi2 = 0; pair distances 1 and 0 over 2 sites: D = 1.
  const auto psc = containerOf({{"AN", 1}, {"TN", 1}, {"TA", 2}});
  EXPECT_EQ(fstFromGroupDifferences(*psc, 1, 2, false), 0.5);
  EXPECT_EQ(fstFromGroupDifferences(*psc, 1, 2, true), 0.5) << "the flag changes nothing";
  bpp::SequenceStatistics statistics;
  EXPECT_EQ(messageOf([&] { statistics.fstHudson92(*psc, 1, 2); }),
            "SiteTools::isConstant: Site is only made of gaps or generic characters.");
}

TEST(FstTest, Errors) {
  struct Case {
    std::string name;
    std::unique_ptr<bpp::PolymorphismSequenceContainer> container;
    bool pooled;  // fstPooled, else fstFromGroupDifferences
    bool gapFlag;
    std::string message;
  };
  const std::string noElements = "SiteTools::isConstant: Incorrect specified site, size must be > 0";
  const std::string gapsOnly = "SiteTools::isConstant: Site is only made of gaps.";
  std::vector<Case> cases;
  // Neither group: the empty pool fails before any extraction.
  cases.push_back({"no group, sites", containerOf({{"AT", 3}}), true, false, noElements + "(1)"});
  auto shifted = containerOf({{"AAT", 3}});
  shifted->deleteSite(0);
  cases.push_back({"no group, first site deleted", std::move(shifted), true, true, noElements + "(2)"});
  cases.push_back({"no group, no site", containerOf({{"", 3}}), true, false, groupNotFound(1)});
  cases.push_back({"no group", containerOf({{"AT", 3}}), false, false, groupNotFound(1)});
  // One group: the pool is measured, then the missing group is named.
  cases.push_back({"group 1 missing", containerOf({{"AT", 2}, {"TA", 3}}), true, false, groupNotFound(1)});
  cases.push_back({"group 2 missing", containerOf({{"AT", 1}, {"TA", 3}}), true, false, groupNotFound(2)});
  cases.push_back({"group 2 missing", containerOf({{"AT", 1}, {"TA", 3}}), false, false, groupNotFound(2)});
  // Both extractions come before the group diversities.
  cases.push_back({"gaps in group 1, group 2 missing", containerOf({{"A-", 1}, {"T-", 1}, {"AA", 3}}), false,
                   false, groupNotFound(2)});
  cases.push_back({"gaps only in group 2", containerOf({{"AT", 1}, {"A-", 2}, {"T-", 2}}), false, false, gapsOnly});
  cases.push_back({"gaps only in group 2", containerOf({{"AT", 1}, {"A-", 2}, {"T-", 2}}), true, false, gapsOnly});
  cases.push_back({"gaps only in the pool", containerOf({{"A-", 1}, {"T-", 2}}), true, false, gapsOnly});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = snapshot(*c.container);
    EXPECT_EQ(messageOf([&] {
                if (c.pooled)
                  fstPooled(*c.container, 1, 2, c.gapFlag);
                else
                  fstFromGroupDifferences(*c.container, 1, 2, c.gapFlag);
              }),
              c.message);
    EXPECT_EQ(snapshot(*c.container), before);
  }
  // Under the gap flag a site of gaps only is not visited.
  EXPECT_EQ(fstPooled(*containerOf({{"TA-", 1}, {"AA-", 1}, {"TA-", 2}, {"TA-", 2}}), 1, 2, true),
            fstPooled(*containerOf({{"TA", 1}, {"AA", 1}, {"TA", 2}, {"TA", 2}}), 1, 2, true));
}

// --------------------------------------------------------- other alphabets

const bpp::RNA& rna() {
  static const bpp::RNA alphabet;
  return alphabet;
}

const bpp::ProteicAlphabet& protein() {
  static const bpp::ProteicAlphabet alphabet;
  return alphabet;
}

const bpp::BinaryAlphabet& binary() {
  static const bpp::BinaryAlphabet alphabet;
  return alphabet;
}

using Statistic = std::function<double(const bpp::PolymorphismSequenceContainer&)>;

Statistic diversity(bool gapFlag) {
  return [gapFlag](const auto& c) { return nucleotideDiversity(c, gapFlag); };
}

Statistic thetaHAgainst(std::string ancestral) {
  return [ancestral](const auto& c) { return thetaH(c, bpp::BasicSequence("anc", ancestral, c.getAlphabet())); };
}

Statistic meanDifferences() {
  return [](const auto& c) { return meanGroupDifferences(c, 1, 2); };
}

// Values on the container's own alphabet; the exact fractions are evaluated
// in the order of the statistics, so they compare to the last bit.
TEST(OtherAlphabetsTest, Values) {
  struct Case {
    std::string name;
    const bpp::Alphabet* alphabet;
    std::vector<Member> members;
    Statistic statistic;
    double expected;
  };
  const std::vector<Member> proteins = {{"ARND", 1}, {"ARNE", 1}, {"WRND", 2}, {"AXND", 2}};
  const std::vector<Case> cases = {
      // C and Q are resolved: site 0 holds two states among n = 2, 1 - 0.
      {"protein diversity", &protein(), {{"CC", 1}, {"QC", 2}}, diversity(false), 1.0},
      // Site 0: C and Q once each, 2/2 + 2/2; site 1: C twice, derived, 8/2.
      {"protein theta-H", &protein(), {{"CC", 1}, {"QC", 2}}, thetaHAgainst("AA"), 6.0},
      // One identical position of two: 2 x (1 - 1/2).
      {"protein mean differences", &protein(), {{"CC", 1}, {"QC", 2}}, meanDifferences(), 1.0},
      // "?" is unresolved, so only site 0 is compared: 2 x (1 - 0/1).
      {"binary mean differences", &binary(), {{"0?", 1}, {"1?", 2}}, meanDifferences(), 2.0},
      // X (unresolved) is no state: pi_T = 1/2 (site 0) + 0 (site 1: n = 3,
      // all R) + 1/2 (site 3), pi_1 = 1 (site 3), pi_2 = 1 (site 0).
      {"protein pooled Fst", &protein(), proteins,
       [](const auto& c) { return fstPooled(c, 1, 2, false); }, 0.0},
      // pi_W = 1; the pair distances 1/4, 0 (X skipped), 1/2 and 1/3 (X
      // skipped): D = 4 x (13/12) / 4 = 13/12.
      {"protein Fst from differences", &protein(), proteins,
       [](const auto& c) { return fstFromGroupDifferences(c, 1, 2, false); },
       1.0 - 1.0 / (4.0 * ((((0.25 + 0.0) + 0.5) + (1.0 - 2.0 / 3.0)) / 4.0))},
      // Neither the gap nor X counts: n = 2 (A, R) ...
      {"protein gap and X", &protein(), {{"A", 1}, {"-", 1}, {"X", 2}, {"R", 2}}, diversity(false), 1.0},
      // ... and the site is not complete.
      {"protein gap and X, complete sites", &protein(), {{"A", 1}, {"-", 1}, {"X", 2}, {"R", 2}}, diversity(true),
       0.0},
      // X against X is no compared position: 4 x (1 - 1/2).
      {"protein X against X", &protein(), {{"AX-W", 1}, {"AXKY", 2}}, meanDifferences(), 2.0},
      // The stop (*) is neither gap nor unresolved: compared, 2 x (1 - 1/2),
      // but not counted, n = 2 (A, C) ...
      {"protein stop compared", &protein(), {{"*A", 1}, {"*C", 2}}, meanDifferences(), 1.0},
      {"protein stop not counted", &protein(), {{"*", 1}, {"*", 1}, {"A", 2}, {"C", 2}}, diversity(false), 1.0},
      {"protein stop is complete", &protein(), {{"*", 1}, {"*", 1}, {"A", 2}, {"C", 2}}, diversity(true), 1.0},
      // ... and as an ancestral state it is negative: the site is skipped.
      {"protein stop ancestral", &protein(), {{"A", 1}, {"C", 1}}, thetaHAgainst("*"), 0.0},
      // A site of "?" only is constant, not a site of gaps: no exception.
      {"binary ? only, diversity", &binary(), {{"?", 1}, {"?", 2}}, diversity(false), 0.0},
      // Not skipped (the first text is not "0"), but n = 0.
      {"binary ? only, theta-H", &binary(), {{"?", 1}, {"?", 2}}, thetaHAgainst("0"), 0.0},
      // No compared position: distance 1, times 1 site.
      {"binary ? only, mean differences", &binary(), {{"?", 1}, {"?", 2}}, meanDifferences(), 1.0},
      // RNA shares DNA's codes; U is resolved.
      {"RNA mean differences", &rna(), {{"AUUN", 1}, {"AUCU", 2}}, meanDifferences(), 4.0 * (1.0 - 2.0 / 3.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto psc = containerOf(c.members, *c.alphabet);
    const std::string before = snapshot(*psc);
    EXPECT_EQ(c.statistic(*psc), c.expected);
    EXPECT_EQ(snapshot(*psc), before);
  }
}

// The statistics written out from their definitions over Bio++'s own calls:
// state counts, the constant-site and complete-site tests, the extraction
// and the pair distance. Slow, and independent of the kernels.
namespace plain {

bool isResolved(const bpp::Alphabet& alphabet, int code) {
  return code >= 0 && code < static_cast<int>(alphabet.getSize());
}

double thetaH(const bpp::PolymorphismSequenceContainer& group, const bpp::Sequence& ancestral) {
  if (group.getNumberOfSites() != ancestral.size())
    throw bpp::Exception("ancestralSites and ingroup don't have the same size!!!'");
  const bpp::Sequence& first = group.getSequence(0);
  double sum = 0.0;
  for (std::size_t i = 0; i < group.getNumberOfSites(); ++i) {
    const bpp::Site site(group.getSite(i));
    const std::string t = ancestral.getChar(i);
    const int a = ancestral.getValue(i);
    if (bpp::SiteTools::isConstant(site, false, true) && first.getChar(i) == t) continue;
    if (a < 0) continue;
    std::map<int, std::size_t> counts;
    bpp::SymbolListTools::getCounts(site, counts);
    std::uint64_t n = 0;
    std::map<int, std::uint64_t> derived;
    for (const auto& [k, c] : counts) {
      if (!isResolved(*group.getAlphabet(), k)) continue;
      n += c;
      if (k != a) derived[k] = 2 * std::uint64_t{c} * c;
    }
    if (n < 2) continue;
    for (const auto& [k, term] : derived) sum += static_cast<double>(term) / static_cast<double>(n * (n - 1));
  }
  return sum;
}

double diversity(const bpp::PolymorphismSequenceContainer& container, bool gapFlag) {
  double pi = 0.0;
  for (std::size_t i = 0; i < container.getNumberOfSites(); ++i) {
    const bpp::Site& site = container.getSite(i);
    if (gapFlag && !bpp::SiteTools::isComplete(site)) continue;
    if (bpp::SiteTools::isConstant(site, false, true)) continue;
    std::map<int, std::size_t> counts;
    bpp::SymbolListTools::getCounts(site, counts);
    std::uint64_t n = 0;
    for (const auto& [k, c] : counts)
      if (isResolved(*container.getAlphabet(), k)) n += c;
    if (n < 2) continue;
    double x = 0.0;
    for (const auto& [k, c] : counts)
      if (isResolved(*container.getAlphabet(), k))
        x = x + static_cast<double>(std::uint64_t{c} * (c - 1)) / static_cast<double>(n * (n - 1));
    pi = (1.0 - x) + pi;
  }
  return pi;
}

using Group = std::unique_ptr<bpp::PolymorphismSequenceContainer>;

Group extract(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group) {
  return Group(bpp::PolymorphismSequenceContainerTools::extractGroup(container, group));
}

double meanGroupDifferences(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1,
                            std::uint32_t group2) {
  const Group first = extract(container, group1);
  const Group second = extract(container, group2);
  double sum = 0.0;
  for (std::size_t a = 0; a < first->getNumberOfSequences(); ++a) {
    const bpp::Sequence& x = first->getSequence(a);
    for (std::size_t b = 0; b < second->getNumberOfSequences(); ++b)
      sum = sum + bpp::SiteContainerTools::computeSimilarity(x, second->getSequence(b), true,
                                                             bpp::SiteContainerTools::SIMILARITY_NOGAP, true);
  }
  const double pairs = static_cast<double>(first->getNumberOfSequences() * second->getNumberOfSequences());
  return static_cast<double>(container.getNumberOfSites()) * (sum / pairs);
}

double fstPooled(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1, std::uint32_t group2,
                 bool gapFlag) {
  const Group pool(container.clone());
  std::vector<std::size_t> listed;
  for (std::size_t i = 0; i < container.getNumberOfSequences(); ++i)
    if (container.getGroupId(i) != group1 && container.getGroupId(i) != group2) listed.push_back(i);
  for (auto i = listed.rbegin(); i != listed.rend(); ++i) pool->deleteSequence(*i);
  const double piTotal = diversity(*pool, gapFlag);
  const Group first = extract(container, group1);
  const Group second = extract(container, group2);
  const double pi1 = diversity(*first, gapFlag);
  const double pi2 = diversity(*second, gapFlag);
  return 1.0 - ((pi1 + pi2) / 2.0) / piTotal;
}

double fstFromGroupDifferences(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1,
                               std::uint32_t group2) {
  const Group first = extract(container, group1);
  const Group second = extract(container, group2);
  const double pi1 = diversity(*first, false);
  const double pi2 = diversity(*second, false);
  return 1.0 - ((pi1 + pi2) / 2.0) / meanGroupDifferences(container, group1, group2);
}

}  // namespace plain

// Every statistic, its exceptions included, equals the plain definitions on
// random containers of each alphabet: gaps, unresolved codes, sites of gaps
// only and missing groups all come up.
TEST(OtherAlphabetsTest, MatchPlainDefinitionsOnRandomData) {
  struct Alphabet {
    const bpp::Alphabet* alphabet;
    std::string letters;
  };
  const std::vector<Alphabet> alphabets = {
      {&protein(), "-ARNDCQEGHILKMFPSTWYVBZX*"},
      {&binary(), "-01?"},
      {&rna(), "-ACGUMRWSYKVHDBN"},
      {&dna(), "-ACGTMRWSYKVHDBN"},
  };
  std::mt19937 rng(37);
  std::uniform_int_distribution<std::uint32_t> groups(1, 3);
  for (const auto& a : alphabets) {
    SCOPED_TRACE(a.alphabet->getAlphabetType());
    for (int trial = 0; trial < 300; ++trial) {
      const std::size_t length = trial % 13;
      std::vector<Member> members;
      for (const auto& s : polytab_test::randomSequences(rng, 1 + trial % 8, length, a.letters))
        members.push_back({s, groups(rng)});
      const auto psc = containerOf(members, *a.alphabet);
      const std::string before = snapshot(*psc);
      const bpp::BasicSequence ancestral(
          "anc", polytab_test::randomSequences(rng, 1, length, a.letters)[0], a.alphabet);
      EXPECT_EQ(outcome([&] { return thetaH(*psc, ancestral); }),
                outcome([&] { return plain::thetaH(*psc, ancestral); }));
      EXPECT_EQ(outcome([&] { return meanGroupDifferences(*psc, 1, 2); }),
                outcome([&] { return plain::meanGroupDifferences(*psc, 1, 2); }));
      EXPECT_EQ(outcome([&] { return fstFromGroupDifferences(*psc, 1, 2, false); }),
                outcome([&] { return plain::fstFromGroupDifferences(*psc, 1, 2); }));
      for (bool gapFlag : {false, true}) {
        EXPECT_EQ(outcome([&] { return nucleotideDiversity(*psc, gapFlag); }),
                  outcome([&] { return plain::diversity(*psc, gapFlag); }));
        EXPECT_EQ(outcome([&] { return fstPooled(*psc, 1, 2, gapFlag); }),
                  outcome([&] { return plain::fstPooled(*psc, 1, 2, gapFlag); }));
      }
      EXPECT_EQ(snapshot(*psc), before);
    }
  }
}

}  // namespace
}  // namespace polytab
