// SPDX-License-Identifier: MIT
// The emulated console on a real terminal (UTF-8, ECMA-48), when standard output is one.
//
// Line mode first: console text goes to the terminal at the terminal's own cursor, nothing is
// cleared, and text in the attribute found at start goes out with no SGR at all, in the
// terminal's own colours. The first operation that uses the screen as a screen (clear, window,
// cursor move, direct write) turns on full-screen mode for good: what the terminal showed is
// scrolled into its history, and from then on the 80x25 screen is drawn at the terminal's top-left
// (no alternate screen, so the last screen stays after the program ends).
//
// Full-screen frames send only the cells that differ from the last frame sent, built in one
// buffer and sent with one write, the cursor hidden while drawing, at most one frame every
// frameIntervalMillis while the screen keeps changing, and always complete on flush(). Each cell
// is its code page 437 glyph in UTF-8 (no screen byte ever reaches the terminal raw) in 16-colour
// SGR exact to the attribute bits (bright foregrounds 90-97, blink SGR 5). A frame that writes the
// terminal's last column does so with autowrap off, so the last cell never scrolls. A terminal
// smaller than 80x25 shows the cells that fit; a larger one has the rest blank. The terminal's
// cursor mirrors the program's: position, visibility, and underline or block shape (DECSCUSR).
//
// A program that waits for keys (the presenter is the key wait's screen) shows instead, while the
// terminal is smaller than the part of the screen it draws on (its ScreenNeed: 80x25 unless it
// says less), the small-window notice at the top-left in the terminal's own colours, and takes no
// key; the whole screen comes back with the resize that makes it large enough. A terminal that is
// large enough for that part but smaller than 80x25 shows the screen's top-left cells that fit,
// exactly those rows and columns. A program that never waits for a key draws what fits and goes on.
//
// A terminal with a row to spare below the 80x25 screen shows the console's status line there
// (Console::setStatusLine), padded to 80 columns; a smaller one never does. While the program is
// in the background (after bg) nothing of the full screen is sent: the whole frame is drawn
// when the terminal is the program's again.
//
// At the end the terminal's cursor goes to column 1 of a fresh line (see TerminalExitState): below
// the last row in use of the last frame or notice, or after line-mode text that ended mid-line.
// A row is in use when one of its cells shows a glyph or a background other than black.
//
// Screen cells are counted from 0 row by row; console and terminal rows and columns from 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/console.h"
#include "common/host/posix/terminal_device.h"
#include "common/host/posix/terminal_keys.h"
#include "common/host/posix/terminal_restore.h"
#include "common/small_screen_notice.h"

namespace pithy {

struct TerminalFeatures {
  bool cursorShapes = true;  // the terminal takes DECSCUSR
};

class TerminalPresenter : public Presenter, public KeyScreen {
 public:
  static constexpr std::uint64_t frameIntervalMillis = 20;

  TerminalPresenter(ByteSink& sink, MonotonicClock& clock, TerminalWindow& window,
                    TerminalExitState& exitState, TerminalFeatures features = {},
                    ScreenNeed needed = wholeScreen);
  ~TerminalPresenter() override;

  void attach(const Console& console) override;
  void textWritten(std::string_view bytes, std::uint8_t attribute) override;
  void screenUsed() override;
  void screenChanged() override;
  void flush() override;
  void bell() override;
  void toneOn(unsigned hertz) override;

  // A key wait begins or was woken (SIGWINCH): from now on the program is one that waits for
  // keys; the screen, or the notice, is drawn for the terminal's size now.
  void keyWanted() override;
  // False while the notice shows, as last drawn (a resize not drawn yet does not count).
  bool takesKeys() override;
  bool takesKeyAnyway(std::uint8_t key) override;
  bool takeWindowChange() override;
  int rowsShown() const override;
  // The last frame (all that fits, never the notice), the terminal cursor at the start of a fresh
  // line, and every mode the presenter changed put back. Called by the destructor; later calls do
  // nothing.
  void finish();

  bool fullScreen() const { return fullScreen_; }
  bool noticeShown() const { return noticeShown_; }

 private:
  static constexpr int unknown = -1;
  static constexpr unsigned maxStride = 64;

  bool frameDue();
  bool streamedFrameDue();
  void send();
  void takeResize();  // a new window size, or the terminal handed back after a stop
  void forgetTerminal();
  void mirrorLineModeCursor();
  void enterFullScreen();
  bool noticeWanted() const;
  void drawFrame();
  void drawNotice();
  void drawCells(int rowsShown, int columnsShown);
  bool statusLineShown() const;
  void drawStatusLine();
  int lastRowInUse(int rowsShown, int columnsShown) const;
  void eraseOutsideScreen(int rowsShown);
  void placeCursor(int rowsShown, int columnsShown);
  void moveTo(int row, int column);  // terminal row and column from 1
  void setAttribute(std::uint8_t attribute);
  void resetAttributes();
  void showCursor(bool visible);
  void setCursorShape();

  ByteSink& sink_;
  MonotonicClock& clock_;
  TerminalWindow& window_;
  TerminalExitState& exit_;
  TerminalFeatures features_;
  ScreenNeed needed_;
  const Console* console_ = nullptr;
  TerminalSize size_;

  std::string out_;  // bytes built and not yet sent
  bool sentOnce_ = false;
  std::uint64_t lastSendMillis_ = 0;
  std::uint64_t lastCheckMillis_ = 0;
  unsigned changesSinceCheck_ = 0;
  unsigned stride_ = 1;
  bool finished_ = false;

  std::uint8_t plainAttribute_ = Console::startAttribute;  // line mode: the terminal's own colours
  bool fullScreen_ = false;
  bool dirty_ = false;
  bool frameValid_ = false;  // shown_ holds what the terminal shows
  Console::ScreenBuffer shown_{};
  bool lineOpen_ = false;                 // line mode: the text built so far ends mid-line
  int lastRowInUse_ = 0;                  // of the frame or notice built, 0 when blank
  bool waitsForKeys_ = false;             // the program has waited for a key
  int rowsReported_ = Console::rows + 1;  // rowsShown() and a status row, as the program last learnt them
  std::string statusShown_;               // the status line as the terminal shows it (glyphs and attribute)
  bool noticeShown_ = false;              // the terminal shows the small-window notice
  bool ending_ = false;

  // What the terminal is in now, as far as the presenter knows.
  int attribute_ = unknown;  // unknown: SGR reset, the terminal's own colours
  int row_ = unknown;
  int column_ = unknown;
  bool cursorVisible_ = true;
  int shape_ = unknown;  // the DECSCUSR number last sent
};

}  // namespace pithy
