// What the statistics need to know of an alphabet's state codes, read once
// from a bpp::Alphabet so that the kernels make no virtual call per element.
#pragma once

#include <Bpp/Seq/Alphabet/Alphabet.h>

#include <vector>

namespace polytab {

// Whether `code` is one of the resolved states 0 to resolvedStates - 1, in
// one unsigned comparison: a negative code wraps above every K. The kernels'
// inner loops call it with K held in a local.
inline bool isResolvedCode(int code, int resolvedStates) {
  return static_cast<unsigned>(code) < static_cast<unsigned>(resolvedStates);
}

struct AlphabetCodes {
  // K, Alphabet::getSize(): the resolved states are the codes 0 to K-1, the
  // states that diversity and theta-H count.
  int resolvedStates = 0;
  // Whether a code is neither the gap nor unresolved (Alphabet::isGap,
  // isUnresolved): the codes a pair distance compares and a complete site
  // holds. Indexed by code - lowestCode.
  int lowestCode = 0;
  std::vector<bool> comparable;
  // K <= 4 and every code of the alphabet is comparable exactly when it is
  // resolved (the gap is neither): a code is then judged by its range alone
  // and a resolved one fits two bits.
  bool twoBitStates = false;

  bool isResolved(int code) const { return isResolvedCode(code, resolvedStates); }
  bool isComparable(int code) const {
    const long i = static_cast<long>(code) - lowestCode;
    return i >= 0 && i < static_cast<long>(comparable.size()) && comparable[static_cast<std::size_t>(i)];
  }
};

AlphabetCodes alphabetCodes(const bpp::Alphabet& alphabet);

// The codes of bpp::DNA, the alphabet of the replicates the tool reads.
const AlphabetCodes& dnaCodes();

}  // namespace polytab
