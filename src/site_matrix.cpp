/*
 * Copies the state codes of a Bio++ site container into a flat SiteMatrix, site by site, so each
 * site's codes lie together in the order of the chosen sequences. siteMatrix copies every
 * sequence; selectRows copies the listed rows. groupMatrix and pooledMatrix pick rows by group
 * number and pass them to selectRows.
 */
#include "site_matrix.h"

#include <Bpp/PopGen/GeneralExceptions.h>

namespace polytab {

namespace {

// A site keeps its codes in one vector; element 0's address spans them all
// and spares a virtual call per element.
const int* siteCodes(const bpp::Site& site) { return site.size() == 0 ? nullptr : &site[0]; }

}  // namespace

SiteMatrix selectRows(const bpp::SiteContainer& container, const std::vector<std::size_t>& rows) {
  SiteMatrix m;
  m.sequences = rows.size();
  m.sites = container.getNumberOfSites();
  // Each site then writes rows.size() codes, so `out` fills the buffer exactly: 3 rows over 2
  // sites gives 6 codes.
  m.codes.resize(m.sequences * m.sites);
  int* out = m.codes.data();
  for (std::size_t i = 0; i < m.sites; ++i) {
    const int* content = siteCodes(container.getSite(i));
    // Each row must be below the container's number of sequences.
    for (std::size_t r : rows) *out++ = content[r];
  }
  return m;
}

SiteMatrix siteMatrix(const bpp::SiteContainer& container) {
  SiteMatrix m;
  m.sequences = container.getNumberOfSequences();
  m.sites = container.getNumberOfSites();
  m.codes.reserve(m.sequences * m.sites);
  for (std::size_t i = 0; i < m.sites; ++i) {
    const bpp::Site& site = container.getSite(i);
    const int* content = siteCodes(site);
    // Appends each site's full length of codes.
    m.codes.insert(m.codes.end(), content, content + site.size());
  }
  return m;
}

void throwGroupNotFound(std::size_t group) {
  throw bpp::GroupNotFoundException("PolymorphismSequenceContainerTools::extractGroup: group_id not found.",
                                    group);
}

SiteMatrix groupMatrix(const bpp::PolymorphismSequenceContainer& container, std::size_t group) {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < container.getNumberOfSequences(); ++i)
    if (container.getGroupId(i) == group) rows.push_back(i);
  // An empty group throws here; pooledMatrix instead returns a matrix without sequences, which
  // checkHasElements in statistics.cpp turns into its own error.
  if (rows.empty()) throwGroupNotFound(group);
  return selectRows(container, rows);
}

SiteMatrix pooledMatrix(const bpp::PolymorphismSequenceContainer& container, std::size_t group1,
                        std::size_t group2) {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < container.getNumberOfSequences(); ++i) {
    std::size_t g = container.getGroupId(i);
    if (g == group1 || g == group2) rows.push_back(i);
  }
  return selectRows(container, rows);
}

}  // namespace polytab
