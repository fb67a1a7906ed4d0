// Small helpers shared by the unit tests.
#pragma once

#include <exception>
#include <string>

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

}  // namespace polytab_test
