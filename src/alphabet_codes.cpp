/*
 * Reads a bpp::Alphabet's state codes once into an AlphabetCodes table; dnaCodes builds the DNA
 * table on its first call, and every later call shares that one table.
 */
#include "alphabet_codes.h"

#include <Bpp/Seq/Alphabet/DNA.h>

#include <algorithm>

namespace polytab {

AlphabetCodes alphabetCodes(const bpp::Alphabet& alphabet) {
  AlphabetCodes a;
  a.resolvedStates = static_cast<int>(alphabet.getSize());
  const std::vector<int>& codes = alphabet.getSupportedInts();
  // The gap code seeds the range, so the comparable table covers it whether or not
  // getSupportedInts lists it.
  int lowest = alphabet.getGapCharacterCode(), highest = lowest;
  for (int code : codes) {
    lowest = std::min(lowest, code);
    highest = std::max(highest, code);
  }
  a.lowestCode = lowest;
  for (int code = lowest; code <= highest; ++code)
    a.comparable.push_back(!alphabet.isGap(code) && !alphabet.isUnresolved(code));
  a.twoBitStates = a.resolvedStates <= 4 && std::all_of(codes.begin(), codes.end(), [&a](int code) {
                     return a.isComparable(code) == a.isResolved(code);
                   });
  return a;
}

const AlphabetCodes& dnaCodes() {
  static const AlphabetCodes codes = alphabetCodes(bpp::DNA());
  return codes;
}

}  // namespace polytab
