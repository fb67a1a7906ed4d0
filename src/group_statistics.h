// Statistics over SiteMatrix: the computations behind the public functions
// of statistics.h, for callers that have already extracted their groups.
// Each follows the same order of evaluation and throws the same exceptions
// as its public counterpart.
//
// The kernels that tell states apart take the alphabet of the codes, DNA
// when none is given (gap -1, A C G T 0 to 3, ambiguity codes 4 to 13, N 14).
// The gap is -1 on every Bio++ alphabet. S sets DNA's N aside and is meant
// for DNA only. A site without elements (a matrix with sites but no sequence)
// throws what SiteTools::isConstant throws for it, naming the site by index
// + 1, the position Bio++ gives the sites it creates.
#pragma once

#include "alphabet_codes.h"
#include "site_matrix.h"

#include <cstddef>
#include <cstdint>

namespace polytab {

// Theta-H; `ancestral` holds one state code per site of `group`. Sums, site
// by site and derived code by code, 2c^2 / (n(n-1)) over the resolved states
// other than the ancestral one (n: resolved elements of the site). Sites with
// a negative (gap) ancestral state add nothing. Throws
// bpp::EmptySiteException for a site of gaps only, whatever its ancestral
// state.
double thetaHOf(const SiteMatrix& group, const int* ancestral, const AlphabetCodes& alphabet = dnaCodes());

// Nucleotide diversity; `completeSitesOnly` is the gap flag (visit only sites
// without gap or unresolved state). Sums 1 - sum c(c-1) / (n(n-1)) over the
// visited sites with n >= 2 resolved elements. Throws bpp::EmptySiteException
// for a visited site of gaps only or without elements.
double diversityOf(const SiteMatrix& m, bool completeSitesOnly, const AlphabetCodes& alphabet = dnaCodes());

// Mean number of differences, group1 outer and group2 inner: the number of
// sites times the mean pair distance, a pair's distance being 1 minus its
// share of identical positions among those where neither holds a gap or an
// unresolved state (1 when there is none).
double meanDifferencesOf(const SiteMatrix& group1, const SiteMatrix& group2,
                         const AlphabetCodes& alphabet = dnaCodes());

// 1 - ((pi1 + pi2) / 2) / between; NaN when between is 0 and so is the mean.
double fstOf(double pi1, double pi2, double between);

// Sites that are not constant once gaps and N are set aside (ambiguity codes
// are states). Throws bpp::EmptySiteException for a site of only gaps and N.
std::uint64_t segregatingSitesOf(const SiteMatrix& m);

// S / a1 for n sequences; 0/0, a NaN, for one sequence.
double wattersonTheta(double segregatingSites, std::size_t sequences);

// Tajima's D; only defined for S > 0. The denominator is 0 for two and for
// three sequences, so D is then +-inf or NaN.
double tajimaD(double pi, double thetaW, double segregatingSites, std::size_t sequences);

// The constants of Tajima's D for n sequences (Tajima 1989), each evaluated
// in a fixed grouping so that D is reproducible to the last bit.
struct TajimaConstants {
  double a1 = 0;  // sum of 1/i, i = 1 .. n-1
  double a2 = 0;  // sum of 1/i^2
  double b1 = 0;
  double b2 = 0;
  double c1 = 0;
  double c2 = 0;
  double e1 = 0;
  double e2 = 0;
};
TajimaConstants tajimaConstants(std::size_t sequences);

// SiteTools::isConstant over one site's `count` codes: true when every element
// other than gaps (and N, with `setAsideN`) carries the same code. Throws
// bpp::EmptySiteException when nothing is left to compare, or when the site
// has no element at all (then naming `position`).
bool isConstantSite(const int* codes, std::size_t count, bool setAsideN, int position);

// Throws what SiteTools::isConstant throws for a site without elements.
[[noreturn]] void throwSiteWithoutElements(int position);

}  // namespace polytab
