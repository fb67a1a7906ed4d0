// End-to-end runs the way ms output reaches polytab in a pipeline: through
// /dev/stdin, process substitution and named FIFOs, each checked against the
// run on the same regular files; and output that cannot be written.
#include "run_polytab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace polytab_test;

struct Input {
  std::string ms;
  std::string ids;
};

Input example() {
  return {readFile(std::string(POLYTAB_EXAMPLES) + "/ms-tbs-n12.ms"),
          readFile(std::string(POLYTAB_EXAMPLES) + "/ms-tbs-n12.ids")};
}

// 180 kB, many read buffers; 1,200 replicates whose report exceeds a pipe's
// capacity.
Input thirtyExamples() {
  const Input one = example();
  Input big;
  for (int i = 0; i < 30; ++i) {
    big.ms += one.ms;
    big.ids += one.ids;
  }
  return big;
}

// Runs `input` as regular files and then handed over through a pipe in every
// form; each piped run must print what the regular one printed.
void expectEveryPipeGivesTheRegularOutput(const Input& input) {
  const std::vector<std::pair<const char*, std::string>> scripts{
      {"result file on /dev/stdin", "cat r.ms | $POLYTAB /dev/stdin 4 ids"},
      {"result file by process substitution", "$POLYTAB <(cat r.ms) 4 ids"},
      {"identifier file on /dev/stdin", "cat ids | $POLYTAB r.ms 4 /dev/stdin"},
      {"identifier file by process substitution", "$POLYTAB r.ms 4 <(cat ids)"},
      {"both files by process substitution", "$POLYTAB <(cat r.ms) 4 <(cat ids)"},
      {"result file as a named FIFO", "mkfifo f.ms && { cat r.ms > f.ms & } && $POLYTAB f.ms 4 ids"},
      {"identifier file as a named FIFO", "mkfifo f.ids && { cat ids > f.ids & } && $POLYTAB r.ms 4 f.ids"},
  };
  TempDir dir;
  dir.write("r.ms", input.ms);
  dir.write("ids", input.ids);
  const RunResult regular = runPolytab(dir, {"@r.ms", "4", "@ids"});
  ASSERT_EQ(regular.status, 0);
  ASSERT_EQ(regular.err, "");
  ASSERT_FALSE(regular.out.empty());
  for (const auto& [name, script] : scripts) {
    SCOPED_TRACE(name);
    TempDir run;
    run.write("r.ms", input.ms);
    run.write("ids", input.ids);
    const RunResult piped = runShell(run, script);
    EXPECT_EQ(piped.out, regular.out);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.status, 0);
  }
}

TEST(PipedInput, SmallerThanOneReadBuffer) { expectEveryPipeGivesTheRegularOutput(example()); }

TEST(PipedInput, ManyReadBuffers) { expectEveryPipeGivesTheRegularOutput(thirtyExamples()); }

TEST(PipedInput, LinesLongerThanTheReadBuffer) {
  const std::size_t sites = 70000;  // 70 kB a line
  Input wide{"//\twide\t1\t5\nsegsites: 70000\npositions: 0.5\n", "1\n"};
  for (std::size_t h = 0; h < 5; ++h) {
    std::string line(sites, '0');
    for (std::size_t i = h; i < sites; i += 3 + h) line[i] = '1';
    wide.ms += line + "\n";
  }
  expectEveryPipeGivesTheRegularOutput(wide);
}

TEST(UnwritableOutput, EndsTheRun) {
  const Input big = thirtyExamples();
  const std::string full = "ERROR!!! Standard output cannot be written: No space left on device\n";
  struct Unwritable {
    const char* name;
    std::string script;
    std::string err;
    int status;
  };
  const std::vector<Unwritable> cases{
      {"full device", "$POLYTAB r.ms 4 ids > /dev/full", full, 1},
      {"usage line on a full device", "$POLYTAB > /dev/full", full, 1},
      // head leaves after the first line; with SIGPIPE ignored the next
      // write fails instead of killing the process.
      {"closed pipe", "trap '' PIPE; $POLYTAB r.ms 4 ids | head -n 1 > /dev/null; exit ${PIPESTATUS[0]}",
       "ERROR!!! Standard output cannot be written: Broken pipe\n", 1},
      // With SIGPIPE at its default, as in a plain pipeline, the signal ends
      // the run silently, as it ends any filter. The report is larger than
      // the pipe holds, so polytab is still writing when head leaves; env
      // restores the default in case whatever runs the tests ignores it.
      {"reader that leaves",
       "env --default-signal=PIPE $POLYTAB r.ms 4 ids | head -n 1 > /dev/null; exit ${PIPESTATUS[0]}", "", 128 + 13},
  };
  for (const Unwritable& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("r.ms", big.ms);
    dir.write("ids", big.ids);
    const RunResult r = runShell(dir, c.script);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

}  // namespace
