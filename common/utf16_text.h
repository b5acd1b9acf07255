// SPDX-License-Identifier: MIT
// UTF-16 text, as Windows programs save "Unicode" (Notepad: little-endian, starting with the
// byte-order mark FF FE), told from single-byte text and turned into UTF-8, so that the suite's
// conversion into code page 437 (common/utf8_to_cp437.h) takes it from there.
//
// Two bytes make a unit; a character is one unit, or two (a surrogate pair) above U+FFFF.
// Offsets count bytes from the start of the file, from 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pithy {

enum class Utf16Order : std::uint8_t { none, littleEndian, bigEndian };

struct Utf16Form {
  Utf16Order order = Utf16Order::none;
  bool byteOrderMark = false;  // the file starts with the mark in its order (FF FE, FE FF)
  bool isUtf16() const { return order != Utf16Order::none; }
  friend bool operator==(const Utf16Form&, const Utf16Form&) = default;
};

// What a file's first bytes (a block of them, up to the whole file) say: UTF-16 by its
// byte-order mark, or, without one, by a NUL byte in the high half of most units, in no low half,
// and no line end in a high half: text in Latin letters written two bytes a character. Text in one
// byte a character holds no NUL bytes, or where it does (a damaged file), hardly in that pattern.
// Either way the bytes must hold a carriage return or a line feed as a unit of their own, as the
// lines of a quote file do: PC characters that happen to begin with FF FE have none.
Utf16Form utf16FormOf(std::string_view firstBytes);

// Converts a stream of UTF-16 piece by piece: a unit or a pair cut at the end of a piece is
// completed by the next. The byte-order mark at the start is no character. A unit that is no
// character (a surrogate without its pair, U+0000, a last byte without its partner) becomes
// U+FFFD and is counted: a text with any is not one PITHYCHK can read.
class Utf16ToUtf8 {
 public:
  explicit Utf16ToUtf8(Utf16Form form) : form_(form), markPending_(form.byteOrderMark) {}
  void convert(std::string_view bytes, std::string& out);
  // The last unit or pair; call once at the end.
  void finish(std::string& out);
  std::uint64_t malformedUnits() const { return malformed_; }
  std::uint64_t characters() const { return characters_; }

 private:
  void takeUnit(char16_t unit, std::string& out);
  void put(char32_t codePoint, std::string& out);

  Utf16Form form_;
  bool markPending_;
  int heldByte_ = -1;           // the first byte of a unit cut by the end of a piece
  char16_t highSurrogate_ = 0;  // the first unit of a pair, waiting for the second
  std::uint64_t malformed_ = 0;
  std::uint64_t characters_ = 0;
};

// A whole text at once.
std::string utf16ToUtf8(std::string_view text, Utf16Form form);

// A code point as UTF-8, appended.
void appendUtf8(char32_t codePoint, std::string& out);

}  // namespace pithy
