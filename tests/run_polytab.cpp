/*
 * Runs the polytab binary at POLYTAB_BINARY in a child process and captures what it prints. The
 * run can go through the wrapper command taken from POLYTAB_TEST_WRAPPER, and its standard output
 * and standard error go to hidden files of a TempDir that are read back once the child exits.
 * runPolytab passes arguments straight to the binary, while runShell hands a script to bash with
 * $POLYTAB set to the same command line; both end in spawnCollecting. runCases builds on
 * runPolytab, giving each case a fresh directory and comparing all three results exactly.
 */
#include "run_polytab.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

// Passed to each child, so the child inherits this process's environment, including the POLYTAB
// variable set by runShell.
extern char** environ;

namespace polytab_test {

TempDir::TempDir() {
  // mkdtemp rewrites the six trailing X's in place, so the pattern must sit in a writable buffer;
  // std::string::data() gives one.
  std::string pattern = (std::filesystem::temp_directory_path() / "polytab-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing, even if the directory is already
  // gone.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
  const std::string file = path_ + "/" + name;
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before its path is returned; write failures are not reported.
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened copies nothing, which leaves the result empty.
  s << in.rdbuf();
  return s.str();
}

namespace {

// The words of POLYTAB_TEST_WRAPPER, a command (valgrind and its options, for
// instance) that every run of the binary goes through; words are split at
// spaces, so no word of it may hold one.
std::vector<std::string> wrapperWords() {
  std::vector<std::string> words;
  const char* wrapper = std::getenv("POLYTAB_TEST_WRAPPER");
  std::istringstream in(wrapper == nullptr ? "" : wrapper);
  // Extraction with >> splits at any run of whitespace; an unset or empty variable yields no
  // words, so the binary is run directly.
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

namespace {

// Runs argv with standard output and standard error sent to files of `dir`.
RunResult spawnCollecting(const TempDir& dir, std::vector<std::string> argv) {
  std::vector<char*> cargv;
  // The pointers reach into the strings of `argv`, which this function owns by value and keeps
  // alive until the spawn has copied them.
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  const std::string outPath = dir.path() + "/.stdout";
  const std::string errPath = dir.path() + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both files are opened with O_TRUNC, so each run in the same directory overwrites the previous
  // run's output.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  // A wrapper is looked up in PATH; the binary's own path holds a slash.
  if (posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + argv[0]);
  posix_spawn_file_actions_destroy(&actions);
  int wstatus = 0;
  // Blocks until the child ends, so the output files are complete before they are read.
  waitpid(pid, &wstatus, 0);

  RunResult r;
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  // A child killed by a signal reports 128 plus the signal number, as shells do: signal 11 gives
  // 139.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return r;
}

}  // namespace

RunResult runPolytab(const TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = wrapperWords();
  argv.push_back(POLYTAB_BINARY);
  // "@r.ms" becomes dir.path() + "/r.ms", while an empty argument is passed through unchanged.
  for (const std::string& a : args) argv.push_back(!a.empty() && a[0] == '@' ? dir.path() + "/" + a.substr(1) : a);
  return spawnCollecting(dir, std::move(argv));
}

RunResult runShell(const TempDir& dir, const std::string& script) {
  std::string command;
  // The trailing space separates the last wrapper word from the binary's path.
  for (const std::string& word : wrapperWords()) command += word + " ";
  command += POLYTAB_BINARY;
  // setenv changes this test process's own environment, which environ then hands to bash; the
  // variable stays set after the call.
  setenv("POLYTAB", command.c_str(), 1);
  // The script runs after the cd, so relative names in it refer to the files written to `dir`.
  return spawnCollecting(dir, {"bash", "-c", "cd '" + dir.path() + "' && " + script});
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // Searching resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case keeps one case's files and captured output from reaching the
    // next; it is removed at the end of the iteration.
    TempDir dir;
    for (const auto& [file, content] : c.files) dir.write(file, content);
    const RunResult r = runPolytab(dir, c.args);
    EXPECT_EQ(r.out, c.out);
    // The directory name differs on every run, so expected messages name it as "{dir}" and the
    // real path is put in before comparing.
    EXPECT_EQ(r.err, replaceAll(c.err, "{dir}", dir.path()));
    EXPECT_EQ(r.status, c.status);
  }
}

}  // namespace polytab_test
