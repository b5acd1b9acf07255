// SPDX-License-Identifier: MIT
// The quote, separator and prompt lines of the bulletins, and the helpers that place and colour
// them. The prompt line is placed on a line of 80 columns: k blanks before the text.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/config_record.h"
#include "common/short_string.h"

namespace pithy {

// The ANSI colour escape of each ColourNumber: normal or bright intensity, the ANSI foreground of
// the same hue, black background. 10 bytes each.
extern const std::array<std::string_view, 16> ansiColourTable;

// The ANSI escape for a colour; a number above 15, which only a damaged PITHY.CFG holds, uses its
// low four bits, the foreground part of a PC attribute.
std::string_view ansiColourEscape(ColourNumber colour);

// (width - length) div 2 blanks, then the text; no blanks when that is below 1. Cut to 255.
ShortString<255> centreText(std::string_view text, std::int16_t width);
// width - length blanks, then the text; no blanks when that is below 1. Cut to 255.
ShortString<255> rightAlignText(std::string_view text, std::int16_t width);

}  // namespace pithy
