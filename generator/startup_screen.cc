// SPDX-License-Identifier: MIT
#include "generator/startup_screen.h"

namespace pithy {
namespace {

// Characters of the image (code page 437).
constexpr std::uint8_t blank = 0x20;
constexpr std::uint8_t mediumShade = 0xB1;
constexpr std::uint8_t darkShade = 0xB2;
constexpr std::uint8_t cornerTopLeft = 0xC9;
constexpr std::uint8_t cornerTopRight = 0xBB;
constexpr std::uint8_t cornerBottomLeft = 0xC8;
constexpr std::uint8_t cornerBottomRight = 0xBC;
constexpr std::uint8_t lineHorizontal = 0xCD;
constexpr std::uint8_t lineVertical = 0xBA;

// Attributes: white on red (the bars), white on blue (the backdrop), cyan on blue (the frame),
// black on blue (the shadow).
constexpr std::uint8_t bar = 0x4F;
constexpr std::uint8_t backdrop = 0x1F;
constexpr std::uint8_t frame = 0x13;
constexpr std::uint8_t shadow = 0x10;

struct Cell {
  std::uint8_t character;
  std::uint8_t attribute;
};

// The cell at a screen column and row, both from 1.
constexpr Cell cellAt(int column, int row) {
  if (row == 1 || row == 25) return {blank, bar};
  const bool frameColumns = column >= 4 && column <= 75;
  if (row == 6 || row == 19) {
    if (column == 4) return {row == 6 ? cornerTopLeft : cornerBottomLeft, frame};
    if (column == 75) return {row == 6 ? cornerTopRight : cornerBottomRight, frame};
    if (frameColumns) return {lineHorizontal, frame};
  } else if (row >= 7 && row <= 18) {
    if (column == 4 || column == 75) return {lineVertical, frame};
    if (frameColumns) return {blank, frame};
  }
  const bool shadowBeside = row >= 7 && row <= 19 && (column == 76 || column == 77);
  const bool shadowBelow = row == 20 && column >= 6 && column <= 77;
  if (shadowBeside || shadowBelow) return {darkShade, shadow};
  return {mediumShade, backdrop};
}

constexpr Console::ScreenBuffer buildImage() {
  Console::ScreenBuffer image{};
  for (int row = 1; row <= Console::rows; ++row) {
    for (int column = 1; column <= Console::columns; ++column) {
      const Cell cell = cellAt(column, row);
      const std::size_t offset = static_cast<std::size_t>((row - 1) * Console::columns + column - 1) * 2;
      image[offset] = cell.character;
      image[offset + 1] = cell.attribute;
    }
  }
  return image;
}

constexpr Console::ScreenBuffer image = buildImage();

}  // namespace

const Console::ScreenBuffer& startupScreenImage() { return image; }

}  // namespace pithy
