#include "replicate.h"

#include "group_statistics.h"
#include "site_matrix.h"

#include <Bpp/Exceptions.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

namespace polytab {

const char* const kNoSiteFields = ",0,0,0,0,0,0,0,0,NA,NA,NA,NA";

namespace {

constexpr std::size_t kIngroup = 1;
constexpr std::size_t kOutgroup = 2;

// The first "_"-separated token of the name decides: "out" is the outgroup,
// anything else (the driver's "in" included) the ingroup.
std::size_t groupOfName(const std::string& name) {
  const std::size_t begin = name.find_first_not_of('_');
  if (begin == std::string::npos) return kIngroup;
  const std::size_t end = name.find('_', begin);
  return name.compare(begin, end == std::string::npos ? std::string::npos : end - begin, "out") == 0 ? kOutgroup
                                                                                                       : kIngroup;
}

struct GroupStatistics {
  double segregatingSites;
  double thetaW;
  double pi;
  double thetaH;
  double tajimaD;
};

GroupStatistics measure(const SiteMatrix& group, const std::vector<int>& ancestral) {
  GroupStatistics g;
  g.segregatingSites = static_cast<double>(segregatingSitesOf(group));
  g.thetaW = wattersonTheta(g.segregatingSites, group.sequences);
  g.pi = diversityOf(group, false);
  g.thetaH = thetaHOf(group, ancestral.data());
  // Tajima's D is undefined without segregating sites; the report marks it.
  g.tajimaD = g.segregatingSites == 0 ? -999 : tajimaD(g.pi, g.thetaW, g.segregatingSites, group.sequences);
  return g;
}

}  // namespace

void endLine(std::ostream& out) {
  errno = 0;
  out << '\n';
  out.flush();
  if (out) return;
  // A full disk or a closed pipe: the line is lost, so the run must not go
  // on as if it had been written.
  const int reason = errno;
  throw bpp::Exception(reason == 0 ? std::string("ERROR!!! Standard output cannot be written.")
                                   : std::string("ERROR!!! Standard output cannot be written: ") + std::strerror(reason));
}

void writeLeadingFields(std::ostream& out, std::uint32_t identifier, double value, const std::string& label) {
  out << identifier << ',' << value << ',' << label;
}

void processReplicate(const bpp::VectorSiteContainer& sites, std::string label, std::uint32_t identifier,
                      double value) {
  std::vector<std::size_t> ingroupRows;
  std::vector<std::size_t> outgroupRows;
  const std::vector<std::string> names = sites.getSequencesNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    (groupOfName(names[i]) == kOutgroup ? outgroupRows : ingroupRows).push_back(i);
  // Both groups must exist even for a replicate without sites.
  if (ingroupRows.empty()) throwGroupNotFound(kIngroup);
  if (outgroupRows.empty()) throwGroupNotFound(kOutgroup);

  if (sites.getNumberOfSites() == 0) {
    writeLeadingFields(std::cout, identifier, value, label);
    std::cout << kNoSiteFields;
    endLine(std::cout);
    return;
  }

  const SiteMatrix ingroup = selectRows(sites, ingroupRows);
  const SiteMatrix outgroup = selectRows(sites, outgroupRows);
  // ms codes the ancestral state as 0, which the reader turns into A.
  const std::vector<int> ancestral(sites.getNumberOfSites(), 0);

  const GroupStatistics out = measure(outgroup, ancestral);
  const GroupStatistics in = measure(ingroup, ancestral);
  const double between = meanDifferencesOf(ingroup, outgroup);
  // Every sequence is in one of the two groups, so the pool is the replicate.
  const double fst = fstOf(in.pi, out.pi, diversityOf(siteMatrix(sites), false));

  std::ostream& o = std::cout;
  writeLeadingFields(o, identifier, value, label);
  o << ',' << out.segregatingSites << ',' << in.segregatingSites << ',' << out.thetaW << ',' << in.thetaW << ','
    << out.pi << ',' << in.pi << ',' << between << ',' << fst << ',' << out.tajimaD << ',' << in.tajimaD << ','
    << out.pi - out.thetaH << ',' << in.pi - in.thetaH;
  endLine(o);
}

}  // namespace polytab
