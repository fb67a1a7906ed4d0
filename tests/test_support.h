// Small helpers shared by the unit tests.
#pragma once

#include <cstddef>
#include <exception>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace polytab_test {

// The message of what `compute` throws, or "no exception".
template <class F>
std::string messageOf(F&& compute) {
  try {
    compute();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no exception";
}

// A double shown to the last bit (sign of a NaN included), or the message
// of what was thrown instead: two outcomes are equal only when both are.
template <class F>
std::string outcome(F&& compute) {
  try {
    std::ostringstream out;
    out << std::hexfloat << static_cast<double>(compute());
    return out.str();
  } catch (const std::exception& e) {
    return std::string("throws: ") + e.what();
  }
}

// `count` haplotypes of `length` sites drawn from `letters`. Each site draws
// from one to three of them, so that constant sites, sites of gaps only and
// the like come up often.
inline std::vector<std::string> randomSequences(std::mt19937& rng, std::size_t count, std::size_t length,
                                                const std::string& letters) {
  std::vector<std::string> sequences(count, std::string(length, ' '));
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  std::uniform_int_distribution<std::size_t> paletteSize(1, 3);
  for (std::size_t i = 0; i < length; ++i) {
    std::string palette;
    for (std::size_t k = paletteSize(rng); k > 0; --k) palette += letters[pick(rng)];
    std::uniform_int_distribution<std::size_t> fromPalette(0, palette.size() - 1);
    for (auto& s : sequences) s[i] = palette[fromPalette(rng)];
  }
  return sequences;
}

}  // namespace polytab_test
