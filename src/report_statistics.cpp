#include "report_statistics.h"

#include "group_statistics.h"

#include <vector>

namespace polytab {

namespace {

// Tajima's D is undefined without segregating sites; the report marks it.
constexpr double kNoTajimaD = -999;

// 1 - (a(a-1) + c(c-1)) / (n(n-1)) for a site of a copies of A and c of T,
// term by term in increasing state code, as the diversity of any site is
// summed: the order fixes the last bit.
double diversityTerm(std::uint64_t a, std::uint64_t c, double pairs) {
  double x = 0.0;
  x = x + static_cast<double>(a * (a - 1)) / pairs;
  x = x + static_cast<double>(c * (c - 1)) / pairs;
  return 1.0 - x;
}

// The running sums of one group over the sites, fed one derived count a site.
struct GroupSums {
  explicit GroupSums(std::uint64_t haplotypes)
      : n(haplotypes), pairs(static_cast<double>(haplotypes * (haplotypes - 1))) {}

  // S, pi and theta-H. A site of A only is constant and ancestral: nothing.
  // A site of T only is constant (no S, no pi) but wholly derived (theta-H).
  void add(std::uint64_t c) {
    if (c == 0) return;
    if (n >= 2) thetaH += static_cast<double>(2 * c * c) / pairs;
    if (c == n) return;
    ++segregating;
    pi = diversityTerm(n - c, c, pairs) + pi;
  }

  // pi alone, for the pool.
  void addDiversity(std::uint64_t c) {
    if (c != 0 && c != n) pi = diversityTerm(n - c, c, pairs) + pi;
  }

  std::uint64_t n;
  double pairs;
  std::uint64_t segregating = 0;
  double pi = 0.0;
  double thetaH = 0.0;
};

GroupReport groupReport(const GroupSums& sums) {
  GroupReport g;
  g.segregatingSites = static_cast<double>(sums.segregating);
  g.thetaW = wattersonTheta(g.segregatingSites, sums.n);
  g.pi = sums.pi;
  g.thetaH = sums.thetaH;
  g.tajimaD = g.segregatingSites == 0 ? kNoTajimaD : tajimaD(g.pi, g.thetaW, g.segregatingSites, sums.n);
  return g;
}

// The baseline x86-64 target has no popcnt instruction, and the builtin is a
// library call.
std::uint64_t bitCount(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return (x * 0x0101010101010101ULL) >> 56;
}

// Every position holds A or T, so each pair compares every site and its
// distance is 1 - identical / sites, summed in pair order.
double meanDifferences(const HaplotypeGroup& first, const HaplotypeGroup& second, std::size_t sites,
                       std::size_t words) {
  const double compared = static_cast<double>(sites);
  double sum = 0.0;
  for (std::size_t a = 0; a < first.haplotypes; ++a) {
    const std::uint64_t* x = first.rows.data() + a * words;
    for (std::size_t b = 0; b < second.haplotypes; ++b) {
      const std::uint64_t* y = second.rows.data() + b * words;
      std::uint64_t differing = 0;
      for (std::size_t w = 0; w < words; ++w) differing += bitCount(x[w] ^ y[w]);
      const double similarity = static_cast<double>(sites - differing) / compared;
      sum = sum + (1.0 - similarity);
    }
  }
  const double mean = sum / static_cast<double>(first.haplotypes * second.haplotypes);
  return static_cast<double>(sites) * mean;
}

GroupReport groupReport(const SiteMatrix& group, const std::vector<int>& ancestral) {
  GroupReport g;
  g.segregatingSites = static_cast<double>(segregatingSitesOf(group));
  g.thetaW = wattersonTheta(g.segregatingSites, group.sequences);
  g.pi = diversityOf(group, false);
  g.thetaH = thetaHOf(group, ancestral.data());
  g.tajimaD =
      g.segregatingSites == 0 ? kNoTajimaD : tajimaD(g.pi, g.thetaW, g.segregatingSites, group.sequences);
  return g;
}

}  // namespace

ReplicateReport reportOf(const Haplotypes& haplotypes) {
  const HaplotypeGroup& out = haplotypes.outgroup();
  const HaplotypeGroup& in = haplotypes.ingroup();
  // One pass over the sites feeds S, pi and theta-H of both groups and the
  // pool's pi, each summed in site order.
  GroupSums outSums(out.haplotypes);
  GroupSums inSums(in.haplotypes);
  GroupSums poolSums(out.haplotypes + in.haplotypes);
  for (std::size_t i = 0; i < haplotypes.sites(); ++i) {
    outSums.add(out.derived[i]);
    inSums.add(in.derived[i]);
    poolSums.addDiversity(std::uint64_t{out.derived[i]} + in.derived[i]);
  }
  ReplicateReport r;
  r.outgroup = groupReport(outSums);
  r.ingroup = groupReport(inSums);
  r.meanDifferences = meanDifferences(in, out, haplotypes.sites(), haplotypes.words());
  r.fst = fstOf(r.ingroup.pi, r.outgroup.pi, poolSums.pi);
  return r;
}

ReplicateReport reportOf(const SiteMatrix& outgroup, const SiteMatrix& ingroup, const SiteMatrix& pool) {
  // ms codes the ancestral state as 0, which the reader turns into A.
  const std::vector<int> ancestral(pool.sites, 0);
  ReplicateReport r;
  r.outgroup = groupReport(outgroup, ancestral);
  r.ingroup = groupReport(ingroup, ancestral);
  r.meanDifferences = meanDifferencesOf(ingroup, outgroup);
  r.fst = fstOf(r.ingroup.pi, r.outgroup.pi, diversityOf(pool, false));
  return r;
}

}  // namespace polytab
