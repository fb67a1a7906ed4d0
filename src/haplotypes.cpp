#include "haplotypes.h"

#include <Bpp/Seq/Site.h>

#include <cstring>

namespace polytab {

namespace {

constexpr int kAncestral = 0;  // A
constexpr int kDerived = 3;    // T

}  // namespace

void Haplotypes::reset(std::size_t sites) {
  sites_ = sites;
  words_ = (sites + 63) / 64;
  for (HaplotypeGroup* g : {&outgroup_, &ingroup_}) {
    g->haplotypes = 0;
    g->derived.assign(sites, 0);
    g->rows.clear();
  }
}

void Haplotypes::add(bool outgroup, const std::uint8_t* derived) {
  HaplotypeGroup& g = outgroup ? outgroup_ : ingroup_;
  ++g.haplotypes;
  std::uint32_t* counts = g.derived.data();
  for (std::size_t i = 0; i < sites_; ++i) counts[i] += derived[i];

  const std::size_t first = g.rows.size();
  g.rows.resize(first + words_);
  std::uint64_t* row = g.rows.data() + first;
  std::size_t i = 0;
  for (std::size_t w = 0; w < words_; ++w) {
    std::uint64_t bits = 0;
    // Eight 0/1 bytes at a time: the product moves byte j to bit 56 + j, and
    // no other of its partial products reaches the top byte.
    for (unsigned shift = 0; shift < 64 && i + 8 <= sites_; shift += 8, i += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, derived + i, 8);
      bits |= ((eight * 0x0102040810204080ULL) >> 56) << shift;
    }
    for (; i < sites_ && i < (w + 1) * 64; ++i) bits |= std::uint64_t{derived[i]} << (i % 64);
    row[w] = bits;
  }
}

bool readHaplotypes(const bpp::SiteContainer& sites, const std::vector<bool>& isOutgroup, Haplotypes& haplotypes) {
  const std::size_t n = sites.getNumberOfSequences();
  const std::size_t length = sites.getNumberOfSites();
  // Sequence by sequence, as the haplotypes are added.
  std::vector<std::uint8_t> derived(n * length);
  for (std::size_t i = 0; i < length; ++i) {
    const bpp::Site& site = sites.getSite(i);
    for (std::size_t s = 0; s < n; ++s) {
      const int code = site[s];
      if (code != kAncestral && code != kDerived) return false;
      derived[s * length + i] = code == kDerived;
    }
  }
  haplotypes.reset(length);
  for (std::size_t s = 0; s < n; ++s) haplotypes.add(isOutgroup[s], derived.data() + s * length);
  return true;
}

}  // namespace polytab
