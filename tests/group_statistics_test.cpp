// The kernels over SiteMatrix, checked against the definitions, against an
// independent brute force, and against the Bio++ functions that compute the
// same quantity.
#include "group_statistics.h"

#include "alphabet_codes.h"

#include <Bpp/PopGen/PolymorphismSequenceContainer.h>
#include <Bpp/PopGen/SequenceStatistics.h>
#include <Bpp/Seq/Alphabet/BinaryAlphabet.h>
#include <Bpp/Seq/Alphabet/DNA.h>
#include <Bpp/Seq/Alphabet/DefaultAlphabet.h>
#include <Bpp/Seq/Alphabet/LexicalAlphabet.h>
#include <Bpp/Seq/Alphabet/ProteicAlphabet.h>
#include <Bpp/Seq/Alphabet/RNA.h>
#include <Bpp/Seq/Container/SiteContainerTools.h>
#include <Bpp/Seq/Site.h>
#include <Bpp/Seq/SiteTools.h>
#include <gtest/gtest.h>

#include "test_support.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace polytab {
namespace {

const bpp::DNA& dna() {
  static const bpp::DNA alphabet;
  return alphabet;
}

int codeOf(char letter) { return dna().charToInt(std::string(1, letter)); }

// Sequences given by their letters, "-" the gap.
SiteMatrix matrixOf(const std::vector<std::string>& sequences) {
  SiteMatrix m;
  m.sequences = sequences.size();
  m.sites = sequences.empty() ? 0 : sequences[0].size();
  m.codes.resize(m.sequences * m.sites);
  for (std::size_t s = 0; s < m.sequences; ++s)
    for (std::size_t i = 0; i < m.sites; ++i) m.codes[i * m.sequences + s] = codeOf(sequences[s][i]);
  return m;
}

// What a container loses when its every sequence is deleted: sites without elements.
SiteMatrix sitesWithoutSequences(std::size_t sites) {
  SiteMatrix m;
  m.sites = sites;
  return m;
}

std::vector<int> codesOf(const std::string& letters) {
  std::vector<int> codes;
  for (char c : letters) codes.push_back(codeOf(c));
  return codes;
}

std::unique_ptr<bpp::PolymorphismSequenceContainer> containerOf(const std::vector<std::string>& sequences) {
  auto psc = std::make_unique<bpp::PolymorphismSequenceContainer>(&dna());
  for (std::size_t s = 0; s < sequences.size(); ++s)
    psc->addSequence(bpp::BasicSequence("s" + std::to_string(s), sequences[s], &dna()), true);
  return psc;
}

using polytab_test::messageOf;
using polytab_test::outcome;
using polytab_test::randomSequences;

// The report's number format: the stream default, six significant digits.
std::string sixDigits(double x) {
  std::ostringstream out;
  out << x;
  return out.str();
}

const std::string kAllLetters = "-ACGTMRWSYKVHDBN";

// ---------------------------------------------------------------- alphabets

// What the statistics rely on in Bio++'s alphabets: getSize() is the number
// of resolved states, which are the codes 0 to K-1; the gap is -1 and is not
// unresolved; and isUnresolved names the ambiguity and unknown codes. Some
// codes are neither resolved nor unresolved: pair distances compare them,
// the counts pass them over. Whether an alphabet takes the two-bit road
// follows from its codes, whatever its name.
TEST(AlphabetCodesTest, BioppAlphabets) {
  const bpp::RNA rna;
  const bpp::ProteicAlphabet protein;
  const bpp::BinaryAlphabet binary;
  const bpp::DefaultAlphabet text;
  const bpp::LexicalAlphabet words({"ab", "cd"});
  using Letters = std::vector<std::string>;
  struct Case {
    const bpp::Alphabet* alphabet;
    Letters resolved;    // codes 0, 1, ... in this order
    Letters unresolved;
    Letters neither;     // besides the gap
    bool twoBitStates;
  };
  const Letters ambiguities = {"M", "R", "W", "S", "Y", "K", "V", "H", "D", "B", "N"};
  const std::vector<Case> cases = {
      {&dna(), {"A", "C", "G", "T"}, ambiguities, {}, true},
      {&rna, {"A", "C", "G", "U"}, ambiguities, {}, true},
      {&protein,
       {"A", "R", "N", "D", "C", "Q", "E", "G", "H", "I", "L", "K", "M", "F", "P", "S", "T", "W", "Y", "V"},
       {"B", "Z", "X"},
       {"*"},  // the stop, code -2
       false},
      {&binary, {"0", "1"}, {"?"}, {}, true},
      {&text,
       {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
        "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"},
       {"?"},
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "."},
       false},
      {&words, {"ab", "cd"}, {"??"}, {}, true},
  };
  for (const auto& c : cases) {
    const bpp::Alphabet& a = *c.alphabet;
    SCOPED_TRACE(a.getAlphabetType());
    EXPECT_EQ(a.getSize(), c.resolved.size());
    EXPECT_EQ(a.getGapCharacterCode(), -1);
    EXPECT_TRUE(a.isGap(-1));
    EXPECT_FALSE(a.isUnresolved(-1));
    std::set<int> listed = {-1};
    for (std::size_t k = 0; k < c.resolved.size(); ++k) {
      EXPECT_EQ(a.charToInt(c.resolved[k]), static_cast<int>(k)) << c.resolved[k];
      EXPECT_FALSE(a.isUnresolved(static_cast<int>(k))) << c.resolved[k];
      listed.insert(static_cast<int>(k));
    }
    for (const auto& letter : c.unresolved) {
      EXPECT_TRUE(a.isUnresolved(a.charToInt(letter))) << letter;
      listed.insert(a.charToInt(letter));
    }
    for (const auto& letter : c.neither) {
      const int code = a.charToInt(letter);
      EXPECT_FALSE(a.isGap(code) || a.isUnresolved(code)) << letter;
      EXPECT_TRUE(code < 0 || code >= static_cast<int>(a.getSize())) << letter;
      listed.insert(code);
    }
    const std::vector<int>& supported = a.getSupportedInts();
    EXPECT_EQ(std::set<int>(supported.begin(), supported.end()), listed) << "every code is listed";

    const AlphabetCodes codes = alphabetCodes(a);
    EXPECT_EQ(codes.resolvedStates, static_cast<int>(a.getSize()));
    EXPECT_EQ(codes.twoBitStates, c.twoBitStates);
    for (int code : supported) {
      EXPECT_EQ(codes.isResolved(code), code >= 0 && code < static_cast<int>(a.getSize())) << code;
      EXPECT_EQ(codes.isComparable(code), !a.isGap(code) && !a.isUnresolved(code)) << code;
    }
  }
}

// ---------------------------------------------------------------- constancy

TEST(IsConstantSiteTest, MatchesSiteToolsOnRandomSites) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<std::size_t> sizes(0, 6);
  for (int trial = 0; trial < 3000; ++trial) {
    const std::vector<std::string> column = randomSequences(rng, sizes(rng), 1, kAllLetters);
    std::vector<int> codes;
    bpp::Site site(&dna(), 7);
    for (const auto& s : column) {
      codes.push_back(codeOf(s[0]));
      site.addElement(codes.back());
    }
    for (bool setAsideN : {false, true}) {
      EXPECT_EQ(outcome([&] { return isConstantSite(codes.data(), codes.size(), setAsideN, 7); }),
                outcome([&] { return bpp::SiteTools::isConstant(site, setAsideN, true); }))
          << "site of " << codes.size() << " elements, N set aside: " << setAsideN;
    }
  }
}

TEST(IsConstantSiteTest, Errors) {
  struct Case {
    std::string site;  // the column's letters
    bool setAsideN;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"--", false, "SiteTools::isConstant: Site is only made of gaps."},
      {"-N-N", true, "SiteTools::isConstant: Site is only made of gaps or generic characters."},
      {"", false, "SiteTools::isConstant: Incorrect specified site, size must be > 0(5)"},
      {"", true, "SiteTools::isConstant: Incorrect specified site, size must be > 0(5)"},
  };
  for (const auto& c : cases) {
    const std::vector<int> codes = codesOf(c.site);
    EXPECT_EQ(messageOf([&] { isConstantSite(codes.data(), codes.size(), c.setAsideN, 5); }), c.message)
        << "'" << c.site << "'";
  }
  // N is a state of its own unless set aside.
  const std::vector<int> gapsAndN = codesOf("-N-N");
  EXPECT_TRUE(isConstantSite(gapsAndN.data(), gapsAndN.size(), false, 1));
}

// ------------------------------------------------------------------ theta-H

TEST(ThetaHOfTest, Definition) {
  struct Case {
    std::vector<std::string> group;
    std::string ancestral;
    double expected;  // the terms in the defined order
  };
  const std::vector<Case> cases = {
      // 2/12 + 32/12 + 2/12 lands one ulp below 3.
      {{"ATA", "ATT", "TTA", "ATA"}, "AAA", std::nextafter(3.0, 0.0)},
      // Constant sites: A adds nothing, every all-T site 2n/(n-1).
      {{"ATAT", "ATAT", "ATAT", "ATAT"}, "AAAA", 32.0 / 12.0 + 32.0 / 12.0},
      {{"ATTA"}, "AAAA", 0.0},
      {{"A", "T"}, "A", 1.0},
      {{"", ""}, "", 0.0},
      // Gap and N are no states: n = 2.
      {{"A", "-", "T", "N"}, "A", 1.0},
      // The ancestral state need not occur.
      {{"C", "T", "T"}, "A", 2.0 / 6.0 + 8.0 / 6.0},
      {{"AT", "TT"}, "-A", 4.0},
      // Under an ancestral N every resolved state is derived.
      {{"A", "A", "T"}, "N", 8.0 / 6.0 + 2.0 / 6.0},
      {{"A", "A", "A"}, "N", 3.0},
      // Constant, but the first sequence does not show the ancestral state.
      {{"-", "A", "A"}, "A", 0.0},
      // Ambiguity codes are no resolved states.
      {{"R", "R", "T"}, "A", 0.0},
  };
  for (const auto& c : cases) {
    const std::vector<int> ancestral = codesOf(c.ancestral);
    EXPECT_EQ(thetaHOf(matrixOf(c.group), ancestral.data()), c.expected) << c.group[0] << " vs " << c.ancestral;
  }
}

TEST(ThetaHOfTest, SiteOfGapsOnlyThrowsWhateverTheAncestralState) {
  for (const std::string ancestral : {"AA", "A-"}) {
    const std::vector<int> codes = codesOf(ancestral);
    EXPECT_EQ(messageOf([&] { thetaHOf(matrixOf({"A-", "T-"}), codes.data()); }),
              "SiteTools::isConstant: Site is only made of gaps.");
  }
}

TEST(ThetaHOfTest, MatchesFayWu2000OnRandomData) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 400; ++trial) {
    const std::string letters = trial % 2 == 0 ? "AT" : kAllLetters;
    const auto sequences = randomSequences(rng, 1 + trial % 9, 1 + trial % 13, letters);
    const std::string ancestral = randomSequences(rng, 1, sequences[0].size(), trial % 3 ? "AT" : kAllLetters)[0];
    const auto psc = containerOf(sequences);
    const bpp::BasicSequence ancestralSequence("ancestral", ancestral, &dna());
    const std::vector<int> codes = codesOf(ancestral);
    EXPECT_EQ(outcome([&] { return thetaHOf(matrixOf(sequences), codes.data()); }),
              outcome([&] { return bpp::SequenceStatistics::fayWu2000(*psc, ancestralSequence); }));
  }
}

// --------------------------------------------------------- diversity (pi)

TEST(DiversityOfTest, Definition) {
  struct Case {
    std::vector<std::string> sequences;
    bool completeSitesOnly;
    double expected;  // exact fraction; see below
  };
  const std::vector<Case> cases = {
      // Pooled AT, TT | A-, AA: the gap site counts with n = 3 ...
      {{"AT", "TT", "A-", "AA"}, false, 7.0 / 6.0},
      // ... or not at all.
      {{"AT", "TT", "A-", "AA"}, true, 1.0 / 2.0},
      // Four resolved states: 1 - 0 = 1.
      {{"A", "C", "G", "T"}, false, 1.0},
      // N and ambiguity codes do not count; under the gap flag their sites
      // are not visited.
      {{"AA", "TT", "AN"}, false, 2.0 / 3.0 + 1.0},
      {{"AA", "TT", "AN"}, true, 2.0 / 3.0},
      {{"AA", "TT", "RA"}, true, 2.0 / 3.0},
      // Fewer than two resolved states: nothing.
      {{"A", "N", "-"}, false, 0.0},
      {{"ATTA"}, false, 0.0},
      {{"", ""}, false, 0.0},
      // A site of gaps only is skipped, not tested, under the gap flag.
      {{"-A", "-T"}, true, 1.0},
  };
  for (const auto& c : cases) {
    // The fractions are single divisions, the diversity a sum of per-site
    // terms: they may part in the last bits, hence the 4-ulp comparison.
    // The exact bits are checked against Bio++ below.
    EXPECT_DOUBLE_EQ(diversityOf(matrixOf(c.sequences), c.completeSitesOnly), c.expected)
        << c.sequences[0] << ", complete only: " << c.completeSitesOnly;
  }
}

TEST(DiversityOfTest, Errors) {
  EXPECT_EQ(messageOf([] { diversityOf(matrixOf({"A-", "T-"}), false); }),
            "SiteTools::isConstant: Site is only made of gaps.");
  // A site without elements is complete, so both flags test it.
  for (bool complete : {false, true})
    EXPECT_EQ(messageOf([&] { diversityOf(sitesWithoutSequences(3), complete); }),
              "SiteTools::isConstant: Incorrect specified site, size must be > 0(1)");
  EXPECT_EQ(diversityOf(sitesWithoutSequences(0), false), 0.0);
}

// tajima83 with ignoreUnknown false runs the same constant-site test as the
// diversity and sums the same terms in the same order: bit for bit equal,
// exceptions included, on every code.
TEST(DiversityOfTest, MatchesTajima83OnRandomData) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 400; ++trial) {
    const auto sequences = randomSequences(rng, 1 + trial % 11, 1 + trial % 17, trial % 2 ? "AT" : kAllLetters);
    const auto psc = containerOf(sequences);
    for (bool complete : {false, true})
      EXPECT_EQ(outcome([&] { return diversityOf(matrixOf(sequences), complete); }),
                outcome([&] { return bpp::SequenceStatistics::tajima83(*psc, complete, false); }));
  }
}

// Bio++'s default (unknown states set aside in the constant-site test)
// rejects a site of N where the diversity counts it as constant.
TEST(DiversityOfTest, DiffersFromTajima83DefaultOnSitesOfN) {
  const std::vector<std::string> sequences = {"AN", "TN"};
  EXPECT_EQ(diversityOf(matrixOf(sequences), false), 1.0);
  EXPECT_EQ(messageOf([&] { bpp::SequenceStatistics::tajima83(*containerOf(sequences), false); }),
            "SiteTools::isConstant: Site is only made of gaps or generic characters.");
}

// Over A/T haplotypes pi is the mean number of differences over all pairs of
// distinct sequences.
TEST(DiversityOfTest, MatchesBruteForceOnRandomHaplotypes) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 200; ++trial) {
    const auto sequences = randomSequences(rng, 2 + trial % 10, 1 + trial % 30, "AT");
    std::uint64_t differences = 0;
    std::uint64_t pairs = 0;
    for (std::size_t a = 0; a < sequences.size(); ++a)
      for (std::size_t b = a + 1; b < sequences.size(); ++b, ++pairs)
        for (std::size_t i = 0; i < sequences[a].size(); ++i) differences += sequences[a][i] != sequences[b][i];
    // One division against a sum of per-site terms: equal up to rounding.
    const double bruteForce = static_cast<double>(differences) / static_cast<double>(pairs);
    EXPECT_NEAR(diversityOf(matrixOf(sequences), false), bruteForce, 1e-12 * (1.0 + bruteForce));
  }
}

// ------------------------------------------------------ mean differences

TEST(MeanDifferencesOfTest, Definition) {
  struct Case {
    std::vector<std::string> group1;
    std::vector<std::string> group2;
    double expected;
  };
  const std::vector<Case> cases = {
      {{"AATT"}, {"ATTT"}, 1.0},
      {{"AATT", "AAAA"}, {"TTTT"}, 3.0},
      {{"ATAT", "ATAT"}, {"ATAT"}, 0.0},
      // N is skipped, but the multiplier stays the number of sites.
      {{"ANTT"}, {"AATA"}, 1.3333333333333335},
      // 1 minus the identical share, not the differing share (3/10).
      {{"AAAAAAAAAA"}, {"AAAAAAATTT"}, 10.0 * (1.0 - 7.0 / 10.0)},
      // No compared position: distance 1.
      {{"-NA"}, {"A-R"}, 3.0},
      {{"", ""}, {""}, 0.0},
      // A group with itself, each sequence also with itself.
      {{"AT", "TA"}, {"AT", "TA"}, 1.0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(meanDifferencesOf(matrixOf(c.group1), matrixOf(c.group2)), c.expected) << c.group1[0];
}

// computeSimilarity(a, b, true, "no gap", true) is the pair distance to the
// last bit, unresolved codes and gaps included; summed in pair order it
// gives the mean difference exactly.
TEST(MeanDifferencesOfTest, MatchesComputeSimilarityOnRandomData) {
  std::mt19937 rng(13);
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t length = trial % 15;
    const std::string letters = trial % 2 ? "AT" : kAllLetters;
    const auto group1 = randomSequences(rng, 1 + trial % 5, length, letters);
    const auto group2 = randomSequences(rng, 1 + trial % 4, length, letters);
    double sum = 0.0;
    for (const auto& a : group1)
      for (const auto& b : group2)
        sum += bpp::SiteContainerTools::computeSimilarity(bpp::BasicSequence("a", a, &dna()),
                                                          bpp::BasicSequence("b", b, &dna()), true,
                                                          bpp::SiteContainerTools::SIMILARITY_NOGAP, true);
    const double expected = static_cast<double>(length) * (sum / static_cast<double>(group1.size() * group2.size()));
    EXPECT_EQ(meanDifferencesOf(matrixOf(group1), matrixOf(group2)), expected);
  }
}

// The site-by-site road of alphabets beyond two bits, taken on DNA, gives
// the bit planes' distances to the last bit.
TEST(MeanDifferencesOfTest, SiteBySiteMatchesBitPlanes) {
  AlphabetCodes siteBySite = dnaCodes();
  siteBySite.twoBitStates = false;
  std::mt19937 rng(31);
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t length = trial % 70;  // across a word boundary
    const SiteMatrix group1 = matrixOf(randomSequences(rng, 1 + trial % 5, length, kAllLetters));
    const SiteMatrix group2 = matrixOf(randomSequences(rng, 1 + trial % 4, length, kAllLetters));
    EXPECT_EQ(meanDifferencesOf(group1, group2, siteBySite), meanDifferencesOf(group1, group2));
  }
}

TEST(MeanDifferencesOfTest, MatchesBruteForceOnRandomHaplotypes) {
  std::mt19937 rng(17);
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t length = 1 + trial % 25;
    const auto group1 = randomSequences(rng, 1 + trial % 6, length, "AT");
    const auto group2 = randomSequences(rng, 1 + trial % 7, length, "AT");
    std::uint64_t differences = 0;
    for (const auto& a : group1)
      for (const auto& b : group2)
        for (std::size_t i = 0; i < length; ++i) differences += a[i] != b[i];
    // Whole counts divided once against a sum of per-pair shares: equal up
    // to rounding.
    const double bruteForce = static_cast<double>(differences) / static_cast<double>(group1.size() * group2.size());
    EXPECT_NEAR(meanDifferencesOf(matrixOf(group1), matrixOf(group2)), bruteForce, 1e-12 * (1.0 + bruteForce));
  }
}

// ---------------------------------------------------------- Fst arithmetic

TEST(FstOfTest, DefinitionAndZeroDenominator) {
  EXPECT_EQ(fstOf(7.0 / 3.0, 2.0, 43.0 / 14.0), 1.0 - ((7.0 / 3.0 + 2.0) / 2.0) / (43.0 / 14.0));
  EXPECT_EQ(fstOf(2.0, 2.0, 4.0 / 3.0), -0.5);
  const double zero = diversityOf(matrixOf({"AT", "AT"}), false);  // a run-time 0
  const double undefined = fstOf(zero, zero, zero);
  EXPECT_TRUE(std::isnan(undefined));
  EXPECT_EQ(sixDigits(undefined), "-nan");
}

// ------------------------------------------------------ segregating sites

TEST(SegregatingSitesOfTest, Definition) {
  struct Case {
    std::vector<std::string> sequences;
    std::uint64_t expected;
  };
  const std::vector<Case> cases = {
      {{"ATA", "ATT", "TTA"}, 2},
      // Gaps and N are set aside ...
      {{"AN", "A-", "AA"}, 0},
      {{"N", "A", "T"}, 1},
      // ... ambiguity codes are not.
      {{"R", "A"}, 1},
      {{"R", "R", "-"}, 0},
      {{"TTTT"}, 0},
      {{"", ""}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(segregatingSitesOf(matrixOf(c.sequences)), c.expected) << c.sequences[0];
}

TEST(SegregatingSitesOfTest, Errors) {
  EXPECT_EQ(messageOf([] { segregatingSitesOf(matrixOf({"AN", "T-"})); }),
            "SiteTools::isConstant: Site is only made of gaps or generic characters.");
  EXPECT_EQ(messageOf([] { segregatingSitesOf(sitesWithoutSequences(2)); }),
            "SiteTools::isConstant: Incorrect specified site, size must be > 0(1)");
}

TEST(SegregatingSitesOfTest, MatchesNumberOfPolymorphicSitesOnRandomData) {
  std::mt19937 rng(19);
  for (int trial = 0; trial < 400; ++trial) {
    const auto sequences = randomSequences(rng, 1 + trial % 8, 1 + trial % 12, kAllLetters);
    const auto psc = containerOf(sequences);
    EXPECT_EQ(outcome([&] { return static_cast<double>(segregatingSitesOf(matrixOf(sequences))); }),
              outcome([&] { return bpp::SequenceStatistics::numberOfPolymorphicSites(*psc, false, true); }));
  }
}

// Bio++'s default visits complete sites only; S visits every site.
TEST(SegregatingSitesOfTest, DiffersFromNumberOfPolymorphicSitesDefault) {
  const std::vector<std::string> sequences = {"A", "T", "-"};
  EXPECT_EQ(segregatingSitesOf(matrixOf(sequences)), 1u);
  EXPECT_EQ(bpp::SequenceStatistics::numberOfPolymorphicSites(*containerOf(sequences)), 0u);
}

// ----------------------------------------------------- Watterson, Tajima

TEST(TajimaConstantsTest, MatchBioppUsefulValues) {
  for (std::size_t n = 2; n <= 120; ++n) {
    std::ostringstream printed;
    printed.precision(17);  // enough digits for every double to read back exactly
    bpp::SequenceStatistics::testUsefulValues(printed, n);
    std::istringstream in(printed.str());
    double count, a1, a2, a1n, b1, b2, c1, c2, cn, dn, e1, e2;
    in >> count >> a1 >> a2 >> a1n >> b1 >> b2 >> c1 >> c2 >> cn >> dn >> e1 >> e2;
    ASSERT_TRUE(in) << printed.str();
    const TajimaConstants k = tajimaConstants(n);
    EXPECT_EQ(k.a1, a1) << n;
    EXPECT_EQ(k.a2, a2) << n;
    EXPECT_EQ(k.b1, b1) << n;
    EXPECT_EQ(k.b2, b2) << n;
    EXPECT_EQ(k.c1, c1) << n;
    EXPECT_EQ(k.c2, c2) << n;
    EXPECT_EQ(k.e1, e1) << n;
    EXPECT_EQ(k.e2, e2) << n;
  }
}

TEST(TajimaConstantsTest, SmallSamples) {
  for (std::size_t n : {2, 3}) {
    EXPECT_EQ(tajimaConstants(n).e1, 0.0) << n;
    EXPECT_EQ(tajimaConstants(n).e2, 0.0) << n;
  }
  EXPECT_EQ(sixDigits(tajimaConstants(4).e1), "0.00550964");
  EXPECT_EQ(sixDigits(tajimaConstants(4).e2), "0.00269");
}

TEST(WattersonThetaTest, Values) {
  EXPECT_EQ(wattersonTheta(4.0, 4), 4.0 / (1.0 / 3.0 + (1.0 / 2.0 + 1.0)));
  EXPECT_EQ(wattersonTheta(3.0, 2), 3.0);
  const double oneSequence = wattersonTheta(0.0, 1);
  EXPECT_TRUE(std::isnan(oneSequence));
  EXPECT_EQ(sixDigits(oneSequence), "-nan");
}

// Three sequences: e1 = e2 = 0, so D is the sign of pi - thetaW over 0, and
// the two part only in their last bits.
TEST(TajimaDTest, ThreeSequencesDivideByZero) {
  struct Case {
    std::size_t segregating;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{{1, "inf"}, {3, "-nan"}, {17, "-inf"}}) {
    std::vector<std::string> group(3);
    for (std::size_t i = 0; i < c.segregating; ++i) {
      // Alternate the singleton so both counts orders are met.
      group[0] += i % 2 ? 'T' : 'A';
      group[1] += 'A';
      group[2] += i % 2 ? 'A' : 'T';
    }
    const SiteMatrix m = matrixOf(group);
    const double s = static_cast<double>(segregatingSitesOf(m));
    ASSERT_EQ(s, static_cast<double>(c.segregating));
    EXPECT_EQ(sixDigits(tajimaD(diversityOf(m, false), wattersonTheta(s, 3), s, 3)), c.expected) << s;
  }
}

// S, theta-W, pi and D of Bio++ (SequenceStatistics over every site, unknown
// states set aside for S) equal the kernels to the last bit on A/T data.
TEST(TajimaDTest, MatchesBioppOnRandomHaplotypes) {
  std::mt19937 rng(23);
  for (int trial = 0; trial < 300; ++trial) {
    const auto sequences = randomSequences(rng, 1 + trial % 15, 1 + trial % 40, "AT");
    const auto psc = containerOf(sequences);
    const SiteMatrix m = matrixOf(sequences);
    const double s = static_cast<double>(segregatingSitesOf(m));
    const double thetaW = wattersonTheta(s, m.sequences);
    const double pi = diversityOf(m, false);
    EXPECT_EQ(s, static_cast<double>(bpp::SequenceStatistics::numberOfPolymorphicSites(*psc, false, true)));
    EXPECT_EQ(outcome([&] { return thetaW; }),
              outcome([&] { return bpp::SequenceStatistics::watterson75(*psc, false, true); }));
    EXPECT_EQ(pi, bpp::SequenceStatistics::tajima83(*psc, false, true));
    if (s > 0) {
      EXPECT_EQ(outcome([&] { return tajimaD(pi, thetaW, s, m.sequences); }),
                outcome([&] { return bpp::SequenceStatistics::tajimaDss(*psc, false, true); }));
    }
  }
}

// The per-group numbers of the report on the replicate examples, as the
// report prints them (six significant digits; -999 where D is not asked).
TEST(GroupStatisticsTest, ReportExamples) {
  struct Case {
    std::vector<std::string> group;
    std::string s, thetaW, pi, d, h;
  };
  const std::vector<Case> cases = {
      // Eight haplotypes, four per group: outgroup, then ingroup.
      {{"AAATTA", "ATATAA", "AATTAA", "AAATAT"}, "4", "2.18182", "2", "-0.780123", "-1.33333"},
      {{"TAAATT", "TTAAAT", "TATAAA", "TAAATA"}, "4", "2.18182", "2.33333", "0.650102", "-2"},
      // One outgroup haplotype, seven ingroup ones.
      {{"AAATTA"}, "0", "-nan", "0", "-999", "0"},
      {{"ATATAA", "AATTAA", "AAATAT", "TAAATT", "TTAAAT", "TATAAA", "TAAATA"}, "6", "2.44898", "3.14286", "1.43945",
       "0.952381"},
      // Two outgroup haplotypes: pi equals theta-W and D is 0/0.
      {{"AAATTA", "ATATAA"}, "2", "2", "2", "-nan", "-4"},
      {{"AATTAA", "AAATAT", "TAAATT", "TTAAAT", "TATAAA", "TAAATA"}, "6", "2.62774", "3.06667", "0.956067",
       "0.533333"},
      // Nothing segregates: H is minus theta-H.
      {{"AT", "AT"}, "0", "0", "0", "-999", "-4"},
      {{"AT", "AT", "AT"}, "0", "0", "0", "-999", "-3"},
  };
  for (const auto& c : cases) {
    const SiteMatrix m = matrixOf(c.group);
    const std::vector<int> ancestral(m.sites, codeOf('A'));
    const double s = static_cast<double>(segregatingSitesOf(m));
    const double thetaW = wattersonTheta(s, m.sequences);
    const double pi = diversityOf(m, false);
    const double d = s == 0 ? -999 : tajimaD(pi, thetaW, s, m.sequences);
    const double h = pi - thetaHOf(m, ancestral.data());
    EXPECT_EQ(sixDigits(s), c.s) << c.group[0];
    EXPECT_EQ(sixDigits(thetaW), c.thetaW) << c.group[0];
    EXPECT_EQ(sixDigits(pi), c.pi) << c.group[0];
    EXPECT_EQ(sixDigits(d), c.d) << c.group[0];
    EXPECT_EQ(sixDigits(h), c.h) << c.group[0];
  }
  // The last field of the first example: pi - theta-H, not quite -2.
  const SiteMatrix ingroup = matrixOf(cases[1].group);
  const std::vector<int> ancestral(ingroup.sites, codeOf('A'));
  EXPECT_EQ(diversityOf(ingroup, false) - thetaHOf(ingroup, ancestral.data()), -1.9999999999999996);
}

TEST(GroupStatisticsTest, ReportExamplesBetweenGroups) {
  struct Case {
    std::vector<std::string> ingroup;
    std::vector<std::string> outgroup;
    std::string between, fst;
  };
  const std::vector<std::string> eight = {"AAATTA", "ATATAA", "AATTAA", "AAATAT",
                                          "TAAATT", "TTAAAT", "TATAAA", "TAAATA"};
  auto split = [&](std::size_t outgroupSize) {
    return Case{{eight.begin() + outgroupSize, eight.end()}, {eight.begin(), eight.begin() + outgroupSize}, "", ""};
  };
  std::vector<Case> cases = {split(4), split(1), split(2), {{"AT", "AT", "AT"}, {"AT", "AT"}, "", ""}};
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"3.75", "0.294574"}, {"2.85714", "0.488372"}, {"3.16667", "0.175194"}, {"0", "-nan"}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<std::string> pool = cases[i].outgroup;
    pool.insert(pool.end(), cases[i].ingroup.begin(), cases[i].ingroup.end());
    const SiteMatrix in = matrixOf(cases[i].ingroup);
    const SiteMatrix out = matrixOf(cases[i].outgroup);
    EXPECT_EQ(sixDigits(meanDifferencesOf(in, out)), expected[i].first) << i;
    EXPECT_EQ(sixDigits(fstOf(diversityOf(in, false), diversityOf(out, false), diversityOf(matrixOf(pool), false))),
              expected[i].second)
        << i;
  }
}

}  // namespace
}  // namespace polytab
