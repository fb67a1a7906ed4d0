/*
 * Splits a Markdown file into fenced blocks by scanning lines and toggling on any line that starts
 * with ```. Each block is tagged with the latest "## " or "### " heading above it. readmeCommands
 * then keeps the "sh" blocks that mention polytab, outside sections whose heading starts with
 * "Quick start".
 */
#include "readme_blocks.h"

#include <fstream>
#include <stdexcept>

namespace polytab_test {

std::vector<ReadmeBlock> readmeBlocks(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<ReadmeBlock> blocks;
  std::string section;
  bool inside = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (inside) {
      // A closing fence is any line starting with ```, so whatever follows the backticks on that
      // line is dropped.
      if (line.rfind("```", 0) == 0)
        inside = false;
      else
        blocks.back().text += line + "\n";
    } else if (line.rfind("```", 0) == 0) {
      inside = true;
      // inside is set only together with this push, so the blocks.back() calls above and below
      // always find a block.
      blocks.push_back({section, line.substr(3), "", number});
    } else if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0) {
      // The section is the text after the first space, so "### Other simulators: scrm" gives
      // "Other simulators: scrm".
      section = line.substr(line.find(' ') + 1);
    }
  }
  if (inside) throw std::runtime_error(path + ": the block opened at line " + std::to_string(blocks.back().line) +
                                       " is not closed");
  return blocks;
}

std::vector<ReadmeBlock> readmeCommands(const std::string& path) {
  std::vector<ReadmeBlock> commands;
  for (ReadmeBlock& b : readmeBlocks(path))
    if (b.language == "sh" && b.section.rfind("Quick start", 0) != 0 && b.text.find("polytab") != std::string::npos)
      commands.push_back(std::move(b));
  return commands;
}

}  // namespace polytab_test
