// Statistics that class each site by the states its sequences carry there:
// derived-majority sites, the unfolded spectrum and the two-group patterns.
#include "site_matrix.h"
#include "statistics.h"

#include <Bpp/Exceptions.h>
#include <Bpp/Seq/SiteExceptions.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace polytab {

namespace {

constexpr int kGapCode = -1;

void checkAncestralLength(const bpp::SiteContainer& container, const bpp::Sequence& ancestral) {
  if (container.getNumberOfSites() != ancestral.size())
    throw bpp::Exception("ancestralSites and ingroup don't have the same size!!!'");
}

struct Majority {
  double frequency = 0.0;  // stays 0 for a site of gaps only
  int state = kGapCode;    // no state: a gap is never a majority state
};

// The most frequent non-gap state of one group's site. Frequencies are over
// every sequence of the group, gaps included, as SymbolListTools'
// frequencies give them; `scratch` only saves an allocation per site.
Majority majority(const int* codes, std::size_t n, std::vector<int>& scratch) {
  scratch.assign(codes, codes + n);
  std::sort(scratch.begin(), scratch.end());
  Majority best;
  for (auto run = scratch.begin(); run != scratch.end();) {
    const auto runEnd = std::upper_bound(run, scratch.end(), *run);
    const double frequency = static_cast<double>(runEnd - run) / static_cast<double>(n);
    // Ascending codes and a strict comparison: the smallest code wins a tie.
    if (*run != kGapCode && frequency > best.frequency) {
      best.frequency = frequency;
      best.state = *run;
    }
    run = runEnd;
  }
  return best;
}

enum SiteClass : int { kConstantA = 0, kPolymorphic = 1, kConstantOther = 2 };

// Gaps are passed over; N and the ambiguity codes are states of their own,
// as in SiteTools::isConstant(site, false, true), whose failure this mirrors.
SiteClass classify(const int* codes, std::size_t n, int stateA) {
  const int* end = codes + n;
  const int* first = std::find_if(codes, end, [](int c) { return c != kGapCode; });
  if (first == end) throw bpp::EmptySiteException("SiteTools::isConstant: Site is only made of gaps.");
  for (const int* p = first + 1; p != end; ++p)
    if (*p != kGapCode && *p != *first) return kPolymorphic;
  return *first == stateA ? kConstantA : kConstantOther;
}

}  // namespace

std::int32_t derivedMajoritySites(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1,
                                  std::uint32_t group2, const bpp::Sequence& ancestral) {
  checkAncestralLength(container, ancestral);
  const SiteMatrix derivedGroup = groupMatrix(container, group1);
  const SiteMatrix ancestralGroup = groupMatrix(container, group2);
  std::vector<int> scratch;
  std::int32_t count = 0;
  for (std::size_t i = 0; i < derivedGroup.sites; ++i) {
    const int a = ancestral.getValue(i);
    if (a < 0) continue;
    const Majority first = majority(derivedGroup.site(i), derivedGroup.sequences, scratch);
    const Majority second = majority(ancestralGroup.site(i), ancestralGroup.sequences, scratch);
    if (first.frequency >= 0.5 && first.state != a && second.frequency >= 0.8 && second.state == a) ++count;
  }
  return count;
}

std::vector<std::int32_t> unfoldedSpectrum(const bpp::SiteContainer& container, const bpp::Sequence& ancestral) {
  checkAncestralLength(container, ancestral);
  const SiteMatrix m = siteMatrix(container);
  std::vector<std::int32_t> spectrum;
  if (m.sites == 0) return spectrum;
  const auto n = static_cast<std::uint32_t>(m.sequences);
  spectrum.assign(n + 1, 0);
  for (std::size_t i = 0; i < m.sites; ++i) {
    const int a = ancestral.getValue(i);
    if (a < 0 || n == 0) continue;
    // Only the smallest code present decides the bin; with at most two
    // states, one of them ancestral, that is the number of derived copies.
    const int* codes = m.site(i);
    const int smallest = *std::min_element(codes, codes + n);
    const auto copies = static_cast<std::uint32_t>(std::count(codes, codes + n, smallest));
    ++spectrum[smallest == a ? n - copies : copies];
  }
  return spectrum;
}

std::vector<std::int32_t> sitePatternCounts(const bpp::PolymorphismSequenceContainer& container,
                                            std::uint32_t group1, std::uint32_t group2) {
  const SiteMatrix first = groupMatrix(container, group1);
  const SiteMatrix second = groupMatrix(container, group2);
  std::vector<std::int32_t> counts(9, 0);
  if (first.sites == 0) return counts;
  // Looked up only once there is a site to class.
  const int stateA = container.getAlphabet()->charToInt("A");
  for (std::size_t i = 0; i < first.sites; ++i) {
    const SiteClass c1 = classify(first.site(i), first.sequences, stateA);
    const SiteClass c2 = classify(second.site(i), second.sequences, stateA);
    ++counts[3 * c1 + c2];
  }
  return counts;
}

}  // namespace polytab
