// The tool's own statistics over Bio++ population containers.
//
// Group numbers are those carried by the container's sequences (the replicate
// step gives 1 to the ingroup and 2 to the outgroup). No function changes the
// container it is given. Zero denominators are no error: 0/0 gives NaN.
// States are read on the container's alphabet: the resolved states are its
// codes 0 to getSize() - 1, the unresolved ones those it calls so.
#pragma once

#include <Bpp/PopGen/PolymorphismSequenceContainer.h>
#include <Bpp/Seq/Container/SiteContainer.h>
#include <Bpp/Seq/Sequence.h>

#include <cstdint>
#include <vector>

namespace polytab {

// Fay and Wu's theta-H of `group` against `ancestral` (one state per site),
// summed over the sites, not normalised: 2c^2 / (n(n-1)) for every resolved
// derived state of c copies among n resolved elements; 0 for one sequence or
// no site. Throws bpp::Exception when the lengths differ (checked first), the
// container's IndexOutOfBoundsException for a group without sequences, and
// bpp::EmptySiteException for a site of gaps only.
double thetaH(const bpp::PolymorphismSequenceContainer& group, const bpp::Sequence& ancestral);

// Nucleotide diversity (Tajima 1983) summed over the sites; with `gapFlag`
// only sites without gaps or unresolved states are visited. Only resolved
// states count; a site with fewer than two of them adds 0. Throws
// bpp::EmptySiteException for a visited site of gaps only, or for sites
// without elements (a container with sites but no sequence).
double nucleotideDiversity(const bpp::PolymorphismSequenceContainer& container, bool gapFlag);

// Mean pair distance between a sequence of group1 and one of group2, times
// the number of sites. A pair's distance is 1 minus its share of identical
// positions among those where neither holds a gap or an unresolved state,
// and 1 without such a position. Throws bpp::GroupNotFoundException, for
// group1 first.
double meanGroupDifferences(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1,
                            std::uint32_t group2);

// 1 - mean(pi1, pi2) / pi of the two groups pooled, each diversity under
// `gapFlag`; NaN when the pool does not vary. The pool is measured before the
// groups are looked for: with neither group present and at least one site it
// throws bpp::EmptySiteException, otherwise bpp::GroupNotFoundException
// (group1 first). A visited site of gaps only throws bpp::EmptySiteException.
double fstPooled(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1,
                 std::uint32_t group2, bool gapFlag);

// 1 - mean(pi1, pi2) / meanGroupDifferences; NaN when the groups do not
// differ. `flag` is ignored: the diversities always visit every site.
// Throws bpp::GroupNotFoundException (group1 first), and
// bpp::EmptySiteException for a site of gaps only in either group.
double fstFromGroupDifferences(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1,
                               std::uint32_t group2, bool flag);

// Sites where group1's majority state is derived (frequency >= 0.5) and
// group2's is ancestral (frequency >= 0.8). The majority is the most frequent
// non-gap state over all of a group's sequences, gaps included in the
// denominator; the smallest code wins a tie. Sites with a gap ancestral state
// are skipped. Throws bpp::Exception when `ancestral` and the container differ
// in length, then bpp::GroupNotFoundException (group1 first).
std::int32_t derivedMajoritySites(const bpp::PolymorphismSequenceContainer& container, std::uint32_t group1,
                                  std::uint32_t group2, const bpp::Sequence& ancestral);

// Unfolded site frequency spectrum against `ancestral`: n + 1 bins, or none
// for a container without sites. A site's bin is the number of copies of its
// smallest code, or n minus that when the code is ancestral; sites with a gap
// ancestral state are skipped. Throws bpp::Exception on a length mismatch.
std::vector<std::int32_t> unfoldedSpectrum(const bpp::SiteContainer& container, const bpp::Sequence& ancestral);

// Nine counts of sites classed (constant A, polymorphic, constant non-A) in
// group1 and group2, at 3 * class1 + class2. Gaps are passed over; N and the
// ambiguity codes are states. Throws bpp::GroupNotFoundException (group1
// first), and bpp::EmptySiteException at the first column of only gaps in
// either group.
std::vector<std::int32_t> sitePatternCounts(const bpp::PolymorphismSequenceContainer& container,
                                            std::uint32_t group1, std::uint32_t group2);

}  // namespace polytab
