// The whole bundled example (real ms output) against a plain recomputation of
// every field from the haplotypes, in the same order of evaluation, so the
// lines must agree to the last printed digit.
#include "readme_blocks.h"
#include "run_polytab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Haplotypes = std::vector<std::string>;  // '0' and '1'

// Sums 1/i for i from 1 to n-1, adding each term on the left as the reference order does; n=4
// gives 1+1/2+1/3 ≈ 1.8333, and n ≤ 1 gives 0.
double a1Of(std::size_t n) {
  double a1 = 0;
  for (std::size_t i = 1; i < n; ++i) a1 = 1.0 / double(i) + a1;
  return a1;
}

std::size_t derivedAt(const Haplotypes& g, std::size_t site) {
  std::size_t c = 0;
  for (const std::string& h : g) c += h[site] == '1';
  return c;
}

// A site counts when its derived count is neither 0 nor the group size; g must hold at least one
// haplotype, since g[0] gives the site count.
double segregating(const Haplotypes& g) {
  double s = 0;
  for (std::size_t i = 0; i < g[0].size(); ++i) {
    const std::size_t c = derivedAt(g, i);
    if (c != 0 && c != g.size()) s += 1;
  }
  return s;
}

// Each segregating site adds 1 minus the chance that two distinct draws share an allele. For n=4,
// t=1: x = (3·2 + 1·0)/12 = 0.5, so the site adds 0.5. Groups under two haplotypes give 0.
double pi(const Haplotypes& g) {
  const std::size_t n = g.size();
  double sum = 0;
  if (n < 2) return sum;
  for (std::size_t i = 0; i < g[0].size(); ++i) {
    const std::size_t t = derivedAt(g, i);
    if (t == 0 || t == n) continue;
    double x = 0;
    for (std::size_t c : {n - t, t}) x = x + double(c * (c - 1)) / double(n * (n - 1));
    sum = (1 - x) + sum;
  }
  return sum;
}

// Unlike pi, a site where every haplotype is derived still adds: for n=5, t=5 it adds 2·25/20 =
// 2.5.
double thetaH(const Haplotypes& g) {
  const std::size_t n = g.size();
  double sum = 0;
  if (n < 2) return sum;
  for (std::size_t i = 0; i < g[0].size(); ++i) {
    const std::size_t t = derivedAt(g, i);
    if (t != 0) sum = sum + double(2 * t * t) / double(n * (n - 1));
  }
  return sum;
}

// For size 3, a1=1.5 and a2=1.25 make c1 and c2 zero in exact arithmetic, so the root is near 0
// and the result is inf, -inf or nan depending on rounding.
double tajimaD(double p, double w, double s, std::size_t size) {
  const double n = double(size);
  double a1 = 0, a2 = 0;
  for (std::size_t i = 1; i < size; ++i) {
    a1 = 1.0 / double(i) + a1;
    a2 = 1.0 / (double(i) * double(i)) + a2;
  }
  const double b1 = (1 + n) / (3 * (n - 1));
  const double b2 = (((n * n + n) + 3) * 2) / ((n * 9) * (n - 1));
  const double c1 = b1 - 1 / a1;
  const double c2 = (b2 - (2 + n) / (a1 * n)) + a2 / (a1 * a1);
  const double e1 = c1 / a1, e2 = c2 / (a1 * a1 + a2);
  return (p - w) / std::sqrt(e1 * s + (s * e2) * (s - 1));
}

// Builds one report line: id, value, label, then S, theta-W, pi and theta-H minus pi terms per
// group. The outgroup is the first outgroupSize haplotypes, and outgroupSize must not exceed
// all.size(). Fst uses pi of the pooled haplotypes.
std::string expectedLine(const std::string& id, const std::string& value, const std::string& label,
                         const Haplotypes& all, std::size_t outgroupSize) {
  std::ostringstream line;
  line << static_cast<std::uint32_t>(std::stol(id)) << ',' << std::stod(value) << ',' << label;
  const std::size_t sites = all[0].size();
  // recomputedReport passes {""} for "segsites: 0", so a replicate without sites gets zeros and NA
  // for the last four fields.
  if (sites == 0) return line.str() + ",0,0,0,0,0,0,0,0,NA,NA,NA,NA";
  const Haplotypes out(all.begin(), all.begin() + outgroupSize), in(all.begin() + outgroupSize, all.end());
  const double sOut = segregating(out), sIn = segregating(in);
  const double wOut = sOut / a1Of(out.size()), wIn = sIn / a1Of(in.size());
  const double piOut = pi(out), piIn = pi(in);
  double pairs = 0;
  for (const std::string& a : in)
    for (const std::string& b : out) {
      std::size_t same = 0;
      for (std::size_t i = 0; i < sites; ++i) same += a[i] == b[i];
      pairs = pairs + (1 - double(same) / double(sites));
    }
  // Mean per-site difference over all ingroup×outgroup pairs, scaled back to a count of differing
  // sites.
  const double between = double(sites) * (pairs / double(in.size() * out.size()));
  const double fst = 1 - ((piIn + piOut) / 2) / pi(all);
  // -999 marks a group without segregating sites and keeps tajimaD from dividing by a zero S.
  const double dOut = sOut == 0 ? -999 : tajimaD(piOut, wOut, sOut, out.size());
  const double dIn = sIn == 0 ? -999 : tajimaD(piIn, wIn, sIn, in.size());
  line << ',' << sOut << ',' << sIn << ',' << wOut << ',' << wIn << ',' << piOut << ',' << piIn << ',' << between
       << ',' << fst << ',' << dOut << ',' << dIn << ',' << piOut - thetaH(out) << ',' << piIn - thetaH(in);
  return line.str();
}

// The next line that is not empty: ms and scrm differ in the blank lines
// they put between replicates.
bool nextNonBlank(std::istream& in, std::string& line) {
  while (std::getline(in, line))
    if (!line.empty()) return true;
  return false;
}

// The report recomputed from ms-format text whose "//" lines carry a label, a
// value and the haplotype count, tab-separated.
std::string recomputedReport(std::istream& msIn, std::istream& idIn, std::size_t outgroup) {
  std::string expected, line;
  while (std::getline(msIn, line)) {
    if (line.rfind("//", 0) != 0) continue;
    std::string id, label, value, count, segsites;
    // Consumes one id for each "//" line, so the ids file must list one per replicate, in order.
    idIn >> id;
    // substr(3) skips "//" and the tab after it; the label, value and haplotype count follow,
    // tab-separated.
    std::istringstream header(line.substr(3));
    std::getline(header, label, '\t');
    std::getline(header, value, '\t');
    std::getline(header, count, '\t');
    nextNonBlank(msIn, segsites);
    // Only this exact text skips the positions and haplotype lines, which ms format omits when
    // there are no sites.
    if (segsites == "segsites: 0") {
      expected += expectedLine(id, value, label, {""}, 0) + "\n";
      continue;
    }
    nextNonBlank(msIn, line);  // positions
    // The count from the header decides how many non-blank lines are read as haplotypes.
    Haplotypes all(std::stoul(count));
    for (std::string& h : all) nextNonBlank(msIn, h);
    expected += expectedLine(id, value, label, all, outgroup) + "\n";
  }
  return expected;
}

TEST(ReferenceRecomputation, BundledExampleLineByLine) {
  const std::string ms = std::string(POLYTAB_EXAMPLES) + "/ms-tbs-n12.ms";
  const std::string ids = std::string(POLYTAB_EXAMPLES) + "/ms-tbs-n12.ids";
  const std::size_t outgroup = 4;

  std::ifstream msIn(ms), idIn(ids);
  ASSERT_TRUE(msIn && idIn);
  const std::string expected = recomputedReport(msIn, idIn, outgroup);

  polytab_test::TempDir dir;
  // Passes the same outgroup size of 4 to polytab that was used in the recomputation.
  const polytab_test::RunResult r = polytab_test::runPolytab(dir, {ms, std::to_string(outgroup), ids});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 40);
  EXPECT_EQ(r.out, expected);
}

// README's scrm command, run as written with the built polytab, against the
// recomputation from what the command's own scrm-and-awk part writes.
TEST(ReferenceRecomputation, ReadmeScrmCommand) {
  using namespace polytab_test;
  TempDir dir;
  // A missing scrm must fail, not skip: scripts/test installs it.
  ASSERT_EQ(runShell(dir, "command -v scrm").status, 0) << "scrm is not on PATH";

  std::string block;
  // The loop keeps the last block that matches.
  for (const ReadmeBlock& b : readmeBlocks(POLYTAB_README))
    if (b.section == "Other simulators: scrm" && b.language == "sh" &&
        b.text.find("scrm 12 40 -t 8 -seed 1") != std::string::npos)
      block = b.text;
  ASSERT_NE(block, "") << "no scrm block in " << POLYTAB_README;

  // The pipeline on one line, cut into the simulation and polytab's command.
  std::istringstream lines(replaceAll(block, "\\\n", ""));
  // With continuation lines joined, the pipeline is the first line that holds "scrm 12 40".
  std::string pipeline;
  while (std::getline(lines, pipeline) && pipeline.find("scrm 12 40") == std::string::npos) {
  }
  // The text after the bar is read as polytab's name and its three arguments: ms file, outgroup
  // size and ids file.
  const std::size_t bar = pipeline.find("| polytab ");
  ASSERT_NE(bar, std::string::npos) << pipeline;
  std::istringstream polytabCommand(pipeline.substr(bar + 1));
  std::string name, msArg, outgroupArg, idsArg;
  polytabCommand >> name >> msArg >> outgroupArg >> idsArg;
  // polytab reads the simulation from /dev/stdin, so the separately captured scrm output can take
  // its place in the recomputation.
  ASSERT_EQ(msArg, "/dev/stdin");

  const std::string binDir = std::filesystem::path(POLYTAB_BINARY).parent_path().string();
  // Runs the whole block with the built polytab first on PATH. This writes report.csv and the ids
  // file into dir.
  const RunResult run = runShell(dir, "PATH='" + binDir + "':\"$PATH\"; set -eo pipefail\n" + block);
  ASSERT_EQ(run.err, "");
  ASSERT_EQ(run.status, 0);
  // The block's scrm uses "-seed 1", checked above, so running the part before the bar again
  // yields the same replicates polytab saw.
  const RunResult simulated = runShell(dir, "set -o pipefail; " + pipeline.substr(0, bar));
  ASSERT_EQ(simulated.err, "");
  ASSERT_EQ(simulated.status, 0);

  std::istringstream msIn(simulated.out);
  std::ifstream idIn(dir.path() + "/" + idsArg);
  ASSERT_TRUE(idIn) << idsArg;
  const std::string expected = recomputedReport(msIn, idIn, std::stoul(outgroupArg));
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 40);
  // Fields 4 and 5: segregating sites of the outgroup and of the ingroup.
  std::istringstream report(expected);
  // Counts replicates where both groups segregate, so the comparison covers real statistics and
  // not only zero and NA lines.
  int bothSegregate = 0;
  for (std::string line; std::getline(report, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f(5);
    for (std::string& field : f) std::getline(fields, field, ',');
    bothSegregate += f[3] != "0" && f[4] != "0";
  }
  EXPECT_GT(bothSegregate, 0);
  EXPECT_EQ(readFile(dir.path() + "/report.csv"), expected);
}

}  // namespace
