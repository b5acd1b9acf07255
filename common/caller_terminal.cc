// SPDX-License-Identifier: MIT
#include "common/caller_terminal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "common/display_parser_impl.h"

namespace pithy {
namespace {

constexpr int lastRow = callerScreenRows - 1;
constexpr int lastColumn = CallerPage::columns - 1;

constexpr std::uint8_t bel = 0x07;
constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t tab = 0x09;
constexpr std::uint8_t lineFeedByte = 0x0A;
constexpr std::uint8_t carriageReturn = 0x0D;
constexpr std::uint8_t formFeed = 0x0C;
constexpr std::uint8_t pauseCode = 0x01;
constexpr std::uint64_t screenCells = std::uint64_t{callerScreenRows} * CallerPage::columns;
constexpr std::size_t shortestSequence = 3;  // ESC [ and the final byte
constexpr std::size_t maxPauseRowsKept = 64;

// ^V command bytes.
constexpr std::uint8_t avatarSetAttribute = 0x01;
constexpr std::uint8_t avatarBlinkOn = 0x02;
constexpr std::uint8_t avatarUp = 0x03;
constexpr std::uint8_t avatarDown = 0x04;
constexpr std::uint8_t avatarLeft = 0x05;
constexpr std::uint8_t avatarRight = 0x06;
constexpr std::uint8_t avatarClearToEndOfLine = 0x07;
constexpr std::uint8_t avatarMoveTo = 0x08;
constexpr std::uint8_t avatarInsertMode = 0x09;
constexpr std::uint8_t avatarScrollUp = 0x0A;
constexpr std::uint8_t avatarScrollDown = 0x0B;
constexpr std::uint8_t avatarClearArea = 0x0C;
constexpr std::uint8_t avatarFillArea = 0x0D;
constexpr std::uint8_t avatarDeleteCharacter = 0x0E;
constexpr std::uint8_t avatarRepeatPattern = 0x19;
constexpr std::size_t maxAvatarPattern = 255;  // its length is one byte

// ANSI colour numbers give red 1, green 2, blue 4; the PC attribute has blue 1, green 2, red 4.
constexpr std::uint8_t pcColour(std::uint32_t ansiColour) {
  return static_cast<std::uint8_t>(((ansiColour & 1) << 2) | (ansiColour & 2) | ((ansiColour & 4) >> 2));
}

// The rendition SGR sets, packed: bits 0-7 are the PC attribute it gives when it is neither
// reversed nor concealed (foreground 0-2, bright 3, background 4-6, blink 7), bit 8 is reverse,
// bit 9 concealed. The default is gray on black.
constexpr std::uint16_t foregroundBits = 0x07;
constexpr std::uint16_t brightBit = CallerTerminal::brightBit;
constexpr std::uint16_t backgroundBits = 0x70;
constexpr std::uint16_t blinkBit = CallerTerminal::blinkBit;
constexpr std::uint16_t reverseBit = 0x100;
constexpr std::uint16_t concealedBit = 0x200;
constexpr std::uint16_t defaultRendition = CallerTerminal::startAttribute;

// What an SGR parameter does to the rendition: the bits it keeps, then the bits it sets. Every
// parameter that acts is below 50; 38 and 48 take arguments (an extended colour, which is not
// shown) and are read apart; a parameter past the table does nothing.
struct RenditionChange {
  std::uint16_t keep = 0xFFFF;  // as given, a parameter that does nothing
  std::uint16_t set = 0;
  bool extendedColour = false;
};
constexpr std::uint32_t extendedForeground = 38;
constexpr std::uint32_t extendedBackground = 48;
constexpr std::uint32_t doesNothing = 63;

constexpr std::array<RenditionChange, doesNothing + 1> renditionChanges = [] {
  std::array<RenditionChange, doesNothing + 1> changes{};
  const auto turn = [&](std::uint32_t on, std::uint32_t off, std::uint16_t bit) {
    changes[on] = {static_cast<std::uint16_t>(~bit), bit};
    changes[off] = {static_cast<std::uint16_t>(~bit), 0};
  };
  changes[0] = {0, defaultRendition};
  turn(1, 22, brightBit);
  turn(5, 25, blinkBit);
  turn(7, 27, reverseBit);
  turn(8, 28, concealedBit);
  for (std::uint32_t colour = 0; colour < 8; ++colour) {
    changes[30 + colour] = {static_cast<std::uint16_t>(~foregroundBits), pcColour(colour)};
    changes[40 + colour] = {static_cast<std::uint16_t>(~backgroundBits),
                            static_cast<std::uint16_t>(pcColour(colour) << 4)};
  }
  changes[39] = {static_cast<std::uint16_t>(~foregroundBits), defaultRendition & foregroundBits};
  changes[49] = {static_cast<std::uint16_t>(~backgroundBits), defaultRendition & backgroundBits};
  changes[extendedForeground].extendedColour = true;
  changes[extendedBackground].extendedColour = true;
  return changes;
}();

const RenditionChange& renditionChange(std::uint32_t parameter) {
  return renditionChanges[std::min(parameter, doesNothing)];
}

// The attribute of a reversed or concealed rendition.
std::uint8_t attributeOf(std::uint16_t rendition) {
  const bool reverse = (rendition & reverseBit) != 0;
  std::uint8_t foreground = (reverse ? rendition >> 4 : rendition) & foregroundBits;
  const std::uint8_t background = (reverse ? rendition : rendition >> 4) & foregroundBits;
  if ((rendition & brightBit) != 0) foreground |= brightBit;
  if ((rendition & concealedBit) != 0) foreground = background;
  return static_cast<std::uint8_t>(foreground | (background << 4) | (rendition & blinkBit));
}

// A parameter that counts: none or 0 is 1.
int countParameter(const ControlSequence& sequence, std::size_t index) {
  return static_cast<int>(std::max<std::uint32_t>(sequence.parameter(index), 1));
}

// A screen position from 1 in a sequence or a command, as a row or column from 0 on the screen.
int screenPosition(std::uint32_t fromOne, int last) {
  return std::clamp(static_cast<int>(std::max<std::uint32_t>(fromOne, 1)) - 1, 0, last);
}

bool isActingControl(std::uint8_t byte) {
  return byte == bel || byte == backspace || byte == tab || byte == lineFeedByte || byte == carriageReturn;
}

// The characters whose copies are so many cells of their glyph: all but NUL and the controls
// that act.
constexpr std::array<bool, 256> showsAsCopies = [] {
  std::array<bool, 256> shows{};
  shows.fill(true);
  for (const std::uint8_t byte : {std::uint8_t{0x00}, bel, backspace, tab, lineFeedByte, carriageReturn})
    shows[byte] = false;
  return shows;
}();

// Sixteen cells from `cells` on: the first `length` of them (all sixteen when it is more) made
// new, the rest as `before` holds them. The same steps whatever the length, so that they take no
// branch on it: each cell is a sixteen-bit lane (on a little-endian host the character in its low
// byte, the attribute in the high one), chosen from the new cell or the old one by a mask of
// `length` lanes of ones read from newLanes, in a loop of a fixed length that the compiler turns
// into a few vector instructions. The old cells come from `before`, not from the page, so that no
// load waits for the store of the text written just before.
constexpr std::size_t sixteenCells = 16;
using SixteenLanes = std::array<std::uint16_t, sixteenCells>;
constexpr std::array<std::uint16_t, 2 * sixteenCells> newLanes = [] {
  std::array<std::uint16_t, 2 * sixteenCells> lanes{};
  for (std::size_t i = 0; i < sixteenCells; ++i) lanes[i] = 0xFFFF;
  return lanes;
}();

void storeSixteenLanes(PageCell* cells, const PageCell* before, std::size_t length,
                       const SixteenLanes& made) {
  static_assert(sizeof(PageCell) == 2 && std::is_trivially_copyable_v<PageCell>);
  SixteenLanes old;
  std::memcpy(old.data(), static_cast<const void*>(before), sizeof old);
  const std::uint16_t* const isNew = newLanes.data() + sixteenCells - std::min(length, sixteenCells);
  SixteenLanes lanes;
  for (std::size_t i = 0; i < sixteenCells; ++i) {
    lanes[i] = static_cast<std::uint16_t>((made[i] & isNew[i]) | (old[i] & ~isNew[i]));
  }
  std::memcpy(static_cast<void*>(cells), lanes.data(), sizeof lanes);
}

// The text's bytes in `attribute`: its sixteen first bytes are read, those past the text too
// (ParserActions::text allows textReadAhead of them), but not shown.
void storeSixteenCells(PageCell* cells, const PageCell* before, std::span<const std::uint8_t> text,
                       std::uint8_t attribute) {
  static_assert(sixteenCells <= textReadAhead + 1);
  std::array<std::uint8_t, sixteenCells> bytes;
  std::memcpy(bytes.data(), text.data(), sizeof bytes);
  const auto high = static_cast<std::uint16_t>(attribute << 8);
  SixteenLanes made;
  for (std::size_t i = 0; i < sixteenCells; ++i) made[i] = static_cast<std::uint16_t>(bytes[i] | high);
  storeSixteenLanes(cells, before, text.size(), made);
}

// `times` copies of `cell`.
void storeSixteenCopies(PageCell* cells, const PageCell* before, std::size_t times, PageCell cell) {
  SixteenLanes made;
  made.fill(static_cast<std::uint16_t>(cell.character | cell.attribute << 8));
  storeSixteenLanes(cells, before, times, made);
}

}  // namespace

// ---- what comes from the parser: the work its bytes allow, then what they do

ParserFlow CallerTerminal::text(std::span<const std::uint8_t> bytes) {
  earn(bytes.size());
  return putText(bytes);
}

ParserFlow CallerTerminal::control(std::uint8_t byte) {
  earn(1);
  return actOnControl(byte);
}

ParserFlow CallerTerminal::sequence(const ControlSequence& sequence) {
  earn(shortestSequence);
  return actOnSequence(sequence);
}

ParserFlow CallerTerminal::avatar(const AvatarCommand& command) {
  earn(1 + (command.afterControlV ? 1 : 0) + command.arguments.size());
  return actOnAvatar(command);
}

// Work of `units` cells, when the bytes read so far leave that much; otherwise the terminal stops
// here.
bool CallerTerminal::spend(std::uint64_t units) {
  if (units > workLeft_) {
    cutAtWorkLimit_ = true;
    return false;
  }
  workLeft_ -= units;
  return true;
}

// ---- text and lines

// Fast path: the usual text of a display file, a few cells along the cursor's row that end before
// the row does, is stored at once, sixteen cells whatever its length (they may reach into the
// row's spare cells, see CallerPage). It skips the loop of writeText, which takes the same steps
// for such text.
ParserFlow CallerTerminal::putText(std::span<const std::uint8_t> bytes) {
  const bool stored = storeShortRun(bytes.size(), [&](PageCell* cells, const PageCell* before) {
    storeSixteenCells(cells, before, bytes, attribute_);
  });
  if (stored) return ParserFlow::goOn;
  return insertMode_ ? insertText(bytes) : writeText(bytes);
}

// The fast path of putText for a run of `length` cells that `store` stores, sixteen at once from
// the cursor on, from rowBefore_; false, and nothing done, where the run is not one it takes. That
// is also so where rowBefore_ does not hold the cursor's row from its column on (the first text
// on a row, text that goes back left): the other paths make it hold the row, so that the text
// after them takes this one. It calls nothing, so that it stays small.
template <class Store>
bool CallerTerminal::storeShortRun(std::size_t length, Store store) {
  static_assert(sixteenCells <= CallerPage::spareCells);
  const int pageRow = screenTop_ + row_;
  if (length > sixteenCells || column_ + static_cast<int>(length) >= CallerPage::columns || insertMode_ ||
      scrollPending_ || rowBeforeOf_ != pageRow || column_ < rowBeforeFrom_ || cachedPageRow_ != pageRow ||
      std::endian::native != std::endian::little) {
    return false;
  }
  const auto column = static_cast<std::size_t>(column_);
  store(cachedRow_.data() + column, rowBefore_.data() + column);
  column_ += static_cast<int>(length);
  rowBeforeFrom_ = column_;
  return true;
}

// As many cells as fit on the cursor's row are stored at once, then the line wraps. Each byte is
// one cell in the current attribute, whatever its value.
ParserFlow CallerTerminal::writeText(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (scrollPending_) return stopAtRowLimit();
    const std::size_t fit = std::min(bytes.size(), static_cast<std::size_t>(CallerPage::columns - column_));
    storeTextAlongRow(bytes.first(fit));
    column_ += static_cast<int>(fit);
    bytes = bytes.subspan(fit);
    if (column_ == CallerPage::columns) {
      column_ = 0;
      lineFeed();
    }
  }
  return ParserFlow::goOn;
}

// Text on the cursor's row from its column on, as far as the row goes. Fast path: sixteen cells
// at a time, whatever the text's length, so that storing it takes no branch on the length; see
// storeSixteenCells. Where sixteen cells would reach past the row, the rest goes cell by cell.
void CallerTerminal::storeTextAlongRow(std::span<const std::uint8_t> text) {
  const std::span<PageCell> cells = rowBeingWritten();
  const auto column = static_cast<std::size_t>(column_);
  // The cells are bytes, which may alias anything: the loops work on a copy of the attribute.
  const std::uint8_t attribute = attribute_;
  std::size_t done = 0;
  if (std::endian::native == std::endian::little) {
    for (; done < text.size() && column + done + sixteenCells <= cells.size(); done += sixteenCells) {
      storeSixteenCells(&cells[column + done], &rowBefore_[column + done], text.subspan(done), attribute);
    }
  }
  for (; done < text.size(); ++done) cells[column + done] = PageCell{text[done], attribute};
  wroteAlongRow(column_ + static_cast<int>(text.size()));
}

// ^Y c n. Fast path: a glyph repeated a few times along the cursor's row, the usual run of Avatar
// art, is stored at once as putText stores text; anything else goes as writeRepeated writes a
// pattern, which for such a run spends the same work and leaves the same cells.
ParserFlow CallerTerminal::repeatCharacter(std::uint8_t character, unsigned times) {
  if (times >= 1 && times <= sixteenCells && showsAsCopies[character] && times <= workLeft_) {
    const PageCell cell{character, attribute_};
    const bool stored = storeShortRun(times, [&](PageCell* cells, const PageCell* before) {
      storeSixteenCopies(cells, before, times, cell);
    });
    if (stored) {
      workLeft_ -= times;
      return ParserFlow::goOn;
    }
  }
  return writeRepeatedCharacter(character, times);
}

ParserFlow CallerTerminal::writeRepeatedCharacter(std::uint8_t character, unsigned times) {
  return writeRepeated(std::span(&character, 1), times);
}

// One character `times` times, as text: each row's part of them filled at once. A short run (of
// at most sixteen cells, as art has them) that leaves the cursor on its row is written as
// storeTextAlongRow writes text: the cells right of it are left as they were, so rowBefore_ holds
// the row right of it, and the short runs after it take the fast path. A longer one needs no copy
// of the row: it is marked as not held.
ParserFlow CallerTerminal::writeCopies(std::uint8_t character, unsigned times) {
  const PageCell cell{character, attribute_};
  for (unsigned left = times; left > 0;) {
    if (scrollPending_) return stopAtRowLimit();
    const unsigned now = std::min<unsigned>(left, static_cast<unsigned>(CallerPage::columns - column_));
    const bool alongTheRow = times <= sixteenCells && column_ + static_cast<int>(now) < CallerPage::columns;
    const std::span<PageCell> cells = alongTheRow ? rowBeingWritten() : screenRow(row_);
    fillCells(cells.subspan(static_cast<std::size_t>(column_), now), cell);
    if (alongTheRow) wroteAlongRow(column_ + static_cast<int>(now));
    column_ += static_cast<int>(now);
    left -= now;
    if (column_ == CallerPage::columns) {
      column_ = 0;
      lineFeed();
    }
  }
  return ParserFlow::goOn;
}

// Text in insert mode pushes the rest of the cursor's row right, cell by cell as it comes: the
// cells pushed past the last column are lost, and text that reaches it wraps on to the next row,
// where it pushes again. Each row's part of the text moves that row once: the cells from the
// cursor on go right by the part's length, and the part fills the gap.
ParserFlow CallerTerminal::insertText(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (scrollPending_) return stopAtRowLimit();
    const auto column = static_cast<std::size_t>(column_);
    const std::size_t part = std::min(bytes.size(), CallerPage::columns - column);
    if (!spend(CallerPage::columns - column)) return ParserFlow::stop;
    std::span<PageCell> cells = screenRow(row_);
    std::copy_backward(cells.begin() + static_cast<std::ptrdiff_t>(column),
                       cells.end() - static_cast<std::ptrdiff_t>(part), cells.end());
    for (std::size_t i = 0; i < part; ++i) cells[column + i] = PageCell{bytes[i], attribute_};
    bytes = bytes.subspan(part);
    column_ += static_cast<int>(part);
    if (column_ == CallerPage::columns) {
      column_ = 0;
      lineFeed();
    }
  }
  return ParserFlow::goOn;
}

// One row down; on the screen's last row the screen moves one row down the page. Once that
// would take it past the page's last row, the scroll waits: whatever comes next and needs the
// new row stops the terminal (a file that simply ends there is whole).
ParserFlow CallerTerminal::lineFeed() {
  if (row_ < lastRow) {
    ++row_;
    return ParserFlow::goOn;
  }
  if (screenTop_ + callerScreenRows >= maxPageRows) {
    scrollPending_ = true;
    return ParserFlow::goOn;
  }
  page_.ensureRows(screenTop_ + callerScreenRows);  // the screen as it stood
  ++screenTop_;
  page_.ensureRows(screenTop_ + callerScreenRows, blankInCurrentAttribute());
  page_.rowsFinishedBefore(screenTop_);  // the row scrolled off the screen never changes again
  return ParserFlow::goOn;
}

ParserFlow CallerTerminal::stopAtRowLimit() {
  cutAtRowLimit_ = true;
  return ParserFlow::stop;
}

ParserFlow CallerTerminal::actOnControl(std::uint8_t byte) {
  switch (byte) {
    case carriageReturn: column_ = 0; break;
    case lineFeedByte:
      if (scrollPending_) return stopAtRowLimit();
      return lineFeed();
    case backspace:
      if (column_ > 0) --column_;
      break;
    case tab: column_ = std::min((column_ / tabWidth + 1) * tabWidth, lastColumn); break;
    case formFeed:  // ANSI-BBS: as ED 2
      if (scrollPending_) return stopAtRowLimit();
      if (!spend(screenCells)) return ParserFlow::stop;
      eraseInDisplay(2);
      break;
    case pauseCode:  // the board waits for a key here; the caller's screen shows nothing
      if (pauseRows_.size() < maxPauseRowsKept) pauseRows_.push_back(cursorPageRow());
      break;
    default: break;  // BEL: a caller hears it; the page shows nothing
  }
  return ParserFlow::goOn;
}

// A pattern split into runs of text and the controls that act, `times` times over. A pattern of
// text alone (the usual one: a character for a line or a filler) goes out as long runs of its
// copies instead, which leaves the same cells.
ParserFlow CallerTerminal::writeRepeated(std::span<const std::uint8_t> pattern, unsigned times) {
  const bool textAlone = std::none_of(pattern.begin(), pattern.end(), [](std::uint8_t byte) {
    return byte == 0x00 || isActingControl(byte);
  });
  const std::uint64_t patternBytes = std::uint64_t{times} * pattern.size();
  if (!spend(textAlone ? patternBytes : patternBytes * patternStepWork)) return ParserFlow::stop;
  if (pattern.size() == 1 && textAlone && !insertMode_) return writeCopies(pattern[0], times);
  if (textAlone && !pattern.empty()) {
    constexpr std::size_t copiesBytes = 512;
    std::array<std::uint8_t, copiesBytes + textReadAhead> copies{};  // as text is handed over
    const std::size_t perRun = std::min<std::size_t>(copiesBytes / pattern.size(), times);
    if (pattern.size() == 1) {
      std::fill_n(copies.begin(), perRun, pattern[0]);
    } else {
      for (std::size_t i = 0; i < perRun; ++i) {
        std::copy(pattern.begin(), pattern.end(),
                  copies.begin() + static_cast<std::ptrdiff_t>(i * pattern.size()));
      }
    }
    for (std::size_t left = times; left > 0;) {
      const std::size_t now = std::min(left, perRun);
      if (putText(std::span<const std::uint8_t>(copies).first(now * pattern.size())) == ParserFlow::stop) {
        return ParserFlow::stop;
      }
      left -= now;
    }
    return ParserFlow::goOn;
  }
  // A pattern with line ends in it goes piece by piece, from a copy that text may read past.
  std::array<std::uint8_t, maxAvatarPattern + textReadAhead> held{};
  std::copy(pattern.begin(), pattern.end(), held.begin());
  pattern = std::span<const std::uint8_t>(held).first(pattern.size());
  for (unsigned time = 0; time < times; ++time) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= pattern.size(); ++i) {
      const bool boundary = i == pattern.size() || pattern[i] == 0x00 || isActingControl(pattern[i]);
      if (!boundary) continue;
      if (i > start && putText(pattern.subspan(start, i - start)) == ParserFlow::stop)
        return ParserFlow::stop;
      if (i < pattern.size() && pattern[i] != 0x00 && actOnControl(pattern[i]) == ParserFlow::stop) {
        return ParserFlow::stop;
      }
      start = i + 1;
    }
  }
  return ParserFlow::goOn;
}

// ---- ANSI

ParserFlow CallerTerminal::actOnSequence(const ControlSequence& sequence) {
  if (sequence.malformed || sequence.hasIntermediates || sequence.privateMarker != 0) return ParserFlow::goOn;
  if (sequence.final == 'm') {
    selectGraphicRendition(sequence);
    return ParserFlow::goOn;
  }
  if (std::string_view("HfABCDJKsu").find(static_cast<char>(sequence.final)) == std::string_view::npos) {
    return ParserFlow::goOn;
  }
  if (scrollPending_) return stopAtRowLimit();
  switch (sequence.final) {
    case 'H':
    case 'f':
      row_ = screenPosition(sequence.parameter(0), lastRow);
      column_ = screenPosition(sequence.parameter(1), lastColumn);
      break;
    case 'A': row_ = std::max(row_ - countParameter(sequence, 0), 0); break;
    case 'B': row_ = std::min(row_ + countParameter(sequence, 0), lastRow); break;
    case 'C': column_ = std::min(column_ + countParameter(sequence, 0), lastColumn); break;
    case 'D': column_ = std::max(column_ - countParameter(sequence, 0), 0); break;
    case 'J':
      if (!spend(screenCells)) return ParserFlow::stop;
      eraseInDisplay(sequence.parameter(0));
      break;
    case 'K':
      if (!spend(CallerPage::columns)) return ParserFlow::stop;
      eraseInLine(sequence.parameter(0));
      break;
    case 's':
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case 'u':
      row_ = savedRow_;
      column_ = savedColumn_;
      break;
    default: break;
  }
  return ParserFlow::goOn;
}

void CallerTerminal::selectGraphicRendition(const ControlSequence& sequence) {
  const Rendition start = sequence.count == 0 ? defaultRendition : rendition_;
  // Fast path: up to four parameters (nearly every SGR) are applied in a loop of a fixed length,
  // with no test of how many came: a parameter past the count is taken as one that does
  // nothing. When one of them is an extended colour, whose arguments are no parameters of their
  // own, the loop below applies them instead.
  constexpr std::size_t fixedParameters = 4;
  if (sequence.count <= fixedParameters) {
    Rendition r = start;
    unsigned extendedColour = 0;
    for (std::size_t i = 0; i < fixedParameters; ++i) {
      const std::uint32_t past = 0u - static_cast<std::uint32_t>(i >= sequence.count);  // all ones
      const RenditionChange& change = renditionChange(sequence.parameters[i] | past);
      r = static_cast<Rendition>((r & change.keep) | change.set);
      extendedColour |= static_cast<unsigned>(change.extendedColour);
    }
    if (extendedColour == 0) {
      setRendition(r);
      return;
    }
  }
  Rendition r = start;
  for (std::size_t i = 0; i < sequence.count; ++i) {
    const RenditionChange& change = renditionChange(sequence.parameters[i]);
    if (change.extendedColour) {
      // 5 and an index, or 2 and three components; none of them is an SGR of its own (a 5
      // there is no blink).
      if (sequence.parameter(i + 1) == 5) i += 2;
      else if (sequence.parameter(i + 1) == 2) i += 4;
      continue;
    }
    r = static_cast<Rendition>((r & change.keep) | change.set);
  }
  setRendition(r);
}

// The usual rendition, neither reversed nor concealed, holds its attribute as it is.
void CallerTerminal::setRendition(Rendition rendition) {
  rendition_ = rendition;
  attribute_ = (rendition & (reverseBit | concealedBit)) == 0 ? static_cast<std::uint8_t>(rendition)
                                                              : attributeOf(rendition);
}

void CallerTerminal::eraseInDisplay(std::uint32_t mode) {
  const PageCell blank = blankInCurrentAttribute();
  switch (mode) {
    case 0:
      fillArea({row_, column_, row_, lastColumn}, blank);
      if (row_ < lastRow) fillArea({row_ + 1, 0, lastRow, lastColumn}, blank);
      break;
    case 1:
      if (row_ > 0) fillArea({0, 0, row_ - 1, lastColumn}, blank);
      fillArea({row_, 0, row_, column_}, blank);
      break;
    case 2:
      fillArea({0, 0, lastRow, lastColumn}, blank);
      row_ = 0;
      column_ = 0;
      break;
    default: break;
  }
}

void CallerTerminal::eraseInLine(std::uint32_t mode) {
  const PageCell blank = blankInCurrentAttribute();
  switch (mode) {
    case 0: fillArea({row_, column_, row_, lastColumn}, blank); break;
    case 1: fillArea({row_, 0, row_, column_}, blank); break;
    case 2: fillArea({row_, 0, row_, lastColumn}, blank); break;
    default: break;
  }
}

// ---- AVATAR

ParserFlow CallerTerminal::actOnAvatar(const AvatarCommand& command) {
  // The two commands of nearly every run of Avatar art first: its attribute, then its cells.
  if (command.afterControlV && command.command == avatarSetAttribute) {
    insertMode_ = false;
    setAvatarAttribute(command.arguments[0]);
    return ParserFlow::goOn;
  }
  if (!command.afterControlV && command.command == AvatarCommand::repeatCharacter) {
    return scrollPending_ ? stopAtRowLimit() : repeatCharacter(command.arguments[0], command.arguments[1]);
  }
  return actOnOtherAvatar(command);
}

ParserFlow CallerTerminal::actOnOtherAvatar(const AvatarCommand& command) {
  const bool attributeOnly =
      command.afterControlV && (command.command == avatarSetAttribute || command.command == avatarBlinkOn);
  if (scrollPending_ && !attributeOnly) return stopAtRowLimit();
  if (command.afterControlV) return avatarControlV(command);
  if (command.command == AvatarCommand::clearScreen) {
    if (!spend(screenCells)) return ParserFlow::stop;
    insertMode_ = false;
    setAvatarAttribute(avatarClearAttribute);
    fillArea({0, 0, lastRow, lastColumn}, blankInCurrentAttribute());
    row_ = 0;
    column_ = 0;
    return ParserFlow::goOn;
  }
  // ^Y c n
  return writeRepeatedCharacter(command.arguments[0], command.arguments[1]);
}

ParserFlow CallerTerminal::avatarControlV(const AvatarCommand& command) {
  const std::span<const std::uint8_t> a = command.arguments;
  if (command.command == avatarRepeatPattern) {
    return writeRepeated(a.subspan(1, a[0]), a[1 + a[0]]);
  }
  if (command.command > avatarDeleteCharacter || command.command == 0) return ParserFlow::goOn;  // no command
  if (!spend(workOf(command))) return ParserFlow::stop;
  insertMode_ = command.command == avatarInsertMode;
  switch (command.command) {
    case avatarSetAttribute: setAvatarAttribute(a[0]); break;
    case avatarBlinkOn: setRendition(rendition_ | blinkBit); break;
    case avatarUp: row_ = std::max(row_ - 1, 0); break;
    case avatarDown: row_ = std::min(row_ + 1, lastRow); break;
    case avatarLeft: column_ = std::max(column_ - 1, 0); break;
    case avatarRight: column_ = std::min(column_ + 1, lastColumn); break;
    case avatarClearToEndOfLine:
      fillArea({row_, column_, row_, lastColumn}, blankInCurrentAttribute());
      break;
    case avatarMoveTo:
      row_ = screenPosition(a[0], lastRow);
      column_ = screenPosition(a[1], lastColumn);
      break;
    case avatarScrollUp: scrollArea(a, true); break;
    case avatarScrollDown: scrollArea(a, false); break;
    case avatarClearArea:
      setAvatarAttribute(a[0]);
      fillAreaFromCursor(' ', a[1], a[2]);
      break;
    case avatarFillArea:
      setAvatarAttribute(a[0]);
      fillAreaFromCursor(a[1], a[2], a[3]);
      break;
    case avatarDeleteCharacter: deleteCharacter(); break;
    default: break;  // insert mode, set above
  }
  return ParserFlow::goOn;
}

// The most cells a ^V command stores or moves.
std::uint64_t CallerTerminal::workOf(const AvatarCommand& command) const {
  const std::span<const std::uint8_t> a = command.arguments;
  switch (command.command) {
    case avatarClearToEndOfLine:
    case avatarDeleteCharacter: return CallerPage::columns;
    case avatarScrollUp:
    case avatarScrollDown: return screenCells;
    case avatarClearArea: return std::uint64_t{a[1]} * a[2];
    case avatarFillArea: return std::uint64_t{a[2]} * a[3];
    default: return 0;
  }
}

// The attribute's colours and brightness; its blink bit is cleared (blink is ^V ^B's).
void CallerTerminal::setAvatarAttribute(std::uint8_t attribute) {
  setRendition(attribute & (foregroundBits | brightBit | backgroundBits));
}

// ^V ^J and ^V ^K: the number of lines, then top, left, bottom, right from 1.
void CallerTerminal::scrollArea(std::span<const std::uint8_t> arguments, bool up) {
  const int lines = arguments[0];
  const Area area{screenPosition(arguments[1], lastRow), screenPosition(arguments[2], lastColumn),
                  screenPosition(arguments[3], lastRow), screenPosition(arguments[4], lastColumn)};
  if (area.top > area.bottom || area.left > area.right) return;
  const int height = area.bottom - area.top + 1;
  const PageCell blank = blankInCurrentAttribute();
  if (lines == 0 || lines >= height) {
    fillArea(area, blank);
    return;
  }
  const auto from = static_cast<std::ptrdiff_t>(area.left);
  const auto to = static_cast<std::ptrdiff_t>(area.right) + 1;
  screenRow(area.bottom);  // every row of the area on the page first: the rows below stay in place
  if (up) {
    for (int row = area.top; row + lines <= area.bottom; ++row) {
      const std::span<PageCell> source = screenRow(row + lines);
      std::copy(source.begin() + from, source.begin() + to, screenRow(row).begin() + from);
    }
    fillArea({area.bottom - lines + 1, area.left, area.bottom, area.right}, blank);
  } else {
    for (int row = area.bottom; row - lines >= area.top; --row) {
      const std::span<PageCell> source = screenRow(row - lines);
      std::copy(source.begin() + from, source.begin() + to, screenRow(row).begin() + from);
    }
    fillArea({area.top, area.left, area.top + lines - 1, area.right}, blank);
  }
}

void CallerTerminal::fillAreaFromCursor(std::uint8_t character, std::uint8_t rows, std::uint8_t columns) {
  if (rows == 0 || columns == 0) return;
  fillArea({row_, column_, std::min(row_ + rows - 1, lastRow), std::min(column_ + columns - 1, lastColumn)},
           PageCell{character, attribute_});
}

void CallerTerminal::deleteCharacter() {
  std::span<PageCell> cells = screenRow(row_);
  std::copy(cells.begin() + column_ + 1, cells.end(), cells.begin() + column_);
  cells.back() = blankInCurrentAttribute();
}

// ---- the screen on the page

// A screen row to write into; the page grows to hold it, with blank rows where the screen was
// never written.
std::span<PageCell> CallerTerminal::screenRowOnThePage(int row) {
  const int pageRow = screenTop_ + row;
  page_.ensureRows(pageRow + 1);
  cachedPageRow_ = pageRow;
  cachedRow_ = page_.rowToWrite(pageRow);
  return cachedRow_;
}

// The cursor's row, for text written along it: rowBefore_ is made the row as it stands when it
// is some other row's, or when the text goes back left of the text written last.
std::span<PageCell> CallerTerminal::rowBeingWritten() {
  const std::span<PageCell> cells = cellsOfScreenRow(row_);
  if (rowBeforeOf_ != screenTop_ + row_ || column_ < rowBeforeFrom_) {
    std::copy(cells.begin(), cells.end(), rowBefore_.begin());
    rowBeforeOf_ = screenTop_ + row_;
  }
  return cells;
}

void CallerTerminal::fillArea(Area area, PageCell cell) {
  for (int row = area.top; row <= area.bottom; ++row) {
    const int width = area.right - area.left + 1;
    fillCells(screenRow(row).subspan(static_cast<std::size_t>(area.left), static_cast<std::size_t>(width)),
              cell);
  }
}

// ---- a whole file

// All but the last maxSauceSpan bytes of what was held back and what comes go to the parser.
void DisplayRenderer::feed(std::span<const std::uint8_t> bytes) {
  const std::size_t total = heldBack_.size() + bytes.size();
  if (total > maxSauceSpan) {
    const std::size_t handedOn = total - maxSauceSpan;
    const std::size_t fromHeld = std::min(handedOn, heldBack_.size());
    if (!parser_.finished()) parser_.feed(std::span<const std::uint8_t>(heldBack_).first(fromHeld));
    heldBack_.erase(heldBack_.begin(), heldBack_.begin() + static_cast<std::ptrdiff_t>(fromHeld));
    const std::size_t fromBytes = handedOn - fromHeld;
    if (!parser_.finished()) parser_.feed(bytes.first(fromBytes));
    bytes = bytes.subspan(fromBytes);
  }
  heldBack_.insert(heldBack_.end(), bytes.begin(), bytes.end());
}

RenderedDisplay DisplayRenderer::finish() {
  DisplayText end = splitSauce(heldBack_);
  if (!parser_.finished()) parser_.feed(end.text);
  rendered_.sauce = std::move(end.sauce);
  rendered_.cutAtRowLimit = terminal_.cutAtRowLimit();
  rendered_.cutAtWorkLimit = terminal_.cutAtWorkLimit();
  rendered_.endedAtControlZ = parser_.finished() && !rendered_.cutAtRowLimit && !rendered_.cutAtWorkLimit;
  rendered_.endRow = terminal_.cursorPageRow();
  rendered_.pauseRows = terminal_.pauseRows();
  if (rendered_.cutAtRowLimit) rendered_.page.appendLine(rowLimitNotice, noticeAttribute, rendered_.endRow);
  if (rendered_.cutAtWorkLimit) rendered_.page.appendLine(workLimitNotice, noticeAttribute, rendered_.endRow);
  return std::move(rendered_);
}

template class BasicDisplayParser<CallerTerminal>;

RenderedDisplay renderDisplayFile(std::span<const std::uint8_t> file, CallerTerminalSetup setup,
                                  FinishedRows* receiver) {
  DisplayRenderer renderer(setup, receiver);
  renderer.feed(file);
  return renderer.finish();
}

RenderedDisplay renderDisplayFile(std::string_view file, CallerTerminalSetup setup, FinishedRows* receiver) {
  return renderDisplayFile(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), setup,
      receiver);
}

}  // namespace pithy
