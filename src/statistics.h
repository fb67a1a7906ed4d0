// The tool's own statistics over Bio++ population containers.
//
// Group numbers are those carried by the container's sequences (the replicate
// step gives 1 to the ingroup and 2 to the outgroup). No function changes the
// container it is given. Zero denominators are no error: 0/0 gives NaN.
#pragma once

#include <Bpp/PopGen/PolymorphismSequenceContainer.h>
#include <Bpp/Seq/Container/SiteContainer.h>
#include <Bpp/Seq/Sequence.h>

#include <cstdint>
#include <vector>

namespace polytab {

// Fay and Wu's theta-H of `group` against `ancestral` (one state per site),
// summed over the sites, not normalised.
double thetaH(const bpp::PolymorphismSequenceContainer& group, const bpp::Sequence& ancestral);

// Nucleotide diversity (Tajima 1983) summed over the sites; with `gapFlag`
// only sites without gaps or unresolved states are visited.
double nucleotideDiversity(const bpp::PolymorphismSequenceContainer& container, bool gapFlag);

// Mean pair distance between a sequence of group1 and one of group2, times
// the number of sites.
double meanGroupDifferences(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1,
                            std::uint32_t group2);

// 1 - mean(pi1, pi2) / pi of the two groups pooled.
double fstPooled(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1,
                 std::uint32_t group2, bool gapFlag);

// 1 - mean(pi1, pi2) / meanGroupDifferences.
double fstFromGroupDifferences(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1,
                               std::uint32_t group2, bool flag);

// Sites where group1's majority state is derived (frequency >= 0.5) and
// group2's is ancestral (frequency >= 0.8).
std::int32_t derivedMajoritySites(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1,
                                  std::uint32_t group2, const bpp::Sequence& ancestral);

// Unfolded site frequency spectrum against `ancestral`: n + 1 bins, or none
// for a container without sites.
std::vector<std::int32_t> unfoldedSpectrum(const bpp::SiteContainer& container, const bpp::Sequence& ancestral);

// Nine counts of sites classed (constant A, polymorphic, constant non-A) in
// group1 and group2, at 3 * class1 + class2.
std::vector<std::int32_t> sitePatternCounts(const bpp::PolymorphismSequenceContainer& container,
                                            std::uint32_t group1, std::uint32_t group2);

}  // namespace polytab
