// The fenced command blocks of README.md, read from the file itself so that
// the tests run the commands a user copies, not a copy of them that could
// drift.
#pragma once

#include <string>
#include <vector>

namespace polytab_test {

struct ReadmeBlock {
  std::string section;   // the text of the last "## " or "### " heading above it
  std::string language;  // the fence's info string: "sh" for commands, "text" for the rest
  std::string text;      // the lines between the fences, each with its line feed
  int line = 0;          // line number of the opening fence, from 1
};

// Every ``` block of the Markdown file at `path`, in order. Throws
// std::runtime_error when the file cannot be read or a fence is not closed.
std::vector<ReadmeBlock> readmeBlocks(const std::string& path);

// The "sh" blocks that run polytab, Quick start's aside.
std::vector<ReadmeBlock> readmeCommands(const std::string& path);

}  // namespace polytab_test
