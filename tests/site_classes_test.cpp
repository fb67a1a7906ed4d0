// Tests of derivedMajoritySites, unfoldedSpectrum and sitePatternCounts.
//
// Fixtures are tiny DNA alignments written column by column (a column's
// letters are the states of its sequences at that site). Each statistic is
// also checked against a slow version that walks Bio++'s own sites with
// SymbolListTools and SiteTools, on random containers with gaps and N.
#include "statistics.h"

#include <Bpp/PopGen/GeneralExceptions.h>
#include <Bpp/PopGen/PolymorphismSequenceContainer.h>
#include <Bpp/PopGen/PolymorphismSequenceContainerTools.h>
#include <Bpp/Seq/Alphabet/DNA.h>
#include <Bpp/Seq/Container/VectorSiteContainer.h>
#include <Bpp/Seq/Sequence.h>
#include <Bpp/Seq/SiteExceptions.h>
#include <Bpp/Seq/SiteTools.h>
#include <Bpp/Seq/SymbolListTools.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

namespace polytab {
namespace {

using Counts = std::vector<std::int32_t>;
using Population = std::unique_ptr<bpp::PolymorphismSequenceContainer>;

// Both messages are compared verbatim, odd punctuation included.
const char* const kLengthMessage = "ancestralSites and ingroup don't have the same size!!!'";
const char* const kAllGapsMessage = "SiteTools::isConstant: Site is only made of gaps.";

const bpp::DNA* dna() {
  // One function-local static alphabet whose address outlives every container and sequence built
  // from it.
  static const bpp::DNA alphabet;
  return &alphabet;
}

// One sequence of a fixture: its letters, one per site, and its group number.
struct Row {
  std::string letters;
  std::size_t group;
};

// Sequences are named s0, s1, … in row order, and each group number is set right after its
// sequence is added, so `i` is that sequence's index.
Population population(const std::vector<Row>& rows) {
  auto c = std::make_unique<bpp::PolymorphismSequenceContainer>(dna());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    c->addSequence(bpp::BasicSequence("s" + std::to_string(i), rows[i].letters, dna()));
    c->setGroupId(i, rows[i].group);
  }
  return c;
}

// Rows of `group` from columns: column j's k-th letter is row k's state at site j.
void appendColumns(std::vector<Row>& rows, const std::vector<std::string>& columns, std::size_t group) {
  // Every column is taken to be as long as the first; at() throws std::out_of_range on a shorter
  // one. For example, columns {"AT", "AA"} give rows "AA" and "TA".
  const std::size_t n = columns.empty() ? 0 : columns[0].size();
  for (std::size_t k = 0; k < n; ++k) {
    Row row{"", group};
    for (const std::string& column : columns) row.letters += column.at(k);
    rows.push_back(row);
  }
}

// Group 2's rows come first, so a statistic that read rows by position
// instead of by group number would go wrong.
Population twoGroups(const std::vector<std::string>& group1Columns,
                     const std::vector<std::string>& group2Columns) {
  std::vector<Row> rows;
  appendColumns(rows, group2Columns, 2);
  appendColumns(rows, group1Columns, 1);
  return population(rows);
}

Population oneGroup(const std::vector<std::string>& columns) {
  std::vector<Row> rows;
  appendColumns(rows, columns, 1);
  return population(rows);
}

// The ancestral sequence is compared site by site with the container, so its length must match the
// number of sites.
bpp::BasicSequence ancestral(const std::string& letters) { return bpp::BasicSequence("ancestral", letters, dna()); }

// What a statistic must leave untouched: names, states and group numbers.
using Snapshot = std::vector<std::tuple<std::string, std::string, std::size_t>>;

// Taken before and after each statistic to check that the container is unchanged.
Snapshot snapshot(const bpp::PolymorphismSequenceContainer& c) {
  Snapshot s;
  for (std::size_t i = 0; i < c.getNumberOfSequences(); ++i)
    s.emplace_back(c.getSequence(i).getName(), c.getSequence(i).toString(), c.getGroupId(i));
  return s;
}

struct Thrown {
  std::string type;  // mangled name of the dynamic type; empty when nothing was thrown
  std::string message;
};

// Only exceptions derived from std::exception are caught. typeid on the reference gives the
// dynamic type, so a subclass never matches its base's name.
Thrown thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    // typeid's name() is implementation-defined; tests only compare two names from the same build.
    return {typeid(e).name(), e.what()};
  }
  return {};
}

template <typename E>
std::string typeName() {
  return typeid(E).name();
}

// The message Bio++'s own group extraction gives for a missing group.
std::string groupNotFoundMessage(const bpp::PolymorphismSequenceContainer& c, std::size_t group) {
  // The message comes from the library itself rather than being hard-coded; if extraction does not
  // throw, the message is empty, and the extracted group is freed by the unique_ptr.
  return thrown([&] {
           std::unique_ptr<bpp::PolymorphismSequenceContainer> g(
               bpp::PolymorphismSequenceContainerTools::extractGroup(c, group));
         })
      .message;
}

// Random alignment over "-ACGTN" (A and T most often) with groups 1, 2 and 3
// in shuffled order; groups 1 and 2 are never empty.
struct RandomAlignment {
  Population container;
  std::string ancestralLetters;
};

RandomAlignment randomAlignment(std::mt19937& rng, const std::string& letters) {
  // Lengths 0 to 6, so alignments without sites occur; groups 1 and 2 get 1 to 5 members and group
  // 3 gets 0 to 2.
  std::uniform_int_distribution<std::size_t> sites(0, 6), members(1, 5), extra(0, 2),
      letter(0, letters.size() - 1);
  const std::size_t length = sites(rng);
  std::vector<std::size_t> groups(members(rng), 1);
  groups.insert(groups.end(), members(rng), 2);
  groups.insert(groups.end(), extra(rng), 3);
  // Shuffling interleaves the groups' rows, so a statistic must find its rows by group number.
  std::shuffle(groups.begin(), groups.end(), rng);
  std::vector<Row> rows;
  for (std::size_t g : groups) {
    Row row{"", g};
    for (std::size_t i = 0; i < length; ++i) row.letters += letters[letter(rng)];
    rows.push_back(row);
  }
  std::string anc;
  // The ancestral letters come from the same pool, so gap and N ancestral states occur, and the
  // length always equals that of the sequences.
  for (std::size_t i = 0; i < length; ++i) anc += letters[letter(rng)];
  return {population(rows), anc};
}

// A and T each take four of the twelve letters; gap, C, G and N take one each.
const std::string kRandomLetters = "-AAAATTTTCGN";

// ---------------------------------------------------------------------------
// derivedMajoritySites

struct MajorityCase {
  const char* what;
  std::string group1;  // the states of group 1 at the one site
  std::string group2;
  std::string ancestral;
  std::int32_t expected;
};

TEST(DerivedMajoritySites, OneSiteCases) {
  // From these cases: a site is counted when group 1's most frequent state differs from the
  // ancestral state with frequency at least 1/2, and group 2's most frequent state equals it with
  // frequency at least 4/5. Gaps stay in each denominator but never win, and ties go to the
  // smaller state code.
  const MajorityCase cases[] = {
      {"plain derived majority", "TTTT", "AAAAA", "A", 1},
      {"tie goes to the smaller code A, which is ancestral", "AATT", "AAAAA", "A", 0},
      {"tie goes to A, derived against T", "TATA", "TTTTT", "T", 1},
      {"tie of C and T goes to C, derived against T", "TTCC", "TTTTT", "T", 1},
      {"tie of C and T goes to C, ancestral C", "CCTT", "CCCCC", "C", 0},
      {"exactly half passes", "TTGA", "AAAAA", "A", 1},
      {"below half fails", "TGGCA", "AAAAA", "A", 0},
      {"four fifths passes", "TTTT", "AAAAT", "A", 1},
      {"three quarters fails", "TTTT", "AAAT", "A", 0},
      {"gap in the ancestral group's denominator, 4/5", "TTTT", "AAAA-", "A", 1},
      {"gap in the ancestral group's denominator, 3/4", "TTTT", "AAA-", "A", 0},
      {"gap in the derived group's denominator, 2/4", "TT--", "AAAAA", "A", 1},
      {"gap in the derived group's denominator, 1/3", "T--", "AAAAA", "A", 0},
      {"gaps never form the majority", "T---", "AAAAA", "A", 0},
      {"derived group all gaps", "----", "AAAAA", "A", 0},
      {"ancestral group all gaps", "TTTT", "-----", "A", 0},
      {"gap ancestral state is passed over", "TTTT", "AAAAA", "-", 0},
      {"gap ancestral state, gap columns", "TTTT", "-----", "-", 0},
      {"N as the derived majority", "NNNA", "AAAAA", "A", 1},
      {"N as the ancestral majority against N", "AAAA", "NNNNN", "N", 1},
      {"N as the ancestral majority against A", "TTTT", "NNNNN", "A", 0},
      {"ambiguity code as the derived majority", "RRRT", "AAAAA", "A", 1},
      {"groups of one, counted", "T", "A", "A", 1},
      {"groups of one, derived group a gap", "-", "A", "A", 0},
      {"groups of one, same state", "T", "T", "A", 0},
      {"groups of one, derived group ancestral", "A", "A", "A", 0},
      {"groups of different sizes, 2/3 and 8/10", "TTA", "AAAAAAAATT", "A", 1},
      {"groups of different sizes, 2/3 and 7/10", "TTA", "AAAAAAATTT", "A", 0},
      {"both groups share the majority", "TTTT", "TTTTT", "T", 0},
  };
  for (const MajorityCase& c : cases) {
    SCOPED_TRACE(c.what);
    // One site, with group 1's sequences stored after group 2's.
    const Population p = twoGroups({c.group1}, {c.group2});
    const Snapshot before = snapshot(*p);
    EXPECT_EQ(derivedMajoritySites(*p, 1, 2, ancestral(c.ancestral)), c.expected);
    EXPECT_EQ(snapshot(*p), before);
  }
}

TEST(DerivedMajoritySites, CountsOverSitesWithGroupRoles) {
  // Site:        0        1        2        3        4
  // group 1:     TTA      TTT      TTT      AAA      TTT
  // group 2:     AAAAA    AAAAT    AAATT    TTTTT    AAAAA
  // group 3:     AT       TT       AA       AA       AA   (must play no part)
  // ancestral:   A        A        A        T        -
  // counted:     yes      yes      no(0.6)  yes      no (gap)
  std::vector<Row> rows;
  appendColumns(rows, {"AT", "TT", "AA", "AA", "AA"}, 3);
  appendColumns(rows, {"AAAAA", "AAAAT", "AAATT", "TTTTT", "AAAAA"}, 2);
  appendColumns(rows, {"TTA", "TTT", "TTT", "AAA", "TTT"}, 1);
  // Rows 0–1 are group 3, rows 2–6 group 2 and rows 7–9 group 1, so this moves a group 2 row to
  // the front and a group 3 row into group 2's block.
  std::swap(rows[0], rows[5]);  // mix the groups' rows
  const Population p = population(rows);
  const bpp::BasicSequence anc = ancestral("AAAT-");
  const Snapshot before = snapshot(*p);

  // Sites 0 (2/3 T against 5/5 A), 1 (3/3 T against 4/5 A) and 3 (3/3 A against 5/5 T) give 3.
  EXPECT_EQ(derivedMajoritySites(*p, 1, 2, anc), 3);
  // Group 2 never shows a derived majority where group 1 keeps the ancestral one.
  EXPECT_EQ(derivedMajoritySites(*p, 2, 1, anc), 0);
  // One group cannot both leave and keep the ancestral state.
  EXPECT_EQ(derivedMajoritySites(*p, 1, 1, anc), 0);
  EXPECT_EQ(derivedMajoritySites(*p, 2, 2, anc), 0);
  EXPECT_EQ(snapshot(*p), before);
}

TEST(DerivedMajoritySites, ContainerWithoutSites) {
  // Two sequences with no letters, one in each group.
  const Population p = population({{"", 1}, {"", 2}});
  ASSERT_EQ(p->getNumberOfSites(), 0u);
  EXPECT_EQ(derivedMajoritySites(*p, 1, 2, ancestral("")), 0);
  // Both groups are extracted even when there is nothing to count.
  const Thrown t = thrown([&] { derivedMajoritySites(*p, 1, 9, ancestral("")); });
  EXPECT_EQ(t.type, typeName<bpp::GroupNotFoundException>());
  EXPECT_EQ(t.message, groupNotFoundMessage(*p, 9));
}

TEST(DerivedMajoritySites, Errors) {
  // Group 1 is one sequence "TT" and group 2 two sequences "AA", so both sites need a two-letter
  // ancestral sequence.
  const Population p = twoGroups({"T", "T"}, {"AA", "AA"});
  const Snapshot before = snapshot(*p);
  struct ErrorCase {
    const char* what;
    std::uint32_t group1, group2;
    std::string ancestral;
    std::string type, message;
  };
  // Together these fix the order of checks: ancestral length first, then extraction of the first
  // group argument, then the second.
  const ErrorCase cases[] = {
      {"ancestral too short", 1, 2, "A", typeName<bpp::Exception>(), kLengthMessage},
      {"ancestral too long", 1, 2, "AAA", typeName<bpp::Exception>(), kLengthMessage},
      // The length is checked before any group is extracted.
      {"length before a missing group 1", 7, 2, "A", typeName<bpp::Exception>(), kLengthMessage},
      {"length before a missing group 2", 1, 8, "", typeName<bpp::Exception>(), kLengthMessage},
      {"missing group 1", 7, 2, "AA", typeName<bpp::GroupNotFoundException>(), groupNotFoundMessage(*p, 7)},
      {"missing group 2", 1, 8, "AA", typeName<bpp::GroupNotFoundException>(), groupNotFoundMessage(*p, 8)},
      {"group 1 is extracted first", 7, 8, "AA", typeName<bpp::GroupNotFoundException>(),
       groupNotFoundMessage(*p, 7)},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Thrown t = thrown([&] { derivedMajoritySites(*p, c.group1, c.group2, ancestral(c.ancestral)); });
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(t.message, c.message);
    EXPECT_EQ(snapshot(*p), before);
  }
}

// Majority through SymbolListTools' frequencies of Bio++'s extracted groups.
std::int32_t slowDerivedMajoritySites(const bpp::PolymorphismSequenceContainer& c, std::size_t group1,
                                      std::size_t group2, const bpp::Sequence& anc) {
  using Group = std::unique_ptr<bpp::PolymorphismSequenceContainer>;
  const Group g1(bpp::PolymorphismSequenceContainerTools::extractGroup(c, group1));
  const Group g2(bpp::PolymorphismSequenceContainerTools::extractGroup(c, group2));
  // Returns the most frequent state and its frequency. The map visits codes in ascending order and
  // only a strictly larger frequency replaces the best, so ties keep the smaller code. The gap
  // code -1 never wins, yet gaps still count in the denominator, as AAAA- (4/5) and AAA- (3/4)
  // show. An all-gap column leaves {0.0, -1}, which fails both thresholds.
  auto majority = [](const bpp::Site& site) {
    std::map<int, double> frequencies;
    bpp::SymbolListTools::getFrequencies(site, frequencies, false);
    std::pair<double, int> best{0.0, -1};
    for (const auto& f : frequencies)
      if (f.first != -1 && f.second > best.first) best = {f.second, f.first};
    return best;
  };
  std::int32_t count = 0;
  for (std::size_t i = 0; i < g1->getNumberOfSites(); ++i) {
    const int a = anc.getValue(i);
    // A site whose ancestral code is negative, such as a gap, is passed over.
    if (a < 0) continue;
    const auto m1 = majority(g1->getSite(i));
    const auto m2 = majority(g2->getSite(i));
    // For example, TTA against AAAAAAAATT with ancestral A: 2/3 ≥ 0.5 for T and 8/10 ≥ 0.8 for A,
    // so the site is counted.
    if (m1.first >= 0.5 && m1.second != a && m2.first >= 0.8 && m2.second == a) ++count;
  }
  return count;
}

TEST(DerivedMajoritySites, AgreesWithBioppFrequenciesOnRandomAlignments) {
  // A fixed seed makes the rounds, and any failing round number, reproducible.
  std::mt19937 rng(20240611);
  int counted = 0;
  for (int round = 0; round < 400; ++round) {
    const RandomAlignment r = randomAlignment(rng, kRandomLetters);
    const bpp::BasicSequence anc = ancestral(r.ancestralLetters);
    const std::int32_t expected = slowDerivedMajoritySites(*r.container, 1, 2, anc);
    ASSERT_EQ(derivedMajoritySites(*r.container, 1, 2, anc), expected) << "round " << round;
    // Both group orders are checked, since the two roles are not symmetric.
    ASSERT_EQ(derivedMajoritySites(*r.container, 2, 1, anc), slowDerivedMajoritySites(*r.container, 2, 1, anc))
        << "round " << round;
    counted += expected;
  }
  EXPECT_GT(counted, 0);  // the random data must exercise counted sites at all
}

// ---------------------------------------------------------------------------
// unfoldedSpectrum

struct SpectrumCase {
  const char* what;
  std::string site;  // the four sequences' states at the one site
  std::string ancestral;
  Counts expected;
};

TEST(UnfoldedSpectrum, OneSiteCases) {
  // From these cases: at each site the smallest state code present is found (a gap is smaller than
  // any letter). If it is the ancestral state, the bin is the number of other copies; otherwise it
  // is its own copy count. For example, GTTT against A gives G's one copy, bin 1, and AGTT against
  // A gives 4 − 1, bin 3.
  const SpectrumCase cases[] = {
      {"constant ancestral", "AAAA", "A", {1, 0, 0, 0, 0}},
      {"constant derived", "GGGG", "A", {0, 0, 0, 0, 1}},
      {"two states, ancestral smallest", "AATT", "A", {0, 0, 1, 0, 0}},
      {"two states, derived smallest", "AAAT", "T", {0, 0, 0, 1, 0}},
      {"two derived states: only the smaller one's copies", "GTTT", "A", {0, 1, 0, 0, 0}},
      {"three states, ancestral smallest", "AGTT", "A", {0, 0, 0, 1, 0}},
      {"three states, A smallest against G", "AGTT", "G", {0, 1, 0, 0, 0}},
      {"gaps are the smallest code", "A--T", "A", {0, 0, 1, 0, 0}},
      {"one gap", "AA-A", "A", {0, 1, 0, 0, 0}},
      {"all gaps", "----", "A", {0, 0, 0, 0, 1}},
      {"N counts as derived", "AANT", "A", {0, 0, 1, 0, 0}},
      {"N ancestral, constant N", "NNNN", "N", {1, 0, 0, 0, 0}},
      {"N ancestral, copies of A", "AATT", "N", {0, 0, 1, 0, 0}},
      {"gap ancestral: sized, not counted", "AATT", "-", {0, 0, 0, 0, 0}},
  };
  for (const SpectrumCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Population p = oneGroup({c.site});
    const Snapshot before = snapshot(*p);
    EXPECT_EQ(unfoldedSpectrum(*p, ancestral(c.ancestral)), c.expected);
    EXPECT_EQ(snapshot(*p), before);
  }
}

TEST(UnfoldedSpectrum, SitesAddUpAndGroupsPlayNoPart) {
  // Sequences of groups 1, 2 and 3 alike; site 0's ancestral state is a gap,
  // so sizing does not depend on site 0 being counted.
  std::vector<Row> rows;
  appendColumns(rows, {"AATT-", "AAAAA", "TTTTT", "ATTTA", "AATTT"}, 1);
  rows[1].group = 2;
  rows[3].group = 3;
  const Population p = population(rows);
  // With five sequences there are six bins. Site 1 AAAAA/A goes to bin 0, site 2 TTTTT/A to bin 5,
  // site 3 ATTTA/T (two A's) to bin 2, and site 4 AATTT/A to 5 − 2 = 3.
  EXPECT_EQ(unfoldedSpectrum(*p, ancestral("-AATA")), (Counts{1, 0, 1, 1, 0, 1}));
}

TEST(UnfoldedSpectrum, OneSequence) {
  const Population p = population({{"ATG-NAT", 1}});
  // Entry 0: equal to the ancestral state; entry 1: different, a gap included.
  EXPECT_EQ(unfoldedSpectrum(*p, ancestral("AAAAA-T")), (Counts{2, 4}));
}

TEST(UnfoldedSpectrum, ContainersWithoutSitesOrSequences) {
  const Population noSites = population({{"", 1}, {"", 1}, {"", 2}, {"", 2}});
  // With no sites, nothing sets the size, so the result stays empty.
  EXPECT_EQ(unfoldedSpectrum(*noSites, ancestral("")), Counts{});

  // Three sites that hold no values: one bin, nothing counted.
  const bpp::Site empty(dna());
  // An empty site passed three times; the container holds three sites of zero sequences.
  const bpp::VectorSiteContainer noSequences(std::vector<const bpp::Site*>{&empty, &empty, &empty}, dna(), false);
  ASSERT_EQ(noSequences.getNumberOfSites(), 3u);
  ASSERT_EQ(noSequences.getNumberOfSequences(), 0u);
  EXPECT_EQ(unfoldedSpectrum(noSequences, ancestral("AT-")), Counts{0});
}

TEST(UnfoldedSpectrum, Errors) {
  const Population p = oneGroup({"AATT", "AATT", "AATT", "AATT", "AATT", "AATT", "AATT", "AATT", "AATT", "AATT"});
  const Snapshot before = snapshot(*p);
  // Lengths 9, 11 and 0 against the ten sites.
  for (const char* anc : {"AAAAAAAAA", "AAAAAAAAAAA", ""}) {
    SCOPED_TRACE(anc);
    const Thrown t = thrown([&] { unfoldedSpectrum(*p, ancestral(anc)); });
    EXPECT_EQ(t.type, typeName<bpp::Exception>());
    EXPECT_EQ(t.message, kLengthMessage);
    EXPECT_EQ(snapshot(*p), before);
  }
}

// The smallest code's count from SymbolListTools::getCounts on Bio++'s sites.
Counts slowUnfoldedSpectrum(const bpp::SiteContainer& c, const bpp::Sequence& anc) {
  Counts result;
  for (std::size_t i = 0; i < c.getNumberOfSites(); ++i) {
    const bpp::Site site(c.getSite(i));
    const std::size_t n = site.size();
    // Sizing happens at site 0 before the gap check, so a gap ancestral state there still gives n
    // + 1 bins.
    if (i == 0) result.assign(n + 1, 0);
    if (anc.getValue(i) < 0) continue;
    std::map<int, std::size_t> counts;
    bpp::SymbolListTools::getCounts(site, counts);
    // Only a site with no values has no counts; it is sized but not counted.
    if (counts.empty()) continue;
    const auto smallest = *counts.begin();
    // Example: AATT against A gives smallest A with 2 copies, equal to the ancestral state, so bin
    // 4 − 2 = 2.
    ++result.at(smallest.first == anc.getValue(i) ? n - smallest.second : smallest.second);
  }
  return result;
}

TEST(UnfoldedSpectrum, AgreesWithBioppCountsOnRandomAlignments) {
  std::mt19937 rng(977);
  for (int round = 0; round < 400; ++round) {
    const RandomAlignment r = randomAlignment(rng, kRandomLetters);
    const bpp::BasicSequence anc = ancestral(r.ancestralLetters);
    const Counts spectrum = unfoldedSpectrum(*r.container, anc);
    ASSERT_EQ(spectrum, slowUnfoldedSpectrum(*r.container, anc)) << "round " << round;

    std::int32_t sum = 0, ancestralSites = 0;
    for (std::int32_t entry : spectrum) sum += entry;
    // Groups 1 and 2 are never empty, so each non-gap ancestral site falls in exactly one bin.
    for (char c : r.ancestralLetters) ancestralSites += c != '-';
    ASSERT_EQ(sum, ancestralSites) << "round " << round;
    if (!r.ancestralLetters.empty()) {
      // The size is only fixed when there is at least one site.
      ASSERT_EQ(spectrum.size(), r.container->getNumberOfSequences() + 1);
    }
  }
}

// ---------------------------------------------------------------------------
// sitePatternCounts

// Position of the one nonzero count for a one-site container.
struct PatternCase {
  const char* what;
  std::string group1;
  std::string group2;
  // Classes: 0 constant A, 1 polymorphic, 2 constant non-A.
  std::size_t position;  // 3 * class of group 1 + class of group 2
};

TEST(SitePatternCounts, OneSiteCases) {
  // Gaps are passed over before classing: A- is constant A (0) and N- constant non-A (2), so
  // position 3 × 0 + 2 = 2.
  const PatternCase cases[] = {
      {"constant A, constant A", "AAA", "AA", 0},
      {"constant A, polymorphic", "AAA", "AT", 1},
      {"constant A, constant T", "AAA", "TT", 2},
      {"polymorphic, constant A", "ATA", "AA", 3},
      {"polymorphic, polymorphic", "AT", "TA", 4},
      {"polymorphic, constant G", "AT", "GG", 5},
      {"constant T, constant A", "TT", "AAA", 6},
      {"constant T, polymorphic", "TT", "AT", 7},
      {"constant T, constant G: non-A states need not match", "TTT", "GG", 8},
      {"A with a gap is constant A; N with a gap constant non-A", "A-", "N-", 2},
      {"A with N is polymorphic", "AN", "A", 3},
      {"N alone is constant non-A", "N", "NN-", 8},
      {"gaps passed over in both groups", "-A-", "T-G", 1},
      {"non-A with a gap, A among gaps", "GG-", "-A", 6},
      {"ambiguity code is a state", "RR", "RA", 7},
      {"two derived states are polymorphic", "TG", "CC", 5},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Population p = twoGroups({c.group1}, {c.group2});
    const Snapshot before = snapshot(*p);
    Counts expected(9, 0);
    expected[c.position] = 1;
    EXPECT_EQ(sitePatternCounts(*p, 1, 2), expected);
    EXPECT_EQ(snapshot(*p), before);
  }
}

TEST(SitePatternCounts, RepeatedAndOtherGroups) {
  // Site:     0    1    2    3    4    5    6    7
  // group 1:  AAA  AAA  AAT  TTT  ATA  TTT  AAA  TTT
  // group 2:  AA   AT   AA   AA   TT   AT   TT   TT
  // position: 0    1    3    6    5    7    2    8
  // group 3 (all T) must play no part.
  std::vector<Row> rows;
  appendColumns(rows, {"AAA", "AAA", "AAT", "TTT", "ATA", "TTT", "AAA", "TTT"}, 1);
  appendColumns(rows, {"AA", "AT", "AA", "AA", "TT", "AT", "TT", "TT"}, 2);
  rows.push_back({"TTTTTTTT", 3});
  // Group 1 holds rows 0–2 and group 2 rows 3–4, so this exchanges a group 1 row with a group 2
  // row.
  std::swap(rows[1], rows[4]);
  const Population p = population(rows);
  const Snapshot before = snapshot(*p);

  // Each of the eight sites lands on a different position, so only 4 is left empty.
  EXPECT_EQ(sitePatternCounts(*p, 1, 2), (Counts{1, 1, 1, 1, 0, 1, 1, 1, 1}));
  // One group against itself: only the diagonal 0, 4, 8.
  EXPECT_EQ(sitePatternCounts(*p, 1, 1), (Counts{3, 0, 0, 0, 2, 0, 0, 0, 3}));
  EXPECT_EQ(sitePatternCounts(*p, 2, 2), (Counts{3, 0, 0, 0, 2, 0, 0, 0, 3}));
  // Group 3 is constant T at every site, so only positions 6–8 fill, following group 1's classes:
  // A at sites 0, 1 and 6, polymorphic at 2 and 4, T at 3, 5 and 7.
  EXPECT_EQ(sitePatternCounts(*p, 3, 1), (Counts{0, 0, 0, 0, 0, 0, 3, 2, 3}));
  EXPECT_EQ(snapshot(*p), before);
}

TEST(SitePatternCounts, SwappingGroupsMirrorsTheCounts) {
  // Positions 1, 2, 5 and the diagonal 0, 4, 8 once each; swapped, the
  // off-diagonal ones move to 3, 6, 7 and the diagonal stays.
  const Population p = twoGroups({"AA", "AA", "AT", "TT", "AT", "AA"}, {"AT", "TT", "TT", "TT", "TA", "AA"});
  EXPECT_EQ(sitePatternCounts(*p, 1, 2), (Counts{1, 1, 1, 0, 1, 1, 0, 0, 1}));
  EXPECT_EQ(sitePatternCounts(*p, 2, 1), (Counts{1, 0, 0, 1, 1, 0, 1, 1, 1}));
}

TEST(SitePatternCounts, WholeContainers) {
  struct WholeCase {
    const char* what;
    std::vector<std::string> group1, group2;
    Counts expected;
  };
  const WholeCase cases[] = {
      {"every sequence all A", {"AAA", "AAA", "AAA", "AAA"}, {"AA", "AA", "AA", "AA"}, {4, 0, 0, 0, 0, 0, 0, 0, 0}},
      // One haplotype per group: every site constant in both.
      {"one sequence per group", {"A", "A", "T", "T", "A"}, {"A", "T", "A", "T", "T"}, {1, 0, 2, 0, 0, 0, 1, 0, 1}},
      // Every column holds both A and T over the two groups.
      {"every column polymorphic overall", {"AT", "AA", "TT", "AA"}, {"AT", "TT", "AA", "AT"}, {0, 1, 1, 0, 1, 0, 1, 0, 0}},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Population p = twoGroups(c.group1, c.group2);
    EXPECT_EQ(sitePatternCounts(*p, 1, 2), c.expected);
  }
}

TEST(SitePatternCounts, ContainerWithoutSites) {
  const Population p = population({{"", 2}, {"", 1}});
  // With no sites, all nine counts are zero.
  EXPECT_EQ(sitePatternCounts(*p, 1, 2), Counts(9, 0));
  const Thrown t = thrown([&] { sitePatternCounts(*p, 1, 5); });
  EXPECT_EQ(t.type, typeName<bpp::GroupNotFoundException>());
  EXPECT_EQ(t.message, groupNotFoundMessage(*p, 5));
}

TEST(SitePatternCounts, Errors) {
  struct ErrorCase {
    const char* what;
    std::vector<std::string> group1, group2;
    std::uint32_t first, second;
    std::string type;
    // When true, the expected message is kAllGapsMessage.
    bool allGaps;  // else the missing group's number is that of `missing`
    std::uint32_t missing;
  };
  const ErrorCase cases[] = {
      {"one-sequence group with a gap", {"A", "-", "T"}, {"AA", "AT", "TT"}, 1, 2,
       typeName<bpp::EmptySiteException>(), true, 0},
      {"column of gaps in group 2 only", {"AT", "AA"}, {"AA", "--"}, 1, 2, typeName<bpp::EmptySiteException>(),
       true, 0},
      {"column of gaps in the second group argument", {"AT", "--"}, {"AA", "AT"}, 2, 1,
       typeName<bpp::EmptySiteException>(), true, 0},
      {"missing group 1", {"AT"}, {"AA"}, 4, 2, typeName<bpp::GroupNotFoundException>(), false, 4},
      {"missing group 2", {"AT"}, {"AA"}, 1, 6, typeName<bpp::GroupNotFoundException>(), false, 6},
      {"group 1 is extracted first", {"AT"}, {"AA"}, 4, 6, typeName<bpp::GroupNotFoundException>(), false, 4},
      // Extraction comes before any site is classed.
      {"missing group before a column of gaps", {"--"}, {"AA"}, 1, 6, typeName<bpp::GroupNotFoundException>(),
       false, 6},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Population p = twoGroups(c.group1, c.group2);
    const Snapshot before = snapshot(*p);
    const Thrown t = thrown([&] { sitePatternCounts(*p, c.first, c.second); });
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(t.message, c.allGaps ? std::string(kAllGapsMessage) : groupNotFoundMessage(*p, c.missing));
    EXPECT_EQ(snapshot(*p), before);
  }
}

// Classes through SiteTools::isConstant and getCounts on Bio++'s extracted groups.
Counts slowSitePatternCounts(const bpp::PolymorphismSequenceContainer& c, std::size_t group1, std::size_t group2) {
  using Group = std::unique_ptr<bpp::PolymorphismSequenceContainer>;
  const Group g1(bpp::PolymorphismSequenceContainerTools::extractGroup(c, group1));
  const Group g2(bpp::PolymorphismSequenceContainerTools::extractGroup(c, group2));
  // An all-gap column makes isConstant throw EmptySiteException, which leaves the lambda just as
  // the statistic's does. Otherwise a constant column is class 0 when A occurs and 2 when it does
  // not.
  auto rank = [](const bpp::Site& site) {
    const int stateA = site.getAlphabet()->charToInt("A");
    std::map<int, std::size_t> counts;
    bpp::SymbolListTools::getCounts(site, counts);
    if (!bpp::SiteTools::isConstant(site, false, true)) return 1;
    return counts.count(stateA) != 0 ? 0 : 2;
  };
  Counts result(9, 0);
  for (std::size_t i = 0; i < g1->getNumberOfSites(); ++i) {
    const int r1 = rank(g1->getSite(i));
    const int r2 = rank(g2->getSite(i));
    // Same layout as the statistic: group 1's class picks the row of three, and group 2's class
    // the column.
    ++result[3 * r1 + r2];
  }
  return result;
}

TEST(SitePatternCounts, AgreesWithBioppSiteToolsOnRandomAlignments) {
  std::mt19937 rng(31337);
  int throws = 0;
  for (int round = 0; round < 400; ++round) {
    const RandomAlignment r = randomAlignment(rng, kRandomLetters);
    for (const auto& groups : {std::make_pair(1u, 2u), std::make_pair(2u, 1u)}) {
      Counts expected;
      // Each side's exception is captured, so type and message are compared first; when both
      // throw, both results stay empty and still compare equal.
      const Thrown slow = thrown([&] { expected = slowSitePatternCounts(*r.container, groups.first, groups.second); });
      Counts actual;
      const Thrown fast = thrown([&] { actual = sitePatternCounts(*r.container, groups.first, groups.second); });
      ASSERT_EQ(fast.type, slow.type) << "round " << round;
      ASSERT_EQ(fast.message, slow.message) << "round " << round;
      ASSERT_EQ(actual, expected) << "round " << round;
      if (!slow.type.empty()) ++throws;
    }
  }
  // Both roads must be exercised: columns of gaps and plain columns.
  EXPECT_GT(throws, 0);
  // There are 800 calls in all (400 rounds × 2 orders), so this requires that some call returned
  // normally.
  EXPECT_LT(throws, 800);
}

}  // namespace
}  // namespace polytab
