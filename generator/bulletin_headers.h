// SPDX-License-Identifier: MIT
// The framed headers of the three bulletins, byte for byte: a box 79 screen columns wide around
// two text rows (the product title and the credit line), then an empty line.
//
// ANSI uses X3.64 erase and colour sequences, ASCII plain code page 437 box characters, Avatar
// the AVATAR/0+ attribute and repeat codes. Every line ends in 0D 0A.
#pragma once

#include <string>
#include <string_view>

namespace pithy {

// The longest text a header row holds.
inline constexpr std::size_t longestHeaderText = 74;

// 478 bytes.
std::string ansiBulletinHeader(std::string_view title, std::string_view credit);
// 326 bytes.
std::string asciiBulletinHeader(std::string_view title, std::string_view credit);
// 99 + title length + credit length bytes.
std::string avatarBulletinHeader(std::string_view title, std::string_view credit);

}  // namespace pithy
