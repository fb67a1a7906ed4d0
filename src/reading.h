// Line and number reading for the ms result file and the identifier file.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace polytab {

// "0" becomes "A", "1" becomes "T"; every other character is dropped.
std::string haplotypeToDna(const std::string& haplotype);

// True for the empty text and for text made only of spaces, tabs and line
// feeds. A carriage return or a form feed makes a line non-blank (unlike
// Bio++'s TextTools::isEmpty), so a CR-only identifier line is not skipped.
bool isBlankLine(const std::string& line);

// The next line that is not blank, without its line feed; a blank (usually
// empty) text once the stream has met its end. Throws bpp::Exception naming
// `path` when the stream fails without reaching its end, so that a read
// error cannot make the caller loop for ever.
std::string nextNonBlankLine(std::istream& in, const std::string& path);

// True when `path` opens for reading and its first read does not fail (a
// directory opens on Linux, then every read fails).
bool isReadableFile(const std::string& path);

// The maximal runs of characters other than `delimiter`; no empty tokens.
std::vector<std::string> splitTokens(const std::string& text, char delimiter);

// A copy without spaces, tabs, carriage returns, line feeds and form feeds.
std::string removeWhiteSpace(const std::string& text);

// An optional "-" and decimal digits whose value fits a signed 32-bit
// integer; anything else throws bpp::Exception with
// "TextTools::toInt(). Invalid number specification: " and the text.
std::int32_t toInt(const std::string& text);

// An optional "-", digits with at most one ".", and an optional exponent
// "e" with an optional sign and digits; at least one mantissa digit and a
// finite result. Anything else throws bpp::Exception with
// "TextTools::toDouble(). Invalid number specification: " and the text.
double toDouble(const std::string& text);

}  // namespace polytab
