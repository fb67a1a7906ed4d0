// Theta-H, nucleotide diversity, mean group differences and the two Fst:
// each reads its container once into a SiteMatrix and runs the kernels of
// group_statistics.h on the container's alphabet.
#include "statistics.h"

#include "group_statistics.h"
#include "site_matrix.h"

#include <Bpp/Exceptions.h>

#include <cstddef>
#include <vector>

namespace polytab {

namespace {

// A container whose every sequence has been deleted keeps its sites, each
// without elements; the diversity's constant-site test fails on the first
// visited one, which is site 0 under either gap flag (an empty site counts
// as complete). Its stored position goes into the message.
void checkHasElements(const bpp::SiteContainer& container, const SiteMatrix& m) {
  if (m.sequences == 0 && m.sites > 0) throwSiteWithoutElements(container.getSite(0).getPosition());
}

}  // namespace

double thetaH(const bpp::PolymorphismSequenceContainer& group, const bpp::Sequence& ancestral) {
  if (group.getNumberOfSites() != ancestral.size())
    throw bpp::Exception("ancestralSites and ingroup don't have the same size!!!'");
  // The first sequence is the reference of the constant-site shortcut; for a
  // group without sequences let the container raise its own exception.
  if (group.getNumberOfSequences() == 0) group.getSequence(0);
  std::vector<int> ancestralCodes(ancestral.size());
  for (std::size_t i = 0; i < ancestralCodes.size(); ++i) ancestralCodes[i] = ancestral.getValue(i);
  return thetaHOf(siteMatrix(group), ancestralCodes.data(), alphabetCodes(*group.getAlphabet()));
}

double nucleotideDiversity(const bpp::PolymorphismSequenceContainer& container, bool gapFlag) {
  const SiteMatrix m = siteMatrix(container);
  checkHasElements(container, m);
  return diversityOf(m, gapFlag, alphabetCodes(*container.getAlphabet()));
}

double meanGroupDifferences(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1,
                            std::uint32_t group2) {
  const SiteMatrix first = groupMatrix(container, group1);
  const SiteMatrix second = groupMatrix(container, group2);
  return meanDifferencesOf(first, second, alphabetCodes(*container.getAlphabet()));
}

double fstPooled(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1,
                 std::uint32_t group2, bool gapFlag) {
  // The pooled diversity comes before the extractions: with neither group
  // present it is the empty pool, not the missing group, that throws.
  const AlphabetCodes alphabet = alphabetCodes(*container.getAlphabet());
  const SiteMatrix pooled = pooledMatrix(container, group1, group2);
  checkHasElements(container, pooled);
  const double piTotal = diversityOf(pooled, gapFlag, alphabet);
  const SiteMatrix first = groupMatrix(container, group1);
  const SiteMatrix second = groupMatrix(container, group2);
  const double pi1 = diversityOf(first, gapFlag, alphabet);
  const double pi2 = diversityOf(second, gapFlag, alphabet);
  return fstOf(pi1, pi2, piTotal);
}

double fstFromGroupDifferences(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1,
                               std::uint32_t group2, bool /*flag: every site is visited either way*/) {
  constexpr bool kEverySite = false;
  const AlphabetCodes alphabet = alphabetCodes(*container.getAlphabet());
  const SiteMatrix first = groupMatrix(container, group1);
  const SiteMatrix second = groupMatrix(container, group2);
  const double pi1 = diversityOf(first, kEverySite, alphabet);
  const double pi2 = diversityOf(second, kEverySite, alphabet);
  return fstOf(pi1, pi2, meanDifferencesOf(first, second, alphabet));
}

}  // namespace polytab
