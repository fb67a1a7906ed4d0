#include "group_statistics.h"

#include <Bpp/Seq/SiteExceptions.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace polytab {

namespace {

constexpr int kGap = -1;
constexpr int kUnknown = 14;  // N in DNA, set aside by S only

// Bio++ names the site of an exception by its position; the sites it creates
// for a container are numbered from 1.
int positionOf(std::size_t site) { return static_cast<int>(site + 1); }

// Calls kernel(counts) with room for one site's counts of the resolved
// states, indexed by code: a fixed array where they fit (DNA's road, whose
// cost per replicate matters), a vector on larger alphabets.
template <class Kernel>
double withStateCounts(const AlphabetCodes& alphabet, Kernel kernel) {
  constexpr int kFixed = 4;
  if (alphabet.resolvedStates <= kFixed) {
    std::array<std::uint64_t, kFixed> counts;
    return kernel(counts);
  }
  std::vector<std::uint64_t> counts(static_cast<std::size_t>(alphabet.resolvedStates));
  return kernel(counts);
}

// Counts of the resolved states at one site; gaps and the other codes count
// nowhere. Entries past the resolved states stay 0. Returns their total, the
// site's n. Inline: out of line it costs the report a few percent.
template <class Counts>
inline std::uint64_t countResolved(const int* codes, std::size_t count, const AlphabetCodes& alphabet,
                                   Counts& counts) {
  const int resolvedStates = alphabet.resolvedStates;
  std::fill(counts.begin(), counts.end(), 0);
  for (std::size_t j = 0; j < count; ++j)
    if (isResolvedCode(codes[j], resolvedStates)) ++counts[static_cast<std::size_t>(codes[j])];
  std::uint64_t n = 0;
  for (std::uint64_t c : counts) n += c;
  return n;
}

// The complete sites of CompleteSiteContainerIterator (SiteTools::isComplete):
// no gap and no unresolved state. A site without elements passes.
bool isComplete(const int* codes, std::size_t count, const AlphabetCodes& alphabet) {
  for (std::size_t j = 0; j < count; ++j)
    if (!alphabet.isComparable(codes[j])) return false;
  return true;
}

// The flags every statistic but S passes to SiteTools::isConstant.
constexpr bool kNIsAState = false;

}  // namespace

void throwSiteWithoutElements(int position) {
  throw bpp::EmptySiteException("SiteTools::isConstant: Incorrect specified site, size must be > 0(" +
                                std::to_string(position) + ")");
}

bool isConstantSite(const int* codes, std::size_t count, bool setAsideN, int position) {
  if (count == 0) throwSiteWithoutElements(position);
  auto passedOver = [setAsideN](int c) { return c == kGap || (setAsideN && c == kUnknown); };
  std::size_t i = 0;
  while (i < count && passedOver(codes[i])) ++i;
  if (i == count)
    throw bpp::EmptySiteException(setAsideN ? "SiteTools::isConstant: Site is only made of gaps or generic characters."
                                            : "SiteTools::isConstant: Site is only made of gaps.");
  const int first = codes[i];
  for (++i; i < count; ++i)
    if (codes[i] != first && !passedOver(codes[i])) return false;
  return true;
}

double thetaHOf(const SiteMatrix& group, const int* ancestral, const AlphabetCodes& alphabet) {
  return withStateCounts(alphabet, [&](auto& counts) {
    const std::size_t count = group.sequences;
    double sum = 0.0;
    for (std::size_t i = 0; i < group.sites; ++i) {
      const int* codes = group.site(i);
      const int a = ancestral[i];
      // The constant-site test runs first on every site, so a site of gaps
      // only throws even under a gap ancestral state. The skipped sites hold
      // no derived state; the skip saves the counting.
      if (isConstantSite(codes, count, kNIsAState, positionOf(i)) && codes[0] == a) continue;
      if (a < 0) continue;  // unknown ancestral state
      const std::uint64_t n = countResolved(codes, count, alphabet, counts);
      if (n < 2) continue;
      const double pairs = static_cast<double>(n * (n - 1));
      // One quotient per derived state, added in increasing code: the order
      // fixes the last bit of the sum.
      for (std::size_t k = 0; k < counts.size(); ++k) {
        const std::uint64_t c = counts[k];
        if (c == 0 || static_cast<int>(k) == a) continue;
        sum += static_cast<double>(2 * c * c) / pairs;
      }
    }
    return sum;
  });
}

double diversityOf(const SiteMatrix& m, bool completeSitesOnly, const AlphabetCodes& alphabet) {
  return withStateCounts(alphabet, [&](auto& counts) {
    const std::size_t count = m.sequences;
    double pi = 0.0;
    for (std::size_t i = 0; i < m.sites; ++i) {
      const int* codes = m.site(i);
      if (completeSitesOnly && !isComplete(codes, count, alphabet)) continue;
      // A constant site adds 0 anyway; the test is kept for the sites it
      // rejects.
      if (isConstantSite(codes, count, kNIsAState, positionOf(i))) continue;
      const std::uint64_t n = countResolved(codes, count, alphabet, counts);
      if (n < 2) continue;
      const double pairs = static_cast<double>(n * (n - 1));
      double x = 0.0;
      for (std::uint64_t c : counts)
        if (c != 0) x = x + static_cast<double>(c * (c - 1)) / pairs;
      const double term = 1.0 - x;
      pi = term + pi;
    }
    return pi;
  });
}

namespace {

// The pair distance from its counts: 1 - identical / compared, or 1 without a
// compared position. 1 - similarity, not the share of differences: the two
// differ in the last bit.
double distanceOf(std::uint64_t identical, std::uint64_t compared) {
  const double similarity =
      compared == 0 ? 0.0 : static_cast<double>(identical) / static_cast<double>(compared);
  return 1.0 - similarity;
}

// For alphabets with two-bit states: one group's sequences as bit planes, 64
// sites a word: whether the state is resolved (computeSimilarity takes every
// other code as a gap) and the two bits of its code. A pair's compared and
// differing positions are then a few popcounts per word instead of a loop
// over the sites.
struct BitRows {
  std::size_t words = 0;
  std::vector<std::uint64_t> resolved, low, high;  // [sequence * words + word]
};

BitRows bitRows(const SiteMatrix& m, const AlphabetCodes& alphabet) {
  BitRows r;
  r.words = (m.sites + 63) / 64;
  r.resolved.assign(m.sequences * r.words, 0);
  r.low.assign(m.sequences * r.words, 0);
  r.high.assign(m.sequences * r.words, 0);
  const int resolvedStates = alphabet.resolvedStates;
  for (std::size_t i = 0; i < m.sites; ++i) {
    const int* codes = m.site(i);
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    for (std::size_t s = 0; s < m.sequences; ++s) {
      const int c = codes[s];
      if (!isResolvedCode(c, resolvedStates)) continue;
      const std::size_t at = s * r.words + i / 64;
      r.resolved[at] |= bit;
      if (c & 1) r.low[at] |= bit;
      if (c & 2) r.high[at] |= bit;
    }
  }
  return r;
}

// SiteContainerTools::computeSimilarity(a, b, true, "no gap", true) of
// sequence a of `x` and sequence b of `y`.
double pairDistance(const BitRows& x, std::size_t a, const BitRows& y, std::size_t b) {
  std::uint64_t compared = 0;
  std::uint64_t differing = 0;
  for (std::size_t w = 0; w < x.words; ++w) {
    const std::size_t i = a * x.words + w, j = b * y.words + w;
    const std::uint64_t both = x.resolved[i] & y.resolved[j];
    compared += static_cast<std::uint64_t>(__builtin_popcountll(both));
    differing += static_cast<std::uint64_t>(
        __builtin_popcountll(((x.low[i] ^ y.low[j]) | (x.high[i] ^ y.high[j])) & both));
  }
  return distanceOf(compared - differing, compared);
}

// The same on any alphabet, site by site.
double pairDistance(const SiteMatrix& x, std::size_t a, const SiteMatrix& y, std::size_t b,
                    const AlphabetCodes& alphabet) {
  std::uint64_t compared = 0;
  std::uint64_t identical = 0;
  for (std::size_t i = 0; i < x.sites; ++i) {
    const int p = x.site(i)[a], q = y.site(i)[b];
    if (!alphabet.isComparable(p) || !alphabet.isComparable(q)) continue;
    ++compared;
    if (p == q) ++identical;
  }
  return distanceOf(identical, compared);
}

// The number of sites times the mean of distance(a, b), group1 outer.
template <class Distance>
double meanOverPairs(const SiteMatrix& group1, const SiteMatrix& group2, Distance distance) {
  double sum = 0.0;
  for (std::size_t a = 0; a < group1.sequences; ++a)
    for (std::size_t b = 0; b < group2.sequences; ++b) sum = sum + distance(a, b);
  const double mean = sum / static_cast<double>(group1.sequences * group2.sequences);
  return static_cast<double>(group1.sites) * mean;
}

}  // namespace

double meanDifferencesOf(const SiteMatrix& group1, const SiteMatrix& group2, const AlphabetCodes& alphabet) {
  if (alphabet.twoBitStates) {
    const BitRows rows1 = bitRows(group1, alphabet);
    const BitRows rows2 = bitRows(group2, alphabet);
    return meanOverPairs(group1, group2,
                         [&](std::size_t a, std::size_t b) { return pairDistance(rows1, a, rows2, b); });
  }
  return meanOverPairs(group1, group2, [&](std::size_t a, std::size_t b) {
    return pairDistance(group1, a, group2, b, alphabet);
  });
}

double fstOf(double pi1, double pi2, double between) { return 1.0 - ((pi1 + pi2) / 2.0) / between; }

std::uint64_t segregatingSitesOf(const SiteMatrix& m) {
  constexpr bool kSetAsideN = true;
  std::uint64_t s = 0;
  for (std::size_t i = 0; i < m.sites; ++i)
    if (!isConstantSite(m.site(i), m.sequences, kSetAsideN, positionOf(i))) ++s;
  return s;
}

namespace {

// a1 = 1/1 + ... + 1/(n-1), accumulated as 1/i + a1 from i = 1 upward.
double harmonic(std::size_t sequences) {
  double a1 = 0.0;
  for (std::size_t i = 1; i < sequences; ++i) a1 = 1.0 / static_cast<double>(i) + a1;
  return a1;
}

}  // namespace

double wattersonTheta(double segregatingSites, std::size_t sequences) {
  return segregatingSites / harmonic(sequences);
}

TajimaConstants tajimaConstants(std::size_t sequences) {
  TajimaConstants k;
  for (std::size_t i = 1; i < sequences; ++i) {
    const double di = static_cast<double>(i);
    k.a1 = 1.0 / di + k.a1;
    k.a2 = 1.0 / (di * di) + k.a2;
  }
  const double n = static_cast<double>(sequences);
  k.b1 = (1.0 + n) / (3.0 * (n - 1.0));
  k.b2 = (((n * n + n) + 3.0) * 2.0) / ((n * 9.0) * (n - 1.0));
  k.c1 = k.b1 - 1.0 / k.a1;
  k.c2 = (k.b2 - (2.0 + n) / (k.a1 * n)) + k.a2 / (k.a1 * k.a1);
  k.e1 = k.c1 / k.a1;
  k.e2 = k.c2 / (k.a1 * k.a1 + k.a2);
  return k;
}

double tajimaD(double pi, double thetaW, double segregatingSites, std::size_t sequences) {
  const TajimaConstants k = tajimaConstants(sequences);
  const double s = segregatingSites;
  return (pi - thetaW) / std::sqrt(k.e1 * s + (s * k.e2) * (s - 1.0));
}

}  // namespace polytab
