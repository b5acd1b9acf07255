// SPDX-License-Identifier: MIT
#include "common/caller_page.h"

#include <algorithm>
#include <cstddef>

namespace pithy {
namespace {

// Stores the page as blocks of 64 rows and answers which cells and rows a caller can see. Growth
// adds blank blocks at the end and then raises the row count; appendLine uses the visible extent
// to place its text, grows the page and overwrites one row.
constexpr std::uint8_t backgroundBits = 0x70;
constexpr std::uint8_t foregroundAndBlinkBits = 0x8F;

bool rowShowsSomething(std::span<const PageCell> row) {
  return std::any_of(row.begin(), row.end(), [](PageCell cell) {
    // A blank cell on a coloured background counts as visible, so a coloured bar keeps its row in
    // use.
    return !showsOnlyBackground(cell) || (cell.attribute & backgroundBits) != 0;
  });
}

}  // namespace

bool showsOnlyBackground(PageCell cell) {
  return cell.character == 0x00 || cell.character == ' ' || cell.character == 0xFF;
}

bool looksTheSame(PageCell a, PageCell b) {
  if ((a.attribute & backgroundBits) != (b.attribute & backgroundBits)) return false;
  // Foreground and blink are ignored here, as a blank shows neither; the backgrounds are already
  // known to match.
  if (showsOnlyBackground(a) && showsOnlyBackground(b)) return true;
  return a.character == b.character &&
         (a.attribute & foregroundAndBlinkBits) == (b.attribute & foregroundAndBlinkBits);
}

int CallerPage::rowsInUse() const {
  int used = rows_;
  while (used > 0 && !rowShowsSomething(row(used - 1))) --used;
  return used;
}

PageCell CallerPage::cell(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns) return blankPageCell;
  return this->row(row)[static_cast<std::size_t>(column)];
}

std::span<const PageCell> CallerPage::row(int row) const {
  // Row 130 lies in block 2 at row 2, so its cells start at offset 160.
  const Block& block = blocks_[static_cast<std::size_t>(row / rowsPerBlock)];
  return std::span<const PageCell>(block.data() + static_cast<std::size_t>(row % rowsPerBlock) * columns,
                                   columns);
}

// New blocks come blank (copies of one blank block); the rows that join the page are filled only when `fill`
// is not blank.
void CallerPage::growTo(int count, PageCell fill) {
  static const Block blank = [] {
    Block cells;
    cells.fill(blankPageCell);
    return cells;
  }();
  while (static_cast<int>(blocks_.size()) * rowsPerBlock < count)
    blocks_.push_back(blank);  // one copy a block
  if (fill != blankPageCell) {
    // Rows of the last block beyond `count` stay blank, which lets a later growth with a blank
    // fill skip this loop.
    for (int row = rows_; row < count; ++row) fillCells(rowToWrite(row), fill);
  }
  rows_ = count;
}

void CallerPage::appendLine(std::string_view text, std::uint8_t attribute, int notBefore) {
  const int line = std::max(rowsInUse(), notBefore);
  ensureRows(line + 1);
  std::span<PageCell> cells = rowToWrite(line);
  fillCells(cells, PageCell{' ', attribute});
  const std::size_t length = std::min(text.size(), cells.size());
  // Text beyond 80 characters is cut, not wrapped.
  for (std::size_t i = 0; i < length; ++i) cells[i].character = static_cast<std::uint8_t>(text[i]);
}

}  // namespace pithy
