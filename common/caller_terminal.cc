// SPDX-License-Identifier: MIT
#include "common/caller_terminal.h"

#include <algorithm>
#include <array>

namespace pithy {
namespace {

constexpr int lastRow = callerScreenRows - 1;
constexpr int lastColumn = CallerPage::columns - 1;

constexpr std::uint8_t bel = 0x07;
constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t tab = 0x09;
constexpr std::uint8_t lineFeedByte = 0x0A;
constexpr std::uint8_t carriageReturn = 0x0D;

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

// ANSI colour numbers give red 1, green 2, blue 4; the PC attribute has blue 1, green 2, red 4.
std::uint8_t pcColour(std::uint32_t ansiColour) {
  return static_cast<std::uint8_t>(((ansiColour & 1) << 2) | (ansiColour & 2) | ((ansiColour & 4) >> 2));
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

}  // namespace

// ---- text and lines

ParserFlow CallerTerminal::text(std::span<const std::uint8_t> bytes) {
  return insertMode_ ? insertText(bytes) : writeText(bytes);
}

// Fast path: as many cells as fit on the cursor's row are stored in one loop, then the line
// wraps. Each byte is one cell in the current attribute, whatever its value.
ParserFlow CallerTerminal::writeText(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (scrollPending_) return stopAtRowLimit();
    // The cells are bytes, which may alias anything: the loop works on copies of the members.
    PageCell* const cells = screenRow(row_).data() + column_;
    const std::uint8_t attribute = attribute_;
    const std::size_t fit = std::min(bytes.size(), static_cast<std::size_t>(CallerPage::columns - column_));
    for (std::size_t i = 0; i < fit; ++i) cells[i] = PageCell{bytes[i], attribute};
    column_ += static_cast<int>(fit);
    bytes = bytes.subspan(fit);
    if (column_ == CallerPage::columns) {
      column_ = 0;
      lineFeed();
    }
  }
  return ParserFlow::goOn;
}

// One character `times` times, as writeText writes text: as many cells as fit on the row at once.
ParserFlow CallerTerminal::writeCopies(std::uint8_t character, unsigned times) {
  for (int left = static_cast<int>(times); left > 0;) {
    if (scrollPending_) return stopAtRowLimit();
    const std::span<PageCell> cells = screenRow(row_);
    const int fit = std::min(left, CallerPage::columns - column_);
    std::fill_n(cells.begin() + column_, fit, PageCell{character, attribute_});
    column_ += fit;
    left -= fit;
    if (column_ == CallerPage::columns) {
      column_ = 0;
      lineFeed();
    }
  }
  return ParserFlow::goOn;
}

ParserFlow CallerTerminal::insertText(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    if (scrollPending_) return stopAtRowLimit();
    std::span<PageCell> cells = screenRow(row_);
    std::copy_backward(cells.begin() + column_, cells.end() - 1, cells.end());
    cells[static_cast<std::size_t>(column_)] = PageCell{byte, attribute_};
    if (++column_ == CallerPage::columns) {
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
  return ParserFlow::goOn;
}

ParserFlow CallerTerminal::stopAtRowLimit() {
  cutAtRowLimit_ = true;
  return ParserFlow::stop;
}

ParserFlow CallerTerminal::control(std::uint8_t byte) {
  switch (byte) {
    case carriageReturn: column_ = 0; break;
    case lineFeedByte:
      if (scrollPending_) return stopAtRowLimit();
      return lineFeed();
    case backspace:
      if (column_ > 0) --column_;
      break;
    case tab: column_ = std::min((column_ / tabWidth + 1) * tabWidth, lastColumn); break;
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
  if (pattern.size() == 1 && textAlone && !insertMode_) return writeCopies(pattern[0], times);
  if (textAlone && !pattern.empty()) {
    std::array<std::uint8_t, 512> copies;  // as many copies as one run takes are filled in
    const std::size_t perRun = std::min<std::size_t>(copies.size() / pattern.size(), times);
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
      if (text(std::span<const std::uint8_t>(copies).first(now * pattern.size())) == ParserFlow::stop) {
        return ParserFlow::stop;
      }
      left -= now;
    }
    return ParserFlow::goOn;
  }
  for (unsigned time = 0; time < times; ++time) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= pattern.size(); ++i) {
      const bool boundary = i == pattern.size() || pattern[i] == 0x00 || isActingControl(pattern[i]);
      if (!boundary) continue;
      if (i > start && text(pattern.subspan(start, i - start)) == ParserFlow::stop) return ParserFlow::stop;
      if (i < pattern.size() && pattern[i] != 0x00 && control(pattern[i]) == ParserFlow::stop) {
        return ParserFlow::stop;
      }
      start = i + 1;
    }
  }
  return ParserFlow::goOn;
}

// ---- ANSI

ParserFlow CallerTerminal::sequence(const ControlSequence& sequence) {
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
    case 'J': eraseInDisplay(sequence.parameter(0)); break;
    case 'K': eraseInLine(sequence.parameter(0)); break;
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
  Rendition r = rendition_;
  if (sequence.count == 0) r = Rendition{};
  for (std::size_t i = 0; i < sequence.count; ++i) {
    const std::uint32_t p = sequence.parameters[i];
    // The colours first, as most parameters are colours (a range test each, no table jump).
    if (p - 30 < 8) {
      r.foreground = pcColour(p - 30);
      continue;
    }
    if (p - 40 < 8) {
      r.background = pcColour(p - 40);
      continue;
    }
    switch (p) {
      case 0: r = Rendition{}; break;
      case 1: r.bright = true; break;
      case 5: r.blink = true; break;
      case 7: r.reverse = true; break;
      case 8: r.concealed = true; break;
      case 22: r.bright = false; break;
      case 25: r.blink = false; break;
      case 27: r.reverse = false; break;
      case 28: r.concealed = false; break;
      case 39: r.foreground = Rendition{}.foreground; break;
      case 49: r.background = Rendition{}.background; break;
      case 38:
      case 48:
        // An extended colour: 5 and an index, or 2 and three components; none of them is an SGR
        // of its own (a 5 there is no blink).
        if (sequence.parameter(i + 1) == 5) i += 2;
        else if (sequence.parameter(i + 1) == 2) i += 4;
        break;
      default: break;
    }
  }
  setRendition(r);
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

ParserFlow CallerTerminal::avatar(const AvatarCommand& command) {
  const bool attributeOnly =
      command.afterControlV && (command.command == avatarSetAttribute || command.command == avatarBlinkOn);
  if (scrollPending_ && !attributeOnly) return stopAtRowLimit();
  if (command.afterControlV) return avatarControlV(command);
  if (command.command == AvatarCommand::clearScreen) {
    insertMode_ = false;
    setAvatarAttribute(avatarClearAttribute);
    fillArea({0, 0, lastRow, lastColumn}, blankInCurrentAttribute());
    row_ = 0;
    column_ = 0;
    return ParserFlow::goOn;
  }
  // ^Y c n
  return writeRepeated(command.arguments.first(1), command.arguments[1]);
}

ParserFlow CallerTerminal::avatarControlV(const AvatarCommand& command) {
  const std::span<const std::uint8_t> a = command.arguments;
  if (command.command == avatarRepeatPattern) {
    return writeRepeated(a.subspan(1, a[0]), a[1 + a[0]]);
  }
  if (command.command > avatarDeleteCharacter || command.command == 0) return ParserFlow::goOn;  // no command
  insertMode_ = command.command == avatarInsertMode;
  switch (command.command) {
    case avatarSetAttribute: setAvatarAttribute(a[0]); break;
    case avatarBlinkOn: {
      Rendition r = rendition_;
      r.blink = true;
      setRendition(r);
      break;
    }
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

void CallerTerminal::setAvatarAttribute(std::uint8_t attribute) {
  Rendition r;
  r.foreground = attribute & 0x07;
  r.bright = (attribute & brightBit) != 0;
  r.background = (attribute >> 4) & 0x07;
  setRendition(r);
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

void CallerTerminal::fillArea(Area area, PageCell cell) {
  for (int row = area.top; row <= area.bottom; ++row) {
    const std::span<PageCell> cells = screenRow(row);
    std::fill(cells.begin() + area.left, cells.begin() + area.right + 1, cell);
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
  rendered_.endedAtControlZ = parser_.finished() && !rendered_.cutAtRowLimit;
  rendered_.endRow = terminal_.cursorPageRow();
  if (rendered_.cutAtRowLimit) rendered_.page.appendLine(rowLimitNotice, noticeAttribute, rendered_.endRow);
  return std::move(rendered_);
}

RenderedDisplay renderDisplayFile(std::span<const std::uint8_t> file) {
  DisplayRenderer renderer;
  renderer.feed(file);
  return renderer.finish();
}

RenderedDisplay renderDisplayFile(std::string_view file) {
  return renderDisplayFile(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
}

}  // namespace pithy
