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

ConsolePresenter::ConsolePresenter(HANDLE output, ConsoleExitState* exitState) : out_(output), exit_(exitState) {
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
  dirty_ = true;
  if (frameDue()) drawFrame();
}

void ConsolePresenter::flush() {
  if (finished_) return;
  if (fullScreen_) {
    if (readWindow()) frameValid_ = false;
    if (dirty_ || !frameValid_) drawFrame();
  } else {
    sendText();
    mirrorLineModeCursor();
  }
}

void ConsolePresenter::bell() {
  if (finished_) return;
  sendText();
  writeConsole(out_, L"\a");
}

// Beep plays for its whole length before it returns: it plays beside the program's delay, which
// gives the tone its length, and toneOff waits for it.
void ConsolePresenter::toneOn(unsigned hertz) {
  if (finished_) return;
  toneOff();
  flush();
  tone_ = std::thread([hertz] { ::Beep(hertz, toneMillis); });
}

void ConsolePresenter::toneOff() {
  if (tone_.joinable()) tone_.join();
}

void ConsolePresenter::redrawIfResized() {
  if (finished_ || !fullScreen_) return;
  if (readWindow()) {
    frameValid_ = false;
    drawFrame();
  }
}

void ConsolePresenter::finish() {
  if (finished_) return;
  flush();
  toneOff();
  if (fullScreen_) {
    // The screen's last row (or the notice's), then a line end in the console's own colours.
    const int rowsShown = notice_ ? 1 : std::min(heightOf(window_), Console::rows);
    ::SetConsoleCursorPosition(out_, COORD{origin_.X, static_cast<SHORT>(origin_.Y + rowsShown - 1)});
    setAttributes(ownAttributes_);
    writeConsole(out_, L"\r\n");
  } else {
    CONSOLE_SCREEN_BUFFER_INFO info{};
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
  return !sentOnce_ || ::GetTickCount64() - lastSendMillis_ >= frameIntervalMillis;
}

bool ConsolePresenter::readWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(out_, &info)) return false;
  const SMALL_RECT& now = info.srWindow;
  const bool changed = now.Left != window_.Left || now.Top != window_.Top || now.Right != window_.Right ||
                       now.Bottom != window_.Bottom;
  window_ = now;
  return changed;
}

void ConsolePresenter::sendText() {
  sentOnce_ = true;
  lastSendMillis_ = ::GetTickCount64();
  if (pending_.empty()) return;
  setAttributes(pendingAttributes_);
  writeConsole(out_, pending_);
  pending_.clear();
}

void ConsolePresenter::setAttributes(WORD attributes) {
  if (attributes == attributes_) return;
  ::SetConsoleTextAttribute(out_, attributes);
  attributes_ = attributes;
}

void ConsolePresenter::mirrorLineModeCursor() {
  if (console_ == nullptr) return;
  CONSOLE_CURSOR_INFO cursor = ownCursor_;
  cursor.bVisible = console_->cursorHidden() ? FALSE : TRUE;
  setCursor(cursor);
}

// What the window showed goes up into the buffer's history with one line feed per row from the
// bottom row, so the screen starts blank and nothing the sysop had on it is lost.
void ConsolePresenter::enterFullScreen() {
  sendText();
  fullScreen_ = true;
  readWindow();
  setAttributes(ownAttributes_);
  ::SetConsoleCursorPosition(out_, COORD{window_.Left, window_.Bottom});
  writeConsole(out_, std::wstring(static_cast<std::size_t>(heightOf(window_)), L'\n'));
  readWindow();
  frameValid_ = false;
  dirty_ = true;
  if (exit_ != nullptr) exit_->fullScreen = 1;
}

void ConsolePresenter::drawFrame() {
  dirty_ = false;
  sentOnce_ = true;
  lastSendMillis_ = ::GetTickCount64();
  if (console_ == nullptr) return;
  if (readWindow()) frameValid_ = false;
  if (!screenIsLargeEnough(widthOf(window_), heightOf(window_))) {
    drawNotice();
    return;
  }
  if (!frameValid_) {
    notice_ = false;
    origin_ = COORD{window_.Left, window_.Top};
    noteScreenBottom();
    blankOutsideScreen();
  }
  const Console::ScreenBuffer& screen = console_->displayedScreen();
  constexpr std::size_t rowBytes = Console::columns * 2;
  int first = 0;
  int last = Console::rows - 1;
  if (frameValid_) {
    while (first <= last && std::equal(screen.begin() + first * rowBytes, screen.begin() + (first + 1) * rowBytes,
                                       shown_.begin() + first * rowBytes)) {
      ++first;
    }
    while (last >= first && std::equal(screen.begin() + last * rowBytes, screen.begin() + (last + 1) * rowBytes,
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
                      static_cast<SHORT>(origin_.X + Console::columns - 1), static_cast<SHORT>(origin_.Y + last)};
    ::WriteConsoleOutputW(out_, cells.data(), COORD{Console::columns, static_cast<SHORT>(last - first + 1)},
                          COORD{0, 0}, &region);
    std::copy(screen.begin() + first * rowBytes, screen.begin() + (last + 1) * rowBytes,
              shown_.begin() + first * rowBytes);
  }
  frameValid_ = true;
  placeCursor();
}

// The notice alone on the blank window, the cursor after it.
void ConsolePresenter::drawNotice() {
  frameValid_ = false;
  notice_ = true;
  origin_ = COORD{window_.Left, window_.Top};
  noteScreenBottom();
  const DWORD cells = static_cast<DWORD>(widthOf(window_));
  DWORD done = 0;
  for (SHORT row = window_.Top; row <= window_.Bottom; ++row) {
    ::FillConsoleOutputCharacterW(out_, L' ', cells, COORD{window_.Left, row}, &done);
    ::FillConsoleOutputAttribute(out_, ownAttributes_, cells, COORD{window_.Left, row}, &done);
  }
  const std::string notice = smallScreenNotice(widthOf(window_), heightOf(window_));
  const std::wstring text(notice.begin(), notice.end());
  const DWORD shown = static_cast<DWORD>(std::min<std::size_t>(text.size(), cells));
  ::WriteConsoleOutputCharacterW(out_, text.data(), shown, origin_, &done);
  const SHORT column = static_cast<SHORT>(std::min<DWORD>(shown, cells - 1));
  ::SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(origin_.X + column), origin_.Y});
}

// Beside and below the 80x25 screen a larger window is blank in the console's own colours.
void ConsolePresenter::blankOutsideScreen() {
  DWORD done = 0;
  const int width = widthOf(window_);
  for (SHORT row = window_.Top; row <= window_.Bottom; ++row) {
    const bool screenRow = row - window_.Top < Console::rows;
    const int from = screenRow ? Console::columns : 0;
    if (from >= width) continue;
    const COORD at{static_cast<SHORT>(window_.Left + from), row};
    ::FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(width - from), at, &done);
    ::FillConsoleOutputAttribute(out_, ownAttributes_, static_cast<DWORD>(width - from), at, &done);
  }
}

void ConsolePresenter::placeCursor() {
  ::SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(origin_.X + console_->cursorColumn() - 1),
                                         static_cast<SHORT>(origin_.Y + console_->cursorRow() - 1)});
  setCursor(consoleCursor(console_->videoMode() == Console::monochromeMode, console_->cursorStart(),
                          console_->cursorEnd()));
}

void ConsolePresenter::setCursor(const CONSOLE_CURSOR_INFO& cursor) {
  if (cursor.dwSize == cursor_.dwSize && cursor.bVisible == cursor_.bVisible) return;
  ::SetConsoleCursorInfo(out_, &cursor);
  cursor_ = cursor;
}

void ConsolePresenter::noteScreenBottom() {
  if (exit_ == nullptr) return;
  const int rowsShown = notice_ ? 1 : std::min(heightOf(window_), Console::rows);
  exit_->screenBottomRow = origin_.Y + rowsShown - 1;
}

}  // namespace pithy
