// SPDX-License-Identifier: MIT
// The SAUCE record that art and display files may carry after their text: 128 bytes at the very
// end of the file, opening with "SAUCE", optionally after a comment block ("COMNT" and 64 bytes a
// line), itself after the Ctrl-Z that ends the text. Offsets below count bytes from 0 in the record.
//
//   0   "SAUCE"      5 bytes        42  author   20 bytes
//   5   version      2 bytes        62  group    20 bytes
//   7   title       35 bytes       104  number of comment lines, 1 byte
//
// Text fields are code page 437, padded with blanks (some writers pad with NULs).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pithy {

struct SauceRecord {
  // Code page 437 text with the padding removed; empty when the field is.
  std::string title;
  std::string author;
  std::string group;
};

struct DisplayText {
  std::span<const std::uint8_t> text;  // the file without the record and its comment block
  std::optional<SauceRecord> sauce;
};

inline constexpr std::size_t sauceRecordSize = 128;
// The most of a file's end that a record and its comment block (up to 255 lines) take.
inline constexpr std::size_t maxSauceSpan = sauceRecordSize + 5 + std::size_t{64} * 255;

// The file's text and its SAUCE record, when the file ends with one.
DisplayText splitSauce(std::span<const std::uint8_t> file);

}  // namespace pithy
