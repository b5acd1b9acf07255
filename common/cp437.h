// SPDX-License-Identifier: MIT
// Code page 437, the character set of the PC screen and of every file the suite writes, and its
// glyphs in Unicode for the hosts' UTF-8 terminals and logs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pithy {

// The UTF-8 glyph that a PC screen shows for the byte; every byte has one, control codes
// included, so no byte of the screen ever reaches a terminal raw.
std::string_view cp437Glyph(std::uint8_t code);

// The byte whose glyph is this character, if code page 437 has it.
std::optional<std::uint8_t> cp437FromUnicode(char32_t codePoint);

// Every byte replaced by its glyph.
std::string cp437ToUtf8(std::string_view bytes);

}  // namespace pithy
