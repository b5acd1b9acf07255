// SPDX-License-Identifier: MIT
// Line mode, the switch to full-screen mode, and the frames: changed cells, attributes, cursor.
// Screen cells from 0; the terminal's rows and columns (CUP) from 1.
#include "common/host/posix/terminal_presenter.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/cp437.h"
#include "common/small_screen_notice.h"

namespace pithy {
namespace {

constexpr std::uint8_t blinkBit = 0x80;

// SGR colour numbers of the PC colours 0-7: black, blue, green, cyan, red, magenta, brown, gray.
constexpr std::array<int, 8> sgrColour = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::string_view resetAttributesSequence = "\x1b[0m";
constexpr std::string_view hideCursorSequence = "\x1b[?25l";
constexpr std::string_view showCursorSequence = "\x1b[?25h";
constexpr std::string_view autowrapOffSequence = "\x1b[?7l";
constexpr std::string_view autowrapOnSequence = "\x1b[?7h";
constexpr std::string_view eraseLineRightSequence = "\x1b[K";
constexpr std::string_view eraseScreenBelowSequence = "\x1b[J";
constexpr int blinkingBlockShape = 1;
constexpr int blinkingUnderlineShape = 3;

// Scan lines of a character cell: 14 on the monochrome adapter, 8 on the colour one.
constexpr int monochromeCellLines = 14;
constexpr int colourCellLines = 8;

bool isBlankGlyph(std::uint8_t character) {
  return character == ' ' || character == 0x00 || character == 0xFF;
}

void appendNumber(std::string& out, int value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) out.push_back(digits[--count]);
}

}  // namespace

TerminalPresenter::TerminalPresenter(ByteSink& sink, MonotonicClock& clock, TerminalWindow& window,
                                     TerminalExitState& exitState, TerminalFeatures features,
                                     ScreenNeed needed)
    : sink_(sink),
      clock_(clock),
      window_(window),
      exit_(exitState),
      features_(features),
      needed_(needed),
      size_(window.size()) {
  out_.reserve(Console::screenBytes * 4);
  rowsReported_ = std::min(size_.rows, Console::rows + 1);
}

TerminalPresenter::~TerminalPresenter() { finish(); }

void TerminalPresenter::attach(const Console& console) {
  console_ = &console;
  plainAttribute_ = static_cast<std::uint8_t>(
      console.cellAttribute(console.cursorColumn(), console.cursorRow()) & ~blinkBit);
}

// Line mode: the bytes as the program wrote them; CR, LF and BS act on the terminal as on the PC
// screen, BEL has rung already (bell()), every other byte is its glyph.
void TerminalPresenter::textWritten(std::string_view bytes, std::uint8_t attribute) {
  if (fullScreen_ || finished_) return;
  for (char c : bytes) {
    if (c != '\a') lineOpen_ = c != '\n';
    if (c == '\r' || c == '\n' || c == '\b') {
      out_.push_back(c);
    } else if (c != '\a') {
      if (attribute == plainAttribute_) {
        resetAttributes();
      } else {
        setAttribute(attribute);
      }
      out_ += cp437Glyph(static_cast<std::uint8_t>(c));
    }
  }
  resetAttributes();
  if (frameDue()) send();
}

void TerminalPresenter::screenUsed() {
  if (!fullScreen_ && !finished_) enterFullScreen();
}

void TerminalPresenter::screenChanged() {
  if (finished_) return;
  if (!fullScreen_) {
    takeResize();
    mirrorLineModeCursor();
    if (frameDue()) send();
    return;
  }
  dirty_ = true;
  if (streamedFrameDue()) {
    drawFrame();
    send();
  }
}

void TerminalPresenter::flush() {
  if (finished_) return;
  takeResize();
  if (fullScreen_ && dirty_) {
    drawFrame();
  } else if (!fullScreen_) {
    mirrorLineModeCursor();
  }
  send();
}

void TerminalPresenter::bell() {
  if (finished_) return;
  out_.push_back('\a');
  send();
}

// The terminal has no speaker to tune: a tone rings the bell once.
void TerminalPresenter::toneOn(unsigned) { bell(); }

void TerminalPresenter::keyWanted() {
  if (finished_) return;
  waitsForKeys_ = true;
  takeResize();
  if (fullScreen_ && noticeWanted() && !noticeShown_) dirty_ = true;
  if (fullScreen_ && dirty_) drawFrame();
  send();
}

bool TerminalPresenter::takesKeys() { return !noticeShown_; }

bool TerminalPresenter::takesKeyAnyway(std::uint8_t key) {
  return needed_.keysTakenAtNotice.find(static_cast<char>(key)) != std::string_view::npos;
}

int TerminalPresenter::rowsShown() const { return std::clamp(size_.rows, 1, Console::rows); }

// The rows shown and whether the status line shows, as the program last learnt them, against now.
bool TerminalPresenter::takeWindowChange() {
  if (!needed_.fitsWindowHeight || noticeShown_) return false;
  const int now = std::min(size_.rows, Console::rows + 1);
  if (now == rowsReported_) return false;
  rowsReported_ = now;
  return true;
}

void TerminalPresenter::finish() {
  if (finished_) return;
  ending_ = true;
  if (noticeShown_) dirty_ = true;
  flush();
  char restore[terminalRestoreMaxBytes];
  out_.append(restore, formatTerminalRestore(exit_, false, restore, sizeof restore));
  send();
  exit_.attributesSet = 0;
  exit_.cursorHidden = 0;
  exit_.shapeSet = 0;
  exit_.fullScreen = 0;
  exit_.lineOpen = 0;
  exit_.lastRowInUse = 0;
  finished_ = true;
}

// Reading the clock (and the window size) at every change would cost more than the change itself
// when a counter is updated millions of times: they are read every stride_ changes, and the stride
// doubles (up to maxStride) while the changes come faster than the clock ticks and drops back to 1
// when they slow down, so a frame is late by no more than a tick of the clock.
bool TerminalPresenter::streamedFrameDue() {
  if (++changesSinceCheck_ < stride_) return false;
  changesSinceCheck_ = 0;
  const std::uint64_t now = clock_.nowMillis();
  stride_ = now == lastCheckMillis_ ? std::min(stride_ * 2, maxStride) : 1;
  lastCheckMillis_ = now;
  takeResize();
  return !sentOnce_ || now - lastSendMillis_ >= frameIntervalMillis;
}

bool TerminalPresenter::frameDue() {
  return !sentOnce_ || clock_.nowMillis() - lastSendMillis_ >= frameIntervalMillis;
}

// While the bytes go out, a signal's restore takes the lowest row in use before or after them,
// and an open line: a write cut short may leave either.
void TerminalPresenter::send() {
  if (out_.empty()) return;
  if (fullScreen_ && !window_.inForeground()) {
    // Not drawn: the terminal is the shell's. It is drawn whole once it is the program's again.
    out_.clear();
    frameValid_ = false;
    dirty_ = true;
    noticeShown_ = false;
    statusShown_.clear();
    row_ = column_ = unknown;
    attribute_ = unknown;
    return;
  }
  const int lastRowBefore = exit_.lastRowInUse;
  exit_.lastRowInUse = std::max(lastRowBefore, lastRowInUse_);
  exit_.lineOpen = 1;
  sink_.write(out_);
  exit_.lastRowInUse = lastRowInUse_;
  exit_.lineOpen = lineOpen_;
  out_.clear();
  sentOnce_ = true;
  lastSendMillis_ = clock_.nowMillis();
}

void TerminalPresenter::takeResize() {
  if (window_.takeHandedBack()) forgetTerminal();
  if (!window_.takeResized()) return;
  size_ = window_.size();
  row_ = column_ = unknown;  // a terminal may move its cursor when it reflows
  if (fullScreen_) {
    frameValid_ = false;
    dirty_ = true;
    noticeShown_ = false;
  }
}

// The program was stopped and the terminal was the shell's meanwhile. The session's restoring
// bytes left it in its own colours with its cursor visible in its own shape, on a fresh line;
// what it shows now and where its cursor stands are unknown, so a full screen is drawn whole.
void TerminalPresenter::forgetTerminal() {
  size_ = window_.size();
  row_ = column_ = unknown;
  attribute_ = unknown;
  cursorVisible_ = true;
  shape_ = unknown;
  lineOpen_ = false;
  if (fullScreen_) {
    frameValid_ = false;
    dirty_ = true;
    noticeShown_ = false;
  }
}

void TerminalPresenter::mirrorLineModeCursor() {
  if (console_ != nullptr && console_->cursorHidden() == cursorVisible_)
    showCursor(!console_->cursorHidden());
}

// What the terminal showed goes up into its history with one line feed per row from the bottom
// row, so the screen starts blank and nothing the sysop had on it is lost.
void TerminalPresenter::enterFullScreen() {
  fullScreen_ = true;
  exit_.fullScreen = 1;
  resetAttributes();
  moveTo(size_.rows, 1);
  out_.append(static_cast<std::size_t>(size_.rows), '\n');
  row_ = column_ = unknown;
  frameValid_ = false;
  dirty_ = true;
}

bool TerminalPresenter::noticeWanted() const {
  return fullScreen_ && waitsForKeys_ && !ending_ && !screenIsLargeEnough(size_.columns, size_.rows, needed_);
}

void TerminalPresenter::drawFrame() {
  dirty_ = false;
  if (console_ == nullptr) return;
  if (noticeWanted()) {
    drawNotice();
    return;
  }
  noticeShown_ = false;
  const int rowsShown = std::min(size_.rows, Console::rows);
  const int columnsShown = std::min(size_.columns, Console::columns);
  if (!frameValid_) {
    eraseOutsideScreen(rowsShown);
  }
  drawCells(rowsShown, columnsShown);
  frameValid_ = true;
  lastRowInUse_ = lastRowInUse(rowsShown, columnsShown);
  drawStatusLine();
  resetAttributes();
  placeCursor(rowsShown, columnsShown);
}

bool TerminalPresenter::statusLineShown() const {
  return size_.rows > Console::rows && size_.columns >= Console::columns && !console_->statusLine().empty();
}

// Row 26, when there is one, drawn again only when it has changed.
void TerminalPresenter::drawStatusLine() {
  if (!statusLineShown()) return;
  lastRowInUse_ = Console::rows + 1;
  std::string status(1, static_cast<char>(console_->statusAttribute()));
  status += console_->statusLine();
  if (status == statusShown_) return;
  statusShown_ = status;
  if (cursorVisible_) showCursor(false);
  out_ += autowrapOffSequence;
  moveTo(Console::rows + 1, 1);
  setAttribute(console_->statusAttribute());
  const std::string_view text = console_->statusLine();
  for (int column = 0; column < Console::columns; ++column) {
    out_ +=
        cp437Glyph(column < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[column]) : ' ');
  }
  out_ += autowrapOnSequence;
  column_ = unknown;
}

// The notice alone on a blank terminal, the cursor hidden; drawn once for each size.
void TerminalPresenter::drawNotice() {
  if (noticeShown_) return;
  resetAttributes();
  if (cursorVisible_) showCursor(false);
  moveTo(1, 1);
  out_ += eraseScreenBelowSequence;
  statusShown_.clear();
  int row = 0;
  for (const std::string& line : smallScreenNoticeLines(size_.columns, size_.rows, needed_)) {
    if (row == size_.rows) break;
    moveTo(++row, 1);
    out_ += line;
    column_ = unknown;
  }
  noticeShown_ = true;
  frameValid_ = false;
  lastRowInUse_ = row;
}

void TerminalPresenter::drawCells(int rowsShown, int columnsShown) {
  const Console::ScreenBuffer& screen = console_->displayedScreen();
  bool autowrapOff = false;
  for (int row = 0; row < rowsShown; ++row) {
    for (int column = 0; column < columnsShown; ++column) {
      const std::size_t offset = static_cast<std::size_t>(row * Console::columns + column) * 2;
      const std::uint8_t character = screen[offset];
      const std::uint8_t attribute = screen[offset + 1];
      // Skips the cells the terminal shows already; the frame then holds only the changes.
      if (frameValid_ && shown_[offset] == character && shown_[offset + 1] == attribute) continue;
      if (cursorVisible_) showCursor(false);
      const bool lastColumn = column == size_.columns - 1;
      if (lastColumn && !autowrapOff) {
        out_ += autowrapOffSequence;
        autowrapOff = true;
      }
      moveTo(row + 1, column + 1);
      setAttribute(attribute);
      out_ += cp437Glyph(character);
      // With autowrap off the cursor stays in the last column; elsewhere it moves one right.
      column_ = lastColumn ? unknown : column_ + 1;
      shown_[offset] = character;
      shown_[offset + 1] = attribute;
    }
  }
  if (autowrapOff) out_ += autowrapOnSequence;
}

// Counted on the cells shown, from the bottom up: the frame's lower rows are mostly in use.
int TerminalPresenter::lastRowInUse(int rowsShown, int columnsShown) const {
  const Console::ScreenBuffer& screen = console_->displayedScreen();
  for (int row = rowsShown; row >= 1; --row) {
    for (int column = 0; column < columnsShown; ++column) {
      const std::size_t offset = static_cast<std::size_t>((row - 1) * Console::columns + column) * 2;
      if (!isBlankGlyph(screen[offset]) || (screen[offset + 1] & 0x70) != 0) return row;
    }
  }
  return 0;
}

// Beside and below the 80x25 screen a larger terminal is blank in its own colours.
void TerminalPresenter::eraseOutsideScreen(int rowsShown) {
  resetAttributes();
  if (size_.columns > Console::columns) {
    for (int row = 1; row <= rowsShown; ++row) {
      moveTo(row, Console::columns + 1);
      out_ += eraseLineRightSequence;
    }
  }
  if (size_.rows > Console::rows) {
    moveTo(Console::rows + 1, 1);
    out_ += eraseScreenBelowSequence;
    statusShown_.clear();
  }
}

// The terminal's cursor goes to the program's, also when hidden.
void TerminalPresenter::placeCursor(int rowsShown, int columnsShown) {
  const int row = std::clamp(console_->cursorRow(), 1, std::max(rowsShown, 1));
  const int column = std::clamp(console_->cursorColumn(), 1, std::max(columnsShown, 1));
  moveTo(row, column);
  if (console_->cursorHidden()) {
    if (cursorVisible_) showCursor(false);
    return;
  }
  setCursorShape();
  if (!cursorVisible_) showCursor(true);
}

void TerminalPresenter::moveTo(int row, int column) {
  if (row == row_ && column == column_) return;
  out_ += "\x1b[";
  appendNumber(out_, row);
  out_.push_back(';');
  appendNumber(out_, column);
  out_.push_back('H');
  row_ = row;
  column_ = column;
}

void TerminalPresenter::setAttribute(std::uint8_t attribute) {
  if (attribute_ == attribute) return;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  out_ += "\x1b[0;";
  appendNumber(out_, (foreground & 0x08 ? 90 : 30) + sgrColour[foreground & 0x07]);
  out_.push_back(';');
  appendNumber(out_, 40 + sgrColour[background]);
  if (attribute & blinkBit) out_ += ";5";
  out_.push_back('m');
  attribute_ = attribute;
  exit_.attributesSet = 1;
}

void TerminalPresenter::resetAttributes() {
  if (attribute_ == unknown) return;
  out_ += resetAttributesSequence;
  attribute_ = unknown;
}

void TerminalPresenter::showCursor(bool visible) {
  out_ += visible ? showCursorSequence : hideCursorSequence;
  cursorVisible_ = visible;
  if (!visible) exit_.cursorHidden = 1;
}

// A cursor of more than half the cell's scan lines (or a split one) is a block, else underline.
void TerminalPresenter::setCursorShape() {
  if (!features_.cursorShapes) return;
  const int cellLines =
      console_->videoMode() == Console::monochromeMode ? monochromeCellLines : colourCellLines;
  const int start = console_->cursorStart() & 0x1F;
  const int end = console_->cursorEnd() & 0x1F;
  const int shape =
      (start > end || (end - start + 1) * 2 > cellLines) ? blinkingBlockShape : blinkingUnderlineShape;
  if (shape == shape_) return;
  out_ += "\x1b[";
  appendNumber(out_, shape);
  out_ += " q";
  shape_ = shape;
  exit_.shapeSet = 1;
}

}  // namespace pithy
