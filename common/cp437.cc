// SPDX-License-Identifier: MIT
#include "common/cp437.h"

#include <array>

namespace pithy {
namespace {

// The glyph of every code page 437 byte as UTF-8, control codes included (00 is a blank).
// Eight glyphs a row, as the code page is usually tabled.
// clang-format off
constexpr std::array<std::string_view, 256> glyphs = {
    " ", "\xe2\x98\xba", "\xe2\x98\xbb", "\xe2\x99\xa5", "\xe2\x99\xa6", "\xe2\x99\xa3", "\xe2\x99\xa0", "\xe2\x80\xa2",  // 00
    "\xe2\x97\x98", "\xe2\x97\x8b", "\xe2\x97\x99", "\xe2\x99\x82", "\xe2\x99\x80", "\xe2\x99\xaa", "\xe2\x99\xab", "\xe2\x98\xbc",  // 08
    "\xe2\x96\xba", "\xe2\x97\x84", "\xe2\x86\x95", "\xe2\x80\xbc", "\xc2\xb6", "\xc2\xa7", "\xe2\x96\xac", "\xe2\x86\xa8",  // 10
    "\xe2\x86\x91", "\xe2\x86\x93", "\xe2\x86\x92", "\xe2\x86\x90", "\xe2\x88\x9f", "\xe2\x86\x94", "\xe2\x96\xb2", "\xe2\x96\xbc",  // 18
    " ", "!", "\"", "#", "$", "%", "&", "'",  // 20
    "(", ")", "*", "+", ",", "-", ".", "/",  // 28
    "0", "1", "2", "3", "4", "5", "6", "7",  // 30
    "8", "9", ":", ";", "<", "=", ">", "?",  // 38
    "@", "A", "B", "C", "D", "E", "F", "G",  // 40
    "H", "I", "J", "K", "L", "M", "N", "O",  // 48
    "P", "Q", "R", "S", "T", "U", "V", "W",  // 50
    "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 58
    "`", "a", "b", "c", "d", "e", "f", "g",  // 60
    "h", "i", "j", "k", "l", "m", "n", "o",  // 68
    "p", "q", "r", "s", "t", "u", "v", "w",  // 70
    "x", "y", "z", "{", "|", "}", "~", "\xe2\x8c\x82",  // 78
    "\xc3\x87", "\xc3\xbc", "\xc3\xa9", "\xc3\xa2", "\xc3\xa4", "\xc3\xa0", "\xc3\xa5", "\xc3\xa7",  // 80
    "\xc3\xaa", "\xc3\xab", "\xc3\xa8", "\xc3\xaf", "\xc3\xae", "\xc3\xac", "\xc3\x84", "\xc3\x85",  // 88
    "\xc3\x89", "\xc3\xa6", "\xc3\x86", "\xc3\xb4", "\xc3\xb6", "\xc3\xb2", "\xc3\xbb", "\xc3\xb9",  // 90
    "\xc3\xbf", "\xc3\x96", "\xc3\x9c", "\xc2\xa2", "\xc2\xa3", "\xc2\xa5", "\xe2\x82\xa7", "\xc6\x92",  // 98
    "\xc3\xa1", "\xc3\xad", "\xc3\xb3", "\xc3\xba", "\xc3\xb1", "\xc3\x91", "\xc2\xaa", "\xc2\xba",  // A0
    "\xc2\xbf", "\xe2\x8c\x90", "\xc2\xac", "\xc2\xbd", "\xc2\xbc", "\xc2\xa1", "\xc2\xab", "\xc2\xbb",  // A8
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",  // B0
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97", "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",  // B8
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",  // C0
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",  // C8
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99", "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",  // D0
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",  // D8
    "\xce\xb1", "\xc3\x9f", "\xce\x93", "\xcf\x80", "\xce\xa3", "\xcf\x83", "\xc2\xb5", "\xcf\x84",  // E0
    "\xce\xa6", "\xce\x98", "\xce\xa9", "\xce\xb4", "\xe2\x88\x9e", "\xcf\x86", "\xce\xb5", "\xe2\x88\xa9",  // E8
    "\xe2\x89\xa1", "\xc2\xb1", "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7", "\xe2\x89\x88",  // F0
    "\xc2\xb0", "\xe2\x88\x99", "\xc2\xb7", "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0", "\xc2\xa0",  // F8
};
// clang-format on

}  // namespace

// A byte cannot index past the 256 entries, and the view points at a string literal, so it stays
// valid for the whole run.
std::string_view cp437Glyph(std::uint8_t code) { return glyphs[code]; }

// Searches the glyph table backwards: printable ASCII maps to itself, and for anything else each
// remaining glyph is decoded from UTF-8 and compared. U+007F is left out of the shortcut because
// byte 7F shows a house glyph, U+2302, not the delete control.
std::optional<std::uint8_t> cp437FromUnicode(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<std::uint8_t>(codePoint);
  for (unsigned code = 0; code < 256; ++code) {
    // These codes were answered by the shortcut above, so their glyphs cannot match here.
    if (code >= 0x20 && code < 0x7F) continue;
    const std::string_view g = glyphs[code];
    char32_t decoded = 0;
    const auto lead = static_cast<unsigned char>(g[0]);
    // The glyph's size tells its UTF-8 form; the table has none longer than three bytes, so code
    // points above U+FFFF never match. Two bytes: C3 A9 gives (3 << 6) | 29 hex = U+00E9, found at
    // code 82. Three bytes: E2 98 BA gives 2000 + 600 + 3A hex = U+263A, found at code 01.
    if (g.size() == 1) decoded = lead;
    else if (g.size() == 2) decoded = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(g[1]) & 0x3Fu);
    else
      decoded = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(g[1]) & 0x3Fu) << 6) |
                (static_cast<unsigned char>(g[2]) & 0x3Fu);
    // Code 00 shares its blank with the space and is barred from being an answer; a space is byte
    // 20.
    if (decoded == codePoint && code != 0) return static_cast<std::uint8_t>(code);
  }
  // Control characters such as U+000A end here, since the table holds glyphs for those bytes and
  // not the controls themselves. So do look-alikes: the micro sign U+00B5 is byte E6, but the
  // Greek letter mu, U+03BC, has no byte.
  return std::nullopt;
}

// CR and LF are replaced like every other byte (0A becomes U+25D9), so line breaks do not survive;
// a caller that wants lines must split the bytes first. Empty input gives an empty string.
std::string cp437ToUtf8(std::string_view bytes) {
  std::string out;
  // A lower bound, as a glyph takes one to three bytes; text with line-drawing characters grows
  // past it.
  out.reserve(bytes.size());
  // Where char is signed, byte C4 would be negative and index far outside the table; the cast
  // makes it 196.
  for (char c : bytes) out += glyphs[static_cast<std::uint8_t>(c)];
  return out;
}

}  // namespace pithy
