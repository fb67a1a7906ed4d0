// Line and number reading for the ms result file and the identifier file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace polytab {

// "0" becomes "A", "1" becomes "T"; every other character is dropped.
std::string haplotypeToDna(const std::string& haplotype);

// The states of haplotypeToDna's text as derived flags, 0 for A and 1 for T,
// written to the front of `derived` (grown to the line's length when it is
// shorter); returns their number.
std::size_t haplotypeStates(const std::string& haplotype, std::vector<std::uint8_t>& derived);

// True for the empty text and for text made only of spaces, tabs and line
// feeds. A carriage return or a form feed makes a line non-blank (unlike
// Bio++'s TextTools::isEmpty), so a CR-only identifier line is not skipped.
bool isBlankLine(const std::string& line);

// An input file read forward, line by line, through the one descriptor that
// opening it gave. A pipe, /dev/stdin or a FIFO yields its bytes only once,
// so nothing is read ahead to test the file, and the path is never opened a
// second time.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` for reading without reading from it. False when it cannot
  // be opened or is a directory (which opens on Linux, then fails every read).
  bool open(const std::string& path);

  // Set once a read has met the end of the file.
  bool eof() const { return eof_; }

  // The next line that is not blank, without its line feed; at the end of the
  // file, the last (blank, usually empty) text read, or the empty text
  // without reading once eof() is set. The text stays valid until the next
  // call. Throws bpp::Exception naming the path on a read error, so that an
  // error cannot pass for the end of the file.
  const std::string& nextNonBlankLine();

 private:
  // The next line, whatever it holds; sets eof_ when the read meets the end.
  void readLine();
  // Reads more of the file into buffer_; false at its end.
  bool fill();

  int fd_ = -1;
  std::string path_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::string line_;
  bool eof_ = false;
};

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
