/*
 * Reads ms output: InputFile pulls a file descriptor's bytes through a 64 KiB buffer and hands
 * them out line by line, the haplotype helpers turn lines of 0s and 1s into DNA letters or 0/1
 * bytes, and the parsers split tokens and read numbers, throwing bpp::Exception on text they
 * reject.
 */
#include "reading.h"

#include <Bpp/Exceptions.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace polytab {

// Maps 0 to A and 1 to T and drops other characters: "0x1" gives "AT".
std::string haplotypeToDna(const std::string& haplotype) {
  std::string dna(haplotype.size(), '\0');
  std::size_t n = 0;
  for (char c : haplotype) {
    if (c == '0')
      dna[n++] = 'A';
    else if (c == '1')
      dna[n++] = 'T';
  }
  dna.resize(n);
  return dna;
}

// Returns the number of states written; `derived` only grows, so bytes past that number hold older
// lines' states.
std::size_t haplotypeStates(const std::string& haplotype, std::vector<std::uint8_t>& derived) {
  const std::size_t size = haplotype.size();
  if (derived.size() < size) derived.resize(size);
  const char* in = haplotype.data();
  std::uint8_t* out = derived.data();
  // ms writes nothing but 0 and 1 (0x30 and 0x31, the only bytes whose all
  // but lowest bit read 0x30): eight characters at a time, each its own state,
  // for as long as that holds.
  constexpr std::uint64_t kHigh = 0xfefefefefefefefeULL;
  constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
  constexpr std::uint64_t kLow = 0x0101010101010101ULL;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, in + i, 8);
    // Clearing each byte's low bit leaves 0x30 only for '0' and '1'; '2' (0x32) ends the fast
    // path.
    if (((chunk & kHigh) ^ kZeros) != 0) break;
    chunk &= kLow;
    std::memcpy(out + i, &chunk, 8);
  }
  // The rest, and any line with other characters, which are dropped.
  std::size_t n = i;
  for (; i < size; ++i) {
    const char c = in[i];
    // Every character's low bit lands at n, but n advances only for 0 and 1, so the next character
    // overwrites a dropped one: "0a1" returns 2.
    out[n] = static_cast<std::uint8_t>(c & 1);
    n += (c & 0xfe) == 0x30;
  }
  return n;
}

// An empty line is blank; '\r' is not whitespace here.
bool isBlankLine(const std::string& line) {
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\n') return false;
  return true;
}

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  // A directory opens read-only, so fstat is needed to reject it here.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  // The old descriptor is closed only after the new one has passed, so a failed open keeps the old
  // one.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  path_ = path;
  buffer_.resize(kBufferSize);
  begin_ = end_ = 0;
  eof_ = false;
  return true;
}

bool InputFile::fill() {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      begin_ = 0;
      end_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) return false;
    // Reads interrupted by a signal are retried; 0 bytes means end of file.
    if (errno != EINTR) throw bpp::Exception("ERROR!!! File " + path_ + " cannot be read.");
  }
}

void InputFile::readLine() {
  line_.clear();
  for (;;) {
    // A last line without a newline stays in line_ with eof_ set, so nextNonBlankLine still
    // returns it.
    if (begin_ == end_ && !fill()) {
      eof_ = true;
      return;
    }
    const char* from = buffer_.data() + begin_;
    const void* feed = std::memchr(from, '\n', end_ - begin_);
    if (feed != nullptr) {
      const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(feed) - from);
      line_.append(from, length);
      begin_ += length + 1;
      return;
    }
    line_.append(from, end_ - begin_);
    begin_ = end_;
  }
}

const std::string& InputFile::nextNonBlankLine() {
  // After end of file every call returns an empty line.
  if (eof_) {
    line_.clear();
    return line_;
  }
  do readLine();
  while (!eof_ && isBlankLine(line_));
  return line_;
}

// Repeated delimiters, or delimiters at either end, yield no empty token: "a::b:" split on ':'
// gives "a" and "b".
std::vector<std::string> splitTokens(const std::string& text, char delimiter) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == delimiter) {
      ++i;
      continue;
    }
    std::size_t end = text.find(delimiter, i);
    if (end == std::string::npos) end = text.size();
    tokens.emplace_back(text, i, end - i);
    i = end;
  }
  return tokens;
}

std::string removeWhiteSpace(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f') out.push_back(c);
  return out;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int32_t toInt(const std::string& text) {
  const std::string message = "TextTools::toInt(). Invalid number specification: ";
  // Only an optional leading minus, then digits: no plus sign or whitespace; an empty text or a
  // lone "-" throws.
  std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (i == text.size()) throw bpp::Exception(message + text);
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!isDigit(text[i])) throw bpp::Exception(message + text);
    value = value * 10 + (text[i] - '0');
    // Beyond 32 bits either way is out of range; stopping here also keeps
    // the accumulator from overflowing on long digit strings.
    if (value > 2147483648LL) throw bpp::Exception(message + text);
  }
  if (text[0] == '-') value = -value;
  // The loop lets 2147483648 through so that -2147483648 parses; the positive one is rejected
  // here.
  if (value > std::numeric_limits<std::int32_t>::max()) throw bpp::Exception(message + text);
  return static_cast<std::int32_t>(value);
}

double toDouble(const std::string& text) {
  const std::string message = "TextTools::toDouble(). Invalid number specification: ";
  // Accepts "-1.5e+3", ".5" and "5.", with a lowercase e only; "+1", "1e" and "e5" throw.
  std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  std::size_t mantissaDigits = 0;
  bool point = false;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (isDigit(text[i]))
      ++mantissaDigits;
    else if (text[i] == '.' && !point)
      point = true;
    else
      throw bpp::Exception(message + text);
  }
  if (mantissaDigits == 0) throw bpp::Exception(message + text);
  if (i < text.size()) {
    ++i;  // the exponent letter
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) throw bpp::Exception(message + text);
    for (; i < text.size(); ++i)
      if (!isDigit(text[i])) throw bpp::Exception(message + text);
  }
  // The text is now plain C syntax, which strtod rounds correctly; only an
  // overflow to infinity is left to reject.
  double value = std::strtod(text.c_str(), nullptr);
  if (std::isinf(value)) throw bpp::Exception(message + text);
  return value;
}

}  // namespace polytab
