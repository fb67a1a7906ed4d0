// Runs the built polytab binary on files written to a fresh directory and
// collects its standard output, standard error and exit status.
#pragma once

#include <map>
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

std::string readFile(const std::string& path);

}  // namespace polytab_test
