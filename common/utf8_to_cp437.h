// SPDX-License-Identifier: MIT
// UTF-8 text turned into code page 437, the character set the bulletins go out in.
//
// A character that code page 437 has as a printable glyph becomes that byte (é is 82, ½ is AB,
// the box-drawing lines their own). Typographic punctuation becomes its plain form (’ is ', “ is
// ", – is -, — is --, … is ...), other spaces a blank, the zero-width characters and the
// byte-order mark nothing, a Latin letter with a mark code page 437 lacks its plain letter (ł is
// l, Š is S, Œ is OE), a base letter followed by a combining mark the letter with that mark where
// code page 437 has it. Anything else becomes "?". No character becomes a control byte or a "*",
// so a converted line is a separator line exactly when the UTF-8 line was one. ASCII, control
// bytes included, stays as it is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pithy {

// The code page 437 form of one character: at most four bytes, possibly none.
struct Cp437Form {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;
  std::string_view view() const { return std::string_view(bytes.data(), length); }
};

Cp437Form cp437Form(char32_t codePoint);
// True when a PC shows the character: code page 437 has it as a glyph (the glyphs of its control
// codes included), or cp437Form gives it a form other than "?" (or none, for the zero-width
// characters and the combining marks). One look-up in a table made once.
bool hasCp437Form(char32_t codePoint);
// What cp437Form(codePoint) is made of, from a table made once for the characters of text: its
// length, whether it holds a byte above 7F, and whether one of those could start a UTF-8 sequence
// (C2 to F4: the box-drawing, Greek and math glyphs).
struct Cp437FormFacts {
  std::uint8_t length = 0;
  bool highByte = false;
  bool utf8Lead = false;
};
Cp437FormFacts cp437FormFacts(char32_t codePoint);
// A mark that combines with the character before it (U+0300-U+036F).
bool isCombiningMark(char32_t codePoint);

// Converts a stream of UTF-8 text piece by piece: a sequence cut at the end of a piece is
// completed by the next. A byte that does not belong to a well-formed sequence is kept as it is.
class Utf8ToCp437 {
 public:
  void convert(std::string_view bytes, std::string& out);
  // The last character and any cut sequence; call once at the end.
  void finish(std::string& out);
  // Characters outside ASCII read so far (the byte-order mark and combining marks included).
  std::uint64_t nonAsciiCharacters() const { return nonAscii_; }
  // Characters that code page 437 has no form for, written as "?".
  std::uint64_t charactersWithoutForm() const { return withoutForm_; }

 private:
  static constexpr char32_t none = 0xFFFFFFFF;
  void take(char32_t codePoint, std::string& out);
  void emitPending(std::string& out);
  void put(std::string_view form, std::string& out);

  char32_t pending_ = none;  // the last character, held back for a combining mark after it
  std::string partial_;      // bytes of a sequence not complete yet
  std::uint64_t nonAscii_ = 0;
  std::uint64_t withoutForm_ = 0;
  bool lineStart_ = true;         // the last byte written ended a line, or nothing was written yet
  bool hiddenLineStart_ = false;  // a character that became nothing stands at the line's start
};

// A whole text at once.
std::string utf8ToCp437(std::string_view text);

// The length of a well-formed UTF-8 sequence that starts with this byte, 0 for a byte that cannot
// start one; and whether `bytes` (of that length) is well formed: no overlong form, no surrogate,
// nothing above U+10FFFF. The code point when it is.
std::size_t utf8SequenceLength(std::uint8_t lead);
bool decodeUtf8(std::string_view bytes, char32_t& codePoint);

}  // namespace pithy
