// One replicate's groups, statistics and report line.
#pragma once

#include "haplotypes.h"

#include <Bpp/Seq/Container/VectorSiteContainer.h>

#include <cstdint>
#include <iosfwd>
#include <string>

namespace polytab {

// Writes the report line of the replicate held in `sites` (sequences named
// "out_k" for the outgroup and "in_k" for the ingroup) on std::cout. Writes
// nothing when it throws: every statistic exists before the line begins.
// `sites` is left unchanged.
void processReplicate(const bpp::VectorSiteContainer& sites, std::string label, std::uint32_t identifier,
                      double value);

// The same line, the statistics read from `haplotypes`, which holds the A/T
// states of `sites` grouped as its names say (the driver fills both as it
// reads). Throws bpp::Exception when their sizes disagree.
void processReplicate(const bpp::VectorSiteContainer& sites, const Haplotypes& haplotypes, const std::string& label,
                      std::uint32_t identifier, double value);

// The identifier, value and label fields that open every report line.
void writeLeadingFields(std::ostream& out, std::uint32_t identifier, double value, const std::string& label);

// Ends a report line: a line feed and a flush. Throws bpp::Exception with
// the system's reason when the stream cannot take them.
void endLine(std::ostream& out);

// The line of a replicate without sites: the leading fields, eight 0 and
// four NA in place of the statistics.
void writeNoSiteLine(std::uint32_t identifier, double value, const std::string& label);

}  // namespace polytab
