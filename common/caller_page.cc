// SPDX-License-Identifier: MIT
#include "common/caller_page.h"

#include <algorithm>
#include <cstddef>

namespace pithy {
namespace {

// Bits 4-6; with the mask below it covers each bit of the attribute byte once.
constexpr std::uint8_t backgroundBits = 0x70;
constexpr std::uint8_t foregroundAndBlinkBits = 0x8F;

// Blink and foreground don't count on a blank character: a space in 0x87 shows nothing (0x87 &
// 0x70 is 0), a space in 0x17 does.
bool rowShowsSomething(std::span<const PageCell> row) {
  return std::any_of(row.begin(), row.end(), [](PageCell cell) {
    return !showsOnlyBackground(cell) || (cell.attribute & backgroundBits) != 0;
  });
}

}  // namespace

bool looksTheSame(PageCell a, PageCell b) {
  if ((a.attribute & backgroundBits) != (b.attribute & backgroundBits)) return false;
  // With equal backgrounds, a NUL in 0x07 and a space in 0x8F look the same.
  if (showsOnlyBackground(a) && showsOnlyBackground(b)) return true;
  return a.character == b.character &&
         (a.attribute & foregroundAndBlinkBits) == (b.attribute & foregroundAndBlinkBits);
}

// receiver_ keeps its null default and the spare blocks stay behind. dirtyRowsEnd_ must come
// along, since a copied block may hold leftovers in rows not yet on the page.
CallerPage::CallerPage(const CallerPage& other)
    : firstBlock_(other.firstBlock_),
      firstRowHeld_(other.firstRowHeld_),
      rowsInUseHandedOn_(other.rowsInUseHandedOn_),
      dirtyRowsEnd_(other.dirtyRowsEnd_),
      rows_(other.rows_) {
  for (const std::unique_ptr<Block>& block : other.blocks_)
    blocks_.push_back(std::make_unique<Block>(*block));
}

CallerPage& CallerPage::operator=(const CallerPage& other) {
  // Copying first and then moving leaves this page untouched if an allocation throws; its own
  // receiver is dropped.
  if (this != &other) *this = CallerPage(other);
  return *this;
}

int CallerPage::rowsInUse() const {
  int used = rows_;
  while (used > firstRowHeld_ && !rowShowsSomething(row(used - 1))) --used;
  // No held row shows anything, so the count remembered from the rows handed on stands.
  return used > firstRowHeld_ ? used : rowsInUseHandedOn_;
}

PageCell CallerPage::cell(int row, int column) const {
  if (row < firstRowHeld_ || row >= rows_ || column < 0 || column >= columns) return blankPageCell;
  return this->row(row)[static_cast<std::size_t>(column)];
}

std::span<const PageCell> CallerPage::row(int row) const {
  // With firstBlock_ 1, row 130 is in blocks_[130 / 64 - 1], the second one held, as its row 130 %
  // 64 = 2.
  const Block& block = *blocks_[static_cast<std::size_t>(row / rowsPerBlock - firstBlock_)];
  return std::span<const PageCell>(block.data() + static_cast<std::size_t>(row % rowsPerBlock) * rowStride,
                                   columns);
}

// Every whole block before `row` goes to the receiver, row by row, and then to the spare blocks.
void CallerPage::handOnBlocksBefore(int row) {
  while (row - firstRowHeld_ >= rowsPerBlock && !blocks_.empty()) {
    for (int r = firstRowHeld_; r < firstRowHeld_ + rowsPerBlock; ++r) {
      const std::span<const PageCell> cells = this->row(r);
      if (rowShowsSomething(cells)) rowsInUseHandedOn_ = r + 1;
      receiver_->rowFinished(cells);
    }
    // The block leaves only after its last row is delivered, as row() still finds it through
    // firstBlock_. firstBlock_ and firstRowHeld_ then advance together, keeping firstRowHeld_ at
    // firstBlock_ * 64.
    spareBlocks_.push_back(std::move(blocks_.front()));
    blocks_.pop_front();
    ++firstBlock_;
    firstRowHeld_ += rowsPerBlock;
  }
}

// A new block comes blank, a spare one as the rows handed on left it (up to dirtyRowsEnd_); each
// row that joins the page is made `fill` as it joins where it is not that already, so that no row
// is filled twice.
void CallerPage::growTo(int count, PageCell fill) {
  while ((firstBlock_ + static_cast<int>(blocks_.size())) * rowsPerBlock < count) {
    if (spareBlocks_.empty()) {
      blocks_.push_back(std::make_unique<Block>());
    } else {
      blocks_.push_back(std::move(spareBlocks_.back()));
      spareBlocks_.pop_back();
      // Blocks join at the end, so this bound only rises: with firstBlock_ 1 and two blocks held
      // it is 3 * 64 = 192.
      dirtyRowsEnd_ = (firstBlock_ + static_cast<int>(blocks_.size())) * rowsPerBlock;
    }
  }
  const int firstNewRow = rows_;
  rows_ = count;
  for (int row = firstNewRow; row < count; ++row) {
    if (fill != blankPageCell || row < dirtyRowsEnd_) fillCells(rowToWrite(row), fill);
  }
}

void CallerPage::appendLine(std::string_view text, std::uint8_t attribute, int notBefore) {
  // A count of rows in use is also the index of the row after them: 5 in use gives row 5, or row 9
  // if notBefore is 9.
  const int line = std::max(rowsInUse(), notBefore);
  ensureRows(line + 1);
  std::span<PageCell> cells = rowToWrite(line);
  fillCells(cells, PageCell{' ', attribute});
  // Text past 80 characters is cut, not wrapped.
  const std::size_t length = std::min(text.size(), cells.size());
  for (std::size_t i = 0; i < length; ++i) cells[i].character = static_cast<std::uint8_t>(text[i]);
}

}  // namespace pithy
