// Runs the built polytab binary on files written to a fresh directory and
// collects its standard output, standard error and exit status.
#pragma once

#include <map>
#include <utility>
#include <string>
#include <vector>

namespace polytab_test {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;
};

// A directory under the system's temporary directory, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// Runs polytab with `args`; every "@name" argument is replaced by the path of
// `name` in `dir`.
RunResult runPolytab(const TempDir& dir, const std::vector<std::string>& args);

// Runs `script` with bash in `dir`, where "$POLYTAB" runs the binary, and
// collects the shell's standard output, standard error and exit status.
RunResult runShell(const TempDir& dir, const std::string& script);

std::string readFile(const std::string& path);

std::string replaceAll(std::string text, const std::string& from, const std::string& to);

// The usual command line: result file r.ms, outgroup 2, identifier file ids.
inline const std::vector<std::string> kArgs{"@r.ms", "2", "@ids"};
inline const std::string kToInt = "TextTools::toInt(). Invalid number specification: ";
inline const std::string kToDouble = "TextTools::toDouble(). Invalid number specification: ";

// One end-to-end run and everything it must print.
struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // name, content
  std::vector<std::string> args;                           // "@name" is the path of file `name`
  std::string out;
  std::string err;  // "{dir}" is the directory that holds the files
  int status;
};

// Runs every case in a fresh directory and checks its standard output,
// standard error and exit status exactly.
void runCases(const std::vector<Case>& cases);

}  // namespace polytab_test
