// The twelve statistics of a report line. Two roads give the same bits: one
// pass over A/T haplotypes, the tool's own data, and the general kernels
// over any states.
#pragma once

#include "haplotypes.h"
#include "site_matrix.h"

namespace polytab {

struct GroupReport {
  double segregatingSites = 0;
  double thetaW = 0;
  double pi = 0;
  double thetaH = 0;  // against an all-A ancestral sequence
  double tajimaD = 0; // -999 without segregating sites
};

struct ReplicateReport {
  GroupReport outgroup;
  GroupReport ingroup;
  double meanDifferences = 0;  // ingroup outer, outgroup inner
  double fst = 0;              // pooled over both groups
};

// Both groups hold at least one haplotype and there is at least one site.
ReplicateReport reportOf(const Haplotypes& haplotypes);

// The same from DNA state codes of the two groups and of their pool (every
// sequence of the replicate). Throws what the constant-site test throws for
// sites without usable states.
ReplicateReport reportOf(const SiteMatrix& outgroup, const SiteMatrix& ingroup, const SiteMatrix& pool);

}  // namespace polytab
