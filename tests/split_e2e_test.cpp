// The chunked cluster workflow runs polytab on pieces of one ms output and
// joins the reports: that is only sound if a piece of whole replicates, with
// its slice of the identifiers, reports exactly those replicates' lines.
#include "run_polytab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace polytab_test;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

TEST(SplitRun, PiecesOfWholeReplicatesJoinToTheWholeReport) {
  const std::string ms = readFile(std::string(POLYTAB_EXAMPLES) + "/ms-tbs-n12.ms");
  const std::vector<std::string> ids = linesOf(readFile(std::string(POLYTAB_EXAMPLES) + "/ms-tbs-n12.ids"));

  // Replicate r is lines starts[r] up to starts[r + 1]; the command line and
  // seed before the first "//" go with the first piece.
  const std::vector<std::string> lines = linesOf(ms);
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("//", 0) == 0) starts.push_back(i);
  ASSERT_EQ(starts.size(), 40u);
  ASSERT_EQ(ids.size(), 40u);
  const std::size_t replicates = starts.size();
  starts.front() = 0;
  starts.push_back(lines.size());

  TempDir dir;
  const RunResult whole = runPolytab(dir, {POLYTAB_EXAMPLES "/ms-tbs-n12.ms", "4", POLYTAB_EXAMPLES "/ms-tbs-n12.ids"});
  ASSERT_EQ(whole.status, 0);
  ASSERT_EQ(whole.err, "");
  ASSERT_EQ(linesOf(whole.out).size(), replicates);

  struct Piece {
    std::size_t of;  // the number of pieces the file was cut into
    std::string ms, ids;
    RunResult result;
  };
  std::vector<Piece> pieces;
  for (std::size_t count : {2, 3, 40})
    for (std::size_t p = 0; p < count; ++p) {
      // Pieces of 13, 13 and 14 replicates for three: uneven on purpose.
      const std::size_t from = p * replicates / count, to = (p + 1) * replicates / count;
      Piece piece{count, "", "", {}};
      for (std::size_t i = starts[from]; i < starts[to]; ++i) piece.ms += lines[i];
      for (std::size_t r = from; r < to; ++r) piece.ids += ids[r];
      pieces.push_back(std::move(piece));
    }

  // Run side by side, each in a directory of its own: under valgrind the 45
  // runs one after the other would take half a minute.
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers(std::max(1u, std::thread::hardware_concurrency()));
  for (std::thread& w : workers)
    w = std::thread([&] {
      for (std::size_t i; (i = next++) < pieces.size();) {
        TempDir own;
        own.write("piece.ms", pieces[i].ms);
        own.write("piece.ids", pieces[i].ids);
        pieces[i].result = runPolytab(own, {"@piece.ms", "4", "@piece.ids"});
      }
    });
  for (std::thread& w : workers) w.join();

  for (std::size_t first = 0; first < pieces.size(); first += pieces[first].of) {
    SCOPED_TRACE(std::to_string(pieces[first].of) + " pieces");
    std::string joined;
    for (std::size_t p = first; p < first + pieces[first].of; ++p) {
      SCOPED_TRACE("piece " + std::to_string(p - first));
      EXPECT_EQ(pieces[p].result.status, 0);
      EXPECT_EQ(pieces[p].result.err, "");
      joined += pieces[p].result.out;
    }
    EXPECT_EQ(joined, whole.out);
  }
}

}  // namespace
