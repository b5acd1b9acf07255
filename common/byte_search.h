// SPDX-License-Identifier: MIT
// The searches the quote readers make over a block of the file, each in one pass over its bytes:
// the first of a few byte values (the line ends CR and LF with Ctrl-Z), the first "*" that starts
// a line or Ctrl-Z, or the first byte outside a range of ASCII (the end of a run of printable
// text).
//
// The work is done many bytes at a time by the widest kernel that this processor runs: 64 or 32
// bytes on x86-64 processors that have them, 16 on every x86-64 (SSE2) and on 64-bit ARM (NEON),
// a machine word on other processors (32-bit ARM among them). Every kernel gives what the
// byte-by-byte rule gives, and never reads outside the bytes it is given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace pithy {

// One to four byte values to look for.
class ByteSet {
 public:
  static constexpr std::size_t capacity = 4;
  constexpr ByteSet(std::initializer_list<char> values) {
    for (const char value : values) {
      if (count_ < capacity) values_[count_++] = static_cast<unsigned char>(value);
    }
  }
  constexpr std::size_t size() const { return count_; }
  constexpr unsigned char operator[](std::size_t i) const { return values_[i]; }
  constexpr bool contains(unsigned char byte) const {
    for (std::size_t i = 0; i < count_; ++i) {
      if (values_[i] == byte) return true;
    }
    return false;
  }

 private:
  std::array<unsigned char, capacity> values_{};
  std::size_t count_ = 0;
};

// The bytes from `low` to `high`, both included; `high` below 0x80.
struct AsciiRange {
  unsigned char low;
  unsigned char high;
  constexpr bool contains(unsigned char byte) const { return byte >= low && byte <= high; }
};

// The first byte of [from, to) that is in `set`; `to` when none is.
const char* findFirstOf(const char* from, const char* to, const ByteSet& set);
// The first byte of [from, to) outside `range`; `to` when there is none.
const char* findFirstOutside(const char* from, const char* to, AsciiRange range);
// The first byte of [from, to) that is `stop`, or that is `mark` at the start of a line: right
// after a carriage return or a line feed, or at `from` when `fromStartsLine`; `to` when none is.
// A `mark` inside a line is passed over where the search finds it, without a search of its own.
const char* findFirstAtLineStart(const char* from, const char* to, char mark, char stop, bool fromStartsLine);

// The kernels behind the two searches, for the tests: every one this processor runs, the one in
// use first and the byte-by-byte rule last.
struct ByteSearchKernel {
  const char* name;
  const char* (*firstOf)(const char* from, const char* to, const ByteSet& set);
  const char* (*firstOutside)(const char* from, const char* to, AsciiRange range);
  const char* (*firstAtLineStart)(const char* from, const char* to, char mark, char stop,
                                  bool fromStartsLine);
};
std::span<const ByteSearchKernel> byteSearchKernels();

}  // namespace pithy
