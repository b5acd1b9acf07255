// SPDX-License-Identifier: MIT
#include "common/host/windows/console_presenter.h"

#include <algorithm>
#include <vector>

#include "common/host/windows/console_cells.h"
#include "common/host/windows/console_session.h"
#include "common/small_screen_notice.h"

namespace pithy {
namespace {

constexpr std::uint8_t blinkBit = 0x80;

int widthOf(const SMALL_RECT& window) { return window.Right - window.Left + 1; }
int heightOf(const SMALL_RECT& window) { return window.Bottom - window.Top + 1; }

// Goes on after a partial write, in pieces of at most 16384 units: 20000 units go out as 16384 and
// 3616 if the console takes each piece whole. A failed write, or one that wrote nothing, drops the
// rest, so the loop cannot spin.
void writeConsole(HANDLE out, const std::wstring& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 16384));
    if (!::WriteConsoleW(out, text.data() + done, count, &written, nullptr) || written == 0) return;
    done += written;
  }
}

}  // namespace

ConsolePresenter::ConsolePresenter(HANDLE output, ConsoleExitState* exitState, ScreenNeed needed)
    : out_(output), exit_(exitState), needed_(needed) {
  // Read before anything is changed, because finish() puts these values back. If a query fails,
  // the defaults from the class stand in. The "now" copies start equal to the console's own
  // values, so setAttributes() and setCursor() skip calls that would change nothing.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(out_, &info)) {
    ownAttributes_ = info.wAttributes;
    window_ = info.srWindow;
  }
  ::GetConsoleCursorInfo(out_, &ownCursor_);
  attributes_ = pendingAttributes_ = ownAttributes_;
  cursor_ = ownCursor_;
}

ConsolePresenter::~ConsolePresenter() { finish(); }

void ConsolePresenter::attach(const Console& console) {
  console_ = &console;
  plainAttribute_ = static_cast<std::uint8_t>(
      console.cellAttribute(console.cursorColumn(), console.cursorRow()) & ~blinkBit);
}

void ConsolePresenter::textWritten(std::string_view bytes, std::uint8_t attribute) {
  if (fullScreen_ || finished_) return;
  const WORD attributes = attribute == plainAttribute_ ? ownAttributes_ : static_cast<WORD>(attribute);
  // pending_ holds text of one attribute only, so text waiting in another attribute has to go out
  // before this is added.
  if (attributes != pendingAttributes_ && !pending_.empty()) sendText();
  pendingAttributes_ = attributes;
  pending_ += lineModeText(bytes);
  if (frameDue()) sendText();
}

void ConsolePresenter::screenUsed() {
  if (!fullScreen_ && !finished_) enterFullScreen();
}

void ConsolePresenter::screenChanged() {
  if (finished_) return;
  if (!fullScreen_) {
    mirrorLineModeCursor();
    return;
  }
  // A change that comes too soon is only marked. After a frame at 1000 ms, a change at 1010 waits,
  // and the next change from 1020 on, a flush() or a wait for a key draws both.
  dirty_ = true;
  if (frameDue()) drawFrame();
}

void ConsolePresenter::flush() {
  if (finished_) return;
  if (fullScreen_) {
    // readWindow() stores the new size and so reports it only once; the result has to be kept in
    // frameValid_, or drawFrame() would see no change and compare rows against an outdated frame.
    if (readWindow()) frameValid_ = false;
    if (dirty_ || !frameValid_) drawFrame();
  } else {
    sendText();
    mirrorLineModeCursor();
  }
}

void ConsolePresenter::bell() {
  if (finished_) return;
  // Text written before the bell appears before it sounds.
  sendText();
  writeConsole(out_, L"\a");
}

// Beep plays for its whole length before it returns: it plays beside the program's delay, which
// gives the tone its length, and toneOff waits for it.
void ConsolePresenter::toneOn(unsigned hertz) {
  if (finished_) return;
  // The earlier tone must be joined first, as assigning to a std::thread that is still joinable
  // ends the program. A second tone therefore waits for the rest of the first one's toneMillis.
  toneOff();
  flush();
  tone_ = std::thread([hertz] { ::Beep(hertz, toneMillis); });
}

void ConsolePresenter::toneOff() {
  if (tone_.joinable()) tone_.join();
}

void ConsolePresenter::keyWanted() {
  if (finished_) return;
  // Set in line mode too and never cleared, so a screen entered later in a small window shows the
  // notice from its first frame.
  waitsForKeys_ = true;
  if (!fullScreen_) {
    flush();
    return;
  }
  if (readWindow()) frameValid_ = false;
  // The notice can become due without a size change: a window that was too small all along shows
  // the cut-off screen until the first key is wanted.
  if (noticeWanted() != notice_) frameValid_ = false;
  if (dirty_ || !frameValid_) drawFrame();
}

bool ConsolePresenter::takesKeys() {
  // Brings the window's size and the notice up to date first, so the answer holds for the window
  // as it is now.
  keyWanted();
  return !notice_;
}

bool ConsolePresenter::takesKeyAnyway(std::uint8_t key) const {
  return needed_.keysTakenAtNotice.find(static_cast<char>(key)) != std::string_view::npos;
}

bool ConsolePresenter::takeWindowChange() {
  // While the notice shows, rowsReported_ is left alone, so a change made meanwhile is still
  // reported once the notice has gone.
  if (!needed_.fitsWindowHeight || notice_ || !fullScreen_) return false;
  // Capped at the screen's 25 rows and the status row: going from 30 rows to 40 gives 26 both
  // times and reports nothing, while going from 26 to 25 loses the status row and is reported. The
  // first call only records the height.
  const int now = std::min(heightOf(window_), Console::rows + 1);
  if (rowsReported_ < 0) rowsReported_ = now;
  if (now == rowsReported_) return false;
  rowsReported_ = now;
  return true;
}

void ConsolePresenter::finish() {
  if (finished_) return;
  // The last screen replaces the notice: the sysop reads it, cut off, above the prompt.
  ending_ = true;
  // With ending_ set, noticeWanted() is false, and the invalid frame makes flush() draw the whole
  // screen over the notice. finished_ is set only at the end, because flush() does nothing once it
  // is true.
  if (notice_) frameValid_ = false;
  flush();
  toneOff();
  if (fullScreen_) {
    // The last row in use, then a line end in the console's own colours.
    ::SetConsoleCursorPosition(
        out_, COORD{origin_.X, static_cast<SHORT>(origin_.Y + std::max(lastRowInUse_ - 1, 0))});
    setAttributes(ownAttributes_);
    // The cursor stands on the last row in use, so the line end takes it to the row below. On a
    // blank screen it already stands at the top and stays there.
    if (lastRowInUse_ > 0) writeConsole(out_, L"\r\n");
  } else {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // A cursor already at column 0 needs no line end; another would leave an empty line above the
    // prompt.
    if (::GetConsoleScreenBufferInfo(out_, &info) && info.dwCursorPosition.X != 0) {
      setAttributes(ownAttributes_);
      writeConsole(out_, L"\r\n");
    }
  }
  setAttributes(ownAttributes_);
  setCursor(ownCursor_);
  if (exit_ != nullptr) exit_->fullScreen = 0;
  finished_ = true;
}

bool ConsolePresenter::frameDue() const {
  // The first send is due at once. Text and frames share the one timer.
  return !sentOnce_ || ::GetTickCount64() - lastSendMillis_ >= frameIntervalMillis;
}

bool ConsolePresenter::noticeWanted() const {
  return waitsForKeys_ && !ending_ && !screenIsLargeEnough(widthOf(window_), heightOf(window_), needed_);
}

// Only a new size counts: a window scrolled back to read the history keeps the screen where it
// stands (the console brings the window back to the cursor when it next moves).
bool ConsolePresenter::readWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(out_, &info)) return false;
  const SMALL_RECT& now = info.srWindow;
  const bool resized = widthOf(now) != widthOf(window_) || heightOf(now) != heightOf(window_);
  // Stored even when the window has only moved. In full-screen mode, positions are taken from
  // origin_ and only the size from window_, so scrolling does not shift the screen.
  window_ = now;
  return resized;
}

void ConsolePresenter::sendText() {
  // Stamped before the check for waiting text, so a send with nothing to write also starts a new
  // interval.
  sentOnce_ = true;
  lastSendMillis_ = ::GetTickCount64();
  if (pending_.empty()) return;
  setAttributes(pendingAttributes_);
  writeConsole(out_, pending_);
  pending_.clear();
}

void ConsolePresenter::setAttributes(WORD attributes) {
  // attributes_ must match what the console has, or a needed change would be skipped here;
  // attribute changes therefore go through this method.
  if (attributes == attributes_) return;
  ::SetConsoleTextAttribute(out_, attributes);
  attributes_ = attributes;
}

void ConsolePresenter::mirrorLineModeCursor() {
  if (console_ == nullptr) return;
  // In line mode only the visibility follows the program; the size stays the console's own.
  CONSOLE_CURSOR_INFO cursor = ownCursor_;
  cursor.bVisible = console_->cursorHidden() ? FALSE : TRUE;
  setCursor(cursor);
}

// What the window showed goes up into the buffer's history with one line feed per row from the
// bottom row, so the screen starts blank and nothing the sysop had on it is lost.
void ConsolePresenter::enterFullScreen() {
  // Must come before fullScreen_ is set: the waiting text belongs to the history above the screen,
  // and textWritten() ignores text from then on.
  sendText();
  fullScreen_ = true;
  readWindow();
  setAttributes(ownAttributes_);
  ::SetConsoleCursorPosition(out_, COORD{window_.Left, window_.Bottom});
  writeConsole(out_, std::wstring(static_cast<std::size_t>(heightOf(window_)), L'\n'));
  // Read again because the line feeds may have moved the window down the buffer, and origin_ has
  // to be its place after them.
  readWindow();
  origin_ = COORD{window_.Left, window_.Top};
  frameValid_ = false;
  dirty_ = true;
  if (exit_ != nullptr) exit_->fullScreen = 1;
}

void ConsolePresenter::drawFrame() {
  dirty_ = false;
  sentOnce_ = true;
  lastSendMillis_ = ::GetTickCount64();
  if (console_ == nullptr) return;
  if (readWindow()) {
    frameValid_ = false;
    origin_ = COORD{window_.Left, window_.Top};
  }
  if (noticeWanted()) {
    // The notice is drawn once and left until the frame becomes invalid. Screen changes under it
    // clear dirty_ undrawn, but nothing is lost, as the first frame after the notice takes every
    // shown row from the screen.
    if (!notice_ || !frameValid_) drawNotice();
    return;
  }
  if (notice_) frameValid_ = false;  // the notice covers the screen: every cell is drawn again
  if (!frameValid_) {
    notice_ = false;
    blankOutsideScreen();
    statusShown_.clear();
  }
  const Console::ScreenBuffer& screen = console_->displayedScreen();
  constexpr std::size_t rowBytes = Console::columns * 2;
  int first = 0;
  int last = rowsShown() - 1;
  // Equal rows are trimmed from the top and the bottom only. If rows 3 and 10 (from 0) changed,
  // rows 3 to 10 are all written, 640 cells; if none changed, first passes last and nothing is
  // written.
  if (frameValid_) {
    while (first <= last &&
           std::equal(screen.begin() + first * rowBytes, screen.begin() + (first + 1) * rowBytes,
                      shown_.begin() + first * rowBytes)) {
      ++first;
    }
    while (last >= first &&
           std::equal(screen.begin() + last * rowBytes, screen.begin() + (last + 1) * rowBytes,
                      shown_.begin() + last * rowBytes)) {
      --last;
    }
  }
  if (first <= last) {
    std::vector<CHAR_INFO> cells;
    cells.reserve(static_cast<std::size_t>(last - first + 1) * Console::columns);
    for (std::size_t offset = first * rowBytes; offset < (last + 1) * rowBytes; offset += 2) {
      cells.push_back(consoleCell(screen[offset], screen[offset + 1]));
    }
    SMALL_RECT region{origin_.X, static_cast<SHORT>(origin_.Y + first),
                      static_cast<SHORT>(origin_.X + Console::columns - 1),
                      static_cast<SHORT>(origin_.Y + last)};
    ::WriteConsoleOutputW(out_, cells.data(), COORD{Console::columns, static_cast<SHORT>(last - first + 1)},
                          COORD{0, 0}, &region);
    // The rows not copied were found equal or lie below the window; a size change redraws
    // everything before those are compared.
    std::copy(screen.begin() + first * rowBytes, screen.begin() + (last + 1) * rowBytes,
              shown_.begin() + first * rowBytes);
  }
  frameValid_ = true;
  // The order matters: drawStatusLine() may raise this count to the status row, and
  // noteRowsInUse() then passes on the final value.
  lastRowInUse_ = lastRowInUse();
  drawStatusLine();
  noteRowsInUse();
  placeCursor();
}

// Row 26 of a window that has it, written again only when it has changed.
void ConsolePresenter::drawStatusLine() {
  if (heightOf(window_) <= Console::rows || widthOf(window_) < Console::columns ||
      console_->statusLine().empty())
    return;
  // Set before the check for an unchanged line, since drawFrame() has just counted the rows afresh
  // without this one.
  lastRowInUse_ = Console::rows + 1;
  // The attribute leads the remembered text, so a change of colour alone also counts as a change.
  std::string status(1, static_cast<char>(console_->statusAttribute()));
  status += console_->statusLine();
  if (status == statusShown_) return;
  statusShown_ = status;
  const std::string_view text = console_->statusLine();
  std::vector<CHAR_INFO> cells;
  for (int column = 0; column < Console::columns; ++column) {
    // Padded with spaces to the full width, which wipes the end of a longer line shown before.
    const auto character =
        column < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[column]) : ' ';
    cells.push_back(consoleCell(character, console_->statusAttribute()));
  }
  const SHORT row = static_cast<SHORT>(origin_.Y + Console::rows);
  SMALL_RECT region{origin_.X, row, static_cast<SHORT>(origin_.X + Console::columns - 1), row};
  ::WriteConsoleOutputW(out_, cells.data(), COORD{Console::columns, 1}, COORD{0, 0}, &region);
}

// The notice alone on the blank window, the cursor after it.
void ConsolePresenter::drawNotice() {
  // Here a valid frame means that the notice stands as drawn. shown_ does not describe the console
  // now, which is why drawFrame() drops the frame when the notice ends.
  frameValid_ = true;
  notice_ = true;
  const DWORD cells = static_cast<DWORD>(widthOf(window_));
  const SHORT bottom = static_cast<SHORT>(origin_.Y + heightOf(window_) - 1);
  DWORD done = 0;
  for (SHORT row = origin_.Y; row <= bottom; ++row) {
    ::FillConsoleOutputCharacterW(out_, L' ', cells, COORD{origin_.X, row}, &done);
    ::FillConsoleOutputAttribute(out_, ownAttributes_, cells, COORD{origin_.X, row}, &done);
  }
  const std::vector<std::string> lines = smallScreenNoticeLines(widthOf(window_), heightOf(window_), needed_);
  SHORT row = origin_.Y;
  SHORT column = origin_.X;
  for (const std::string& line : lines) {
    if (row > bottom) break;
    const std::wstring text(line.begin(), line.end());
    ::WriteConsoleOutputCharacterW(out_, text.data(), static_cast<DWORD>(text.size()), COORD{origin_.X, row},
                                   &done);
    column = static_cast<SHORT>(origin_.X + text.size());
    ++row;
  }
  // row is one past the last line written: after three lines it is origin_.Y + 3, which gives 3
  // rows in use and puts the cursor on the third.
  lastRowInUse_ = row - origin_.Y;
  noteRowsInUse();
  ::SetConsoleCursorPosition(out_, COORD{column, static_cast<SHORT>(std::max<int>(row - 1, origin_.Y))});
}

// Beside and below the 80x25 screen a larger window is blank in the console's own colours.
void ConsolePresenter::blankOutsideScreen() {
  DWORD done = 0;
  const int width = widthOf(window_);
  for (int line = 0; line < heightOf(window_); ++line) {
    // In a window of 100 by 30, the first 25 lines are blanked from column 80, 20 cells each, and
    // the last 5 from column 0 over all 100.
    const int from = line < Console::rows ? Console::columns : 0;
    if (from >= width) continue;
    const COORD at{static_cast<SHORT>(origin_.X + from), static_cast<SHORT>(origin_.Y + line)};
    ::FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(width - from), at, &done);
    ::FillConsoleOutputAttribute(out_, ownAttributes_, static_cast<DWORD>(width - from), at, &done);
  }
}

// On the rows shown: a cursor below the window would make the console scroll to it.
void ConsolePresenter::placeCursor() {
  // A cursor on row 25 in a window of 20 rows is placed on row 20. Screen positions count from 1
  // and origin_ from 0, hence the 1 taken off both below.
  const int row = std::min(console_->cursorRow(), rowsShown());
  ::SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(origin_.X + console_->cursorColumn() - 1),
                                         static_cast<SHORT>(origin_.Y + row - 1)});
  setCursor(consoleCursor(console_->videoMode() == Console::monochromeMode, console_->cursorStart(),
                          console_->cursorEnd()));
}

void ConsolePresenter::setCursor(const CONSOLE_CURSOR_INFO& cursor) {
  // cursor_ is the copy of what the console has, so an unchanged cursor costs no call on each
  // frame.
  if (cursor.dwSize == cursor_.dwSize && cursor.bVisible == cursor_.bVisible) return;
  ::SetConsoleCursorInfo(out_, &cursor);
  cursor_ = cursor;
}

int ConsolePresenter::rowsShown() const { return std::clamp(heightOf(window_), 1, int{Console::rows}); }

// Counted from the bottom up: the screen's lower rows are mostly in use. A row is in use when a
// cell shows a glyph or a background other than black.
int ConsolePresenter::lastRowInUse() const {
  const Console::ScreenBuffer& screen = console_->displayedScreen();
  for (int row = rowsShown(); row >= 1; --row) {
    for (int column = 0; column < Console::columns; ++column) {
      const std::size_t offset = static_cast<std::size_t>((row - 1) * Console::columns + column) * 2;
      const std::uint8_t character = screen[offset];
      // Code page 437 shows 0x00 and 0xFF as empty cells, just like a space.
      const bool blank = character == ' ' || character == 0x00 || character == 0xFF;
      // 0x70 picks the background colour: a space with attribute 0x1F makes the row count as in
      // use, one with 0x0F does not.
      if (!blank || (screen[offset + 1] & 0x70) != 0) return row;
    }
  }
  return 0;
}

void ConsolePresenter::noteRowsInUse() {
  if (exit_ == nullptr) return;
  // The top row counts from 0 and the rows in use from 1, so their sum is the first row below the
  // screen's content: 100 and 25 give buffer row 125.
  exit_->screenTopRow = origin_.Y;
  exit_->lastRowInUse = lastRowInUse_;
}

}  // namespace pithy
