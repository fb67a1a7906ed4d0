#include "replicate.h"

#include "report_statistics.h"
#include "site_matrix.h"

#include <Bpp/Exceptions.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <vector>

namespace polytab {

namespace {

constexpr std::size_t kIngroup = 1;
constexpr std::size_t kOutgroup = 2;

// The first "_"-separated token of the name decides: "out" is the outgroup,
// anything else (the driver's "in" included) the ingroup.
bool isOutgroupName(const std::string& name) {
  const std::size_t begin = name.find_first_not_of('_');
  if (begin == std::string::npos) return false;
  const std::size_t end = name.find('_', begin);
  return name.compare(begin, end == std::string::npos ? std::string::npos : end - begin, "out") == 0;
}

// Room for any double in six significant digits ("-1.79769e+308") and more.
constexpr std::size_t kRealWidth = 32;

// The default format of an output stream for a real: "%.6g", -nan and inf
// included, which to_chars's general format with precision 6 reproduces.
char* writeReal(char* at, double value) {
  return std::to_chars(at, at + kRealWidth, value, std::chars_format::general, 6).ptr;
}

// Fields 4 to 15, written only once every statistic exists.
void writeReport(std::uint32_t identifier, double value, const std::string& label, const ReplicateReport& r) {
  const double fields[] = {r.outgroup.segregatingSites, r.ingroup.segregatingSites, r.outgroup.thetaW,
                           r.ingroup.thetaW,           r.outgroup.pi,              r.ingroup.pi,
                           r.meanDifferences,          r.fst,                      r.outgroup.tajimaD,
                           r.ingroup.tajimaD,          r.outgroup.pi - r.outgroup.thetaH,
                           r.ingroup.pi - r.ingroup.thetaH};
  char text[sizeof fields / sizeof fields[0] * (kRealWidth + 1)];
  char* at = text;
  for (double f : fields) {
    *at++ = ',';
    at = writeReal(at, f);
  }
  writeLeadingFields(std::cout, identifier, value, label);
  std::cout.write(text, at - text);
  endLine(std::cout);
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

void writeNoSiteLine(std::uint32_t identifier, double value, const std::string& label) {
  writeLeadingFields(std::cout, identifier, value, label);
  std::cout << ",0,0,0,0,0,0,0,0,NA,NA,NA,NA";
  endLine(std::cout);
}

void writeLeadingFields(std::ostream& out, std::uint32_t identifier, double value, const std::string& label) {
  char text[16 + kRealWidth];
  char* at = std::to_chars(text, text + 16, identifier).ptr;
  *at++ = ',';
  at = writeReal(at, value);
  *at++ = ',';
  out.write(text, at - text);
  out.write(label.data(), static_cast<std::streamsize>(label.size()));
}

void processReplicate(const bpp::VectorSiteContainer& sites, std::string label, std::uint32_t identifier,
                      double value) {
  const std::vector<std::string> names = sites.getSequencesNames();
  std::vector<bool> isOutgroup(names.size());
  std::vector<std::size_t> ingroupRows;
  std::vector<std::size_t> outgroupRows;
  for (std::size_t i = 0; i < names.size(); ++i) {
    isOutgroup[i] = isOutgroupName(names[i]);
    (isOutgroup[i] ? outgroupRows : ingroupRows).push_back(i);
  }
  // Both groups must exist even for a replicate without sites.
  if (ingroupRows.empty()) throwGroupNotFound(kIngroup);
  if (outgroupRows.empty()) throwGroupNotFound(kOutgroup);
  if (sites.getNumberOfSites() == 0) return writeNoSiteLine(identifier, value, label);

  Haplotypes haplotypes;
  if (readHaplotypes(sites, isOutgroup, haplotypes)) return writeReport(identifier, value, label, reportOf(haplotypes));
  const ReplicateReport report =
      reportOf(selectRows(sites, outgroupRows), selectRows(sites, ingroupRows), siteMatrix(sites));
  writeReport(identifier, value, label, report);
}

void processReplicate(const bpp::VectorSiteContainer& sites, const Haplotypes& haplotypes, const std::string& label,
                      std::uint32_t identifier, double value) {
  const std::size_t sequences = haplotypes.outgroup().haplotypes + haplotypes.ingroup().haplotypes;
  if (sites.getNumberOfSequences() != sequences || sites.getNumberOfSites() != haplotypes.sites())
    throw bpp::Exception("processReplicate: the haplotypes are not those of the container.");
  if (haplotypes.ingroup().haplotypes == 0) throwGroupNotFound(kIngroup);
  if (haplotypes.outgroup().haplotypes == 0) throwGroupNotFound(kOutgroup);
  if (haplotypes.sites() == 0) return writeNoSiteLine(identifier, value, label);
  writeReport(identifier, value, label, reportOf(haplotypes));
}

}  // namespace polytab
