// State codes of aligned sequences, stored site by site.
//
// Bio++ containers rebuild a sequence on every fetch and allocate per site;
// the statistics walk this flat copy instead. Every statistic reads a site
// as one contiguous run of codes, in the container's sequence order.
#pragma once

#include <Bpp/PopGen/PolymorphismSequenceContainer.h>
#include <Bpp/Seq/Container/SiteContainer.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace polytab {

struct SiteMatrix {
  std::size_t sequences = 0;
  std::size_t sites = 0;
  std::vector<int> codes;  // codes[site * sequences + sequence]

  const int* site(std::size_t i) const { return codes.data() + i * sequences; }
};

// Every sequence of the container.
SiteMatrix siteMatrix(const bpp::SiteContainer& container);

// The sequences at `rows` (positions in the container), in that order.
SiteMatrix selectRows(const bpp::SiteContainer& container, const std::vector<std::size_t>& rows);

// The sequences whose group number is `group`, in container order, over every
// site. Throws bpp::GroupNotFoundException exactly as
// PolymorphismSequenceContainerTools::extractGroup does when none carries it.
SiteMatrix groupMatrix(const bpp::PolymorphismSequenceContainer& container, std::size_t group);

// The sequences whose group number is `group1` or `group2`, in container order.
SiteMatrix pooledMatrix(const bpp::PolymorphismSequenceContainer& container, std::size_t group1,
                        std::size_t group2);

// Throws the exception that extractGroup raises for a group without sequences.
[[noreturn]] void throwGroupNotFound(std::size_t group);

}  // namespace polytab
