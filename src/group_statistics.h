// Statistics over SiteMatrix: the computations behind the public functions
// of statistics.h, for callers that have already extracted their groups.
// Each follows the same order of evaluation and throws the same exceptions
// as its public counterpart.
#pragma once

#include "site_matrix.h"

#include <cstddef>
#include <cstdint>

namespace polytab {

// Theta-H; `ancestral` holds one state code per site of `group`.
double thetaHOf(const SiteMatrix& group, const int* ancestral);

// Nucleotide diversity; `completeSitesOnly` is the gap flag.
double diversityOf(const SiteMatrix& m, bool completeSitesOnly);

// Mean number of differences, group1 outer and group2 inner.
double meanDifferencesOf(const SiteMatrix& group1, const SiteMatrix& group2);

// 1 - ((pi1 + pi2) / 2) / between.
double fstOf(double pi1, double pi2, double between);

// Sites that are not constant once gaps and N are set aside.
std::uint64_t segregatingSitesOf(const SiteMatrix& m);

// S / a1 for n sequences.
double wattersonTheta(double segregatingSites, std::size_t sequences);

// Tajima's D; only defined for S > 0.
double tajimaD(double pi, double thetaW, double segregatingSites, std::size_t sequences);

}  // namespace polytab
