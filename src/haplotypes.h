// One replicate whose every state is ancestral or derived (A or T, ms's 0
// and 1), held as the report's statistics read it: per group, the derived
// count of every site and every haplotype's derived sites as bits.
#pragma once

#include <Bpp/Seq/Container/SiteContainer.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace polytab {

struct HaplotypeGroup {
  std::size_t haplotypes = 0;
  std::vector<std::uint32_t> derived;  // per site, the haplotypes carrying T
  std::vector<std::uint64_t> rows;     // [haplotype * words + word], bit i % 64: T at site i
};

class Haplotypes {
 public:
  // Takes the replicate's haplotypes, row after row, one 0/1 byte a site (1
  // where the haplotype carries T): `outgroup` rows at `outgroupRows`, then
  // `ingroup` rows at `ingroupRows`. The buffers of the previous replicate
  // are reused, so that a run allocates nothing once they have grown.
  void assign(const std::uint8_t* outgroupRows, std::size_t outgroup, const std::uint8_t* ingroupRows,
              std::size_t ingroup, std::size_t sites);

  std::size_t sites() const { return sites_; }
  std::size_t words() const { return words_; }
  const HaplotypeGroup& outgroup() const { return outgroup_; }
  const HaplotypeGroup& ingroup() const { return ingroup_; }

 private:
  std::size_t sites_ = 0;
  std::size_t words_ = 0;
  HaplotypeGroup outgroup_;
  HaplotypeGroup ingroup_;
};

// True when every state of `sites` is A or T (DNA codes 0 and 3). Fills
// `haplotypes` from it then, the sequences at `isOutgroup` going to the
// outgroup; leaves it in an unspecified state otherwise.
bool readHaplotypes(const bpp::SiteContainer& sites, const std::vector<bool>& isOutgroup, Haplotypes& haplotypes);

}  // namespace polytab
