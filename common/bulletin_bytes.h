// SPDX-License-Identifier: MIT
// The bytes of the three bulletins, composed once for PITHY, which writes them, and for
// PITHYVIEW, which shows tonight's before the run writes them: the framed header of each, then
// each quote line, the separator line and the placed prompt line, each in its colour and its own
// code set. Every line end is 0D 0A.
//
// The header is a box 79 screen columns wide around two text rows (the product title and the
// credit line), then an empty line: in the ANSI and Avatar bulletins a right half block, a frame
// of 77 columns and a left half block; in the ASCII bulletin the frame is all 79 columns. ANSI
// uses X3.64 erase and colour sequences, ASCII plain code page 437 box characters, Avatar the
// AVATAR/0+ attribute and repeat codes. The prompt is placed on a line of 80 columns: k blanks
// before its text. No screen coordinates are used here; counts are bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_record.h"
#include "common/short_string.h"

namespace pithy {

inline constexpr std::string_view productTitle = "Pithy Words Bulletin v4.65";
inline constexpr std::string_view creditLine = "Quotations for your callers, every day";

// The longest text a header row holds.
inline constexpr std::size_t longestHeaderText = 74;

// 478 bytes.
std::string ansiBulletinHeader(std::string_view title, std::string_view credit);
// 326 bytes.
std::string asciiBulletinHeader(std::string_view title, std::string_view credit);
// 99 + title length + credit length bytes.
std::string avatarBulletinHeader(std::string_view title, std::string_view credit);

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

// One line of the bulletins, in each one's code set, line end included.
struct BulletinLine {
  std::string ansi;
  std::string avatar;
  std::string ascii;
};

// A quote line as it stands in the quote file; it starts with a blank in the ANSI and Avatar
// bulletins.
BulletinLine quoteLineBytes(const ConfigRecord& config, std::string_view line);
BulletinLine separatorLineBytes(const ConfigRecord& config);
// None for a placement other than left, centred or right.
std::optional<BulletinLine> promptLineBytes(const ConfigRecord& config);

// The three bulletins whole, for the quote lines the run copies.
struct BulletinFiles {
  std::string ansi;
  std::string ascii;
  std::string avatar;
};
BulletinFiles composeBulletins(const ConfigRecord& config, const std::vector<std::string>& quoteLines);

}  // namespace pithy
