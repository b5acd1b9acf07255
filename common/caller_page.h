// SPDX-License-Identifier: MIT
// The page a caller's terminal leaves behind: rows of 80 cells, each a code page 437 character and
// a PC attribute byte (bits 0-3 foreground, 4-6 background, 7 blink), the same two bytes a cell of
// the PC screen holds. The page grows downward as the caller's screen scrolls; it only stores; the
// terminal state (caller_terminal.h) decides what goes where.
//
// Rows and columns count from 0: row 0 is the first line the file drew, column 0 the left edge.
// A cell never written is a blank in light gray on black.
//
// A page may hand its rows on as they are finished (a row above the caller's screen never changes
// again) to a FinishedRows, which writes them out at once; it then keeps only the rows from the
// first one not handed on, and reuses the memory of the others, so that a long file never stands
// whole in memory. Its rows in use are counted over all of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace pithy {

struct PageCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const PageCell&, const PageCell&) = default;
};

inline constexpr PageCell blankPageCell{};

// Every cell of `cells` made `cell`. Written field by field, which the compiler turns into wide
// stores; std::fill stores one cell at a time.
inline void fillCells(std::span<PageCell> cells, PageCell cell) {
  for (PageCell& each : cells) {
    each.character = cell.character;
    each.attribute = cell.attribute;
  }
}

// A cell shows nothing but its background: a blank character (NUL, space or the code page's
// non-breaking space) in any foreground.
inline bool showsOnlyBackground(PageCell cell) {
  return cell.character == 0x00 || cell.character == ' ' || cell.character == 0xFF;
}
// Two cells a caller cannot tell apart: the same background, and the same character in the same
// foreground and blink unless both show only their background.
bool looksTheSame(PageCell a, PageCell b);

// Takes the rows a page hands on, in order, each once.
class FinishedRows {
 public:
  virtual ~FinishedRows() = default;
  virtual void rowFinished(std::span<const PageCell> row) = 0;
};

class CallerPage {
 public:
  static constexpr int columns = 80;
  // Each row is stored with room for this many cells past its end, which belong to no row: a
  // store of several cells at once may reach into them (see CallerTerminal::putText).
  static constexpr int spareCells = 16;

  CallerPage() = default;
  // A copy holds the same rows and hands none on.
  CallerPage(const CallerPage& other);
  CallerPage& operator=(const CallerPage& other);
  CallerPage(CallerPage&&) noexcept = default;
  CallerPage& operator=(CallerPage&&) noexcept = default;

  // Rows that hold cells (written, cleared or scrolled in), blank ones at the end included.
  int rows() const { return rows_; }
  // Rows up to the last one that shows anything (a character or a background other than black).
  int rowsInUse() const;

  // A cell; blank outside the page and in a row handed on.
  PageCell cell(int row, int column) const;
  // A whole row of `columns` cells; `row` must be below rows() and not handed on.
  std::span<const PageCell> row(int row) const;

  // From now on rows are handed to `receiver` once finished (none: the page keeps them all).
  void handRowsTo(FinishedRows* receiver) { receiver_ = receiver; }
  // Rows before `row` will never change again; a page that hands rows on may hand them on now.
  void rowsFinishedBefore(int row) {
    if (receiver_ != nullptr && row - firstRowHeld_ >= rowsPerBlock) handOnBlocksBefore(row);
  }
  // The first row the page still holds: 0 unless rows were handed on.
  int firstRowHeld() const { return firstRowHeld_; }

  // Storage, for the terminal state. Rows up to `count` exist afterwards, new ones filled with
  // `fill`; the rest of the page is left as it is.
  void ensureRows(int count, PageCell fill = blankPageCell) {
    if (count > rows_) growTo(count, fill);
  }
  // A row to write into; it must exist. Its cells stay where they are while the page grows.
  std::span<PageCell> rowToWrite(int row) {
    Block& block = *blocks_[static_cast<std::size_t>(row / rowsPerBlock - firstBlock_)];
    return std::span<PageCell>(block.data() + static_cast<std::size_t>(row % rowsPerBlock) * rowStride,
                               columns);
  }
  // A line of text after the last row in use, and not above row `notBefore`, in `attribute`,
  // padded to the page's width.
  void appendLine(std::string_view text, std::uint8_t attribute, int notBefore = 0);

 private:
  // Rows are stored in blocks that never move once made, so the page grows without copying.
  static constexpr int rowsPerBlock = 64;
  static constexpr std::size_t rowStride = columns + spareCells;
  using Block = std::array<PageCell, rowsPerBlock * rowStride>;

  void growTo(int count, PageCell fill);
  void handOnBlocksBefore(int row);

  std::deque<std::unique_ptr<Block>> blocks_;  // from block firstBlock_ on; every cell blank until written
  std::vector<std::unique_ptr<Block>> spareBlocks_;  // handed on, to be reused
  int firstBlock_ = 0;
  int firstRowHeld_ = 0;
  int rowsInUseHandedOn_ = 0;  // the rows up to the last handed on that showed something
  int dirtyRowsEnd_ = 0;       // rows below it not yet on the page may hold what a spare block held
  FinishedRows* receiver_ = nullptr;
  int rows_ = 0;
};

}  // namespace pithy
