#include "haplotypes.h"

#include <Bpp/Seq/Site.h>

#include <cstring>

namespace polytab {

namespace {

constexpr int kAncestral = 0;  // A
constexpr int kDerived = 3;    // T

}  // namespace

namespace {

std::uint64_t load8(const std::uint8_t* at) {
  std::uint64_t eight;
  std::memcpy(&eight, at, 8);
  return eight;
}

// The derived count of every site: column sums of the rows, eight sites at a
// time in the bytes of one word. A byte holds at most 255, so the sums are
// moved to the counts every 255 rows.
void countDerived(const std::uint8_t* rows, std::size_t haplotypes, std::size_t sites, std::uint32_t* counts) {
  std::size_t i = 0;
  for (; i + 8 <= sites; i += 8) {
    for (std::size_t r = 0; r < haplotypes;) {
      const std::size_t stop = haplotypes - r < 255 ? haplotypes : r + 255;
      std::uint64_t sums = 0;
      for (; r < stop; ++r) sums += load8(rows + r * sites + i);
      for (std::size_t b = 0; b < 8; ++b) counts[i + b] += static_cast<std::uint32_t>((sums >> (8 * b)) & 0xff);
    }
  }
  for (; i < sites; ++i)
    for (std::size_t r = 0; r < haplotypes; ++r) counts[i] += rows[r * sites + i];
}

// One row's sites as bits, 64 a word. Eight bytes at a time: the product
// moves byte j to bit 56 + j, and no other partial product reaches the top
// byte.
void packRow(const std::uint8_t* row, std::size_t sites, std::uint64_t* words) {
  std::size_t i = 0;
  for (std::size_t w = 0; i < sites; ++w) {
    std::uint64_t bits = 0;
    for (unsigned shift = 0; shift < 64 && i + 8 <= sites; shift += 8, i += 8)
      bits |= ((load8(row + i) * 0x0102040810204080ULL) >> 56) << shift;
    for (; i < sites && i < (w + 1) * 64; ++i) bits |= std::uint64_t{row[i]} << (i % 64);
    words[w] = bits;
  }
}

void assignGroup(HaplotypeGroup& g, const std::uint8_t* rows, std::size_t haplotypes, std::size_t sites,
                 std::size_t words) {
  g.haplotypes = haplotypes;
  g.derived.assign(sites, 0);
  countDerived(rows, haplotypes, sites, g.derived.data());
  g.rows.resize(haplotypes * words);
  for (std::size_t r = 0; r < haplotypes; ++r) packRow(rows + r * sites, sites, g.rows.data() + r * words);
}

}  // namespace

void Haplotypes::assign(const std::uint8_t* outgroupRows, std::size_t outgroup, const std::uint8_t* ingroupRows,
                        std::size_t ingroup, std::size_t sites) {
  sites_ = sites;
  words_ = (sites + 63) / 64;
  assignGroup(outgroup_, outgroupRows, outgroup, sites, words_);
  assignGroup(ingroup_, ingroupRows, ingroup, sites, words_);
}

bool readHaplotypes(const bpp::SiteContainer& sites, const std::vector<bool>& isOutgroup, Haplotypes& haplotypes) {
  const std::size_t n = sites.getNumberOfSequences();
  const std::size_t length = sites.getNumberOfSites();
  // The outgroup's rows first, then the ingroup's, each group in its order.
  std::vector<std::size_t> rowOf(n);
  std::size_t outgroup = 0;
  for (std::size_t s = 0; s < n; ++s)
    if (isOutgroup[s]) rowOf[s] = outgroup++;
  for (std::size_t s = 0, in = outgroup; s < n; ++s)
    if (!isOutgroup[s]) rowOf[s] = in++;
  std::vector<std::uint8_t> derived(n * length);
  for (std::size_t i = 0; i < length; ++i) {
    const bpp::Site& site = sites.getSite(i);
    for (std::size_t s = 0; s < n; ++s) {
      const int code = site[s];
      if (code != kAncestral && code != kDerived) return false;
      derived[rowOf[s] * length + i] = code == kDerived;
    }
  }
  haplotypes.assign(derived.data(), outgroup, derived.data() + outgroup * length, n - outgroup, length);
  return true;
}

}  // namespace polytab
