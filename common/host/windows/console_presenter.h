// SPDX-License-Identifier: MIT
// The emulated console on a Windows console, when standard output is one.
//
// Line mode first: console text goes through WriteConsoleW at the console's own cursor, nothing
// is cleared, and text in the attribute found at start is written in the console's own colours.
// The first operation that uses the screen as a screen (clear, window, cursor move, direct write)
// turns on full-screen mode for good: what the window showed is scrolled up into the buffer's
// history, and from then on the 80x25 screen is drawn with WriteConsoleOutputW into the cells at
// the top-left of the visible window, each cell its code page 437 glyph with the attribute byte
// as its attributes. Frames write the rows that differ from the last frame, at most one frame
// every frameIntervalMillis while the screen keeps changing, and always a complete one on flush().
// The console's cursor follows the program's: position, visibility and size.
//
// While a key is wanted, a window smaller than the part of the screen that the program draws on
// (its ScreenNeed: 80x25 unless it says less) shows the small-window notice instead of the cut-off
// screen, until it is large enough; the key source drops keys meanwhile. A window with fewer than
// 25 rows gets the screen's rows that fit, and nothing below its last row. On the way
// out the last screen stays, and the next prompt starts at column 1 below its last row in use.
// A window with a row to spare below the screen shows the console's status line there.
// The error tone is the speaker's (Beep).
//
// Console rows and columns of the screen from 1; buffer coordinates from 0.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <thread>

#include "common/console.h"
#include "common/small_screen_notice.h"

namespace pithy {

struct ConsoleExitState;

class ConsolePresenter : public Presenter {
 public:
  static constexpr ULONGLONG frameIntervalMillis = 20;
  static constexpr DWORD toneMillis = 500;

  // exitState: where the control handler learns where the screen stands; null in tests.
  // needed: the part of the screen that the program draws on.
  ConsolePresenter(HANDLE output, ConsoleExitState* exitState, ScreenNeed needed = wholeScreen);
  ~ConsolePresenter() override;

  void attach(const Console& console) override;
  void textWritten(std::string_view bytes, std::uint8_t attribute) override;
  void screenUsed() override;
  void screenChanged() override;
  void flush() override;
  void bell() override;
  void toneOn(unsigned hertz) override;
  void toneOff() override;

  // A key is wanted, or the wait for one has been quiet a while or saw the window change: bring
  // the console up to date, drawn for the window's size.
  void keyWanted();
  // False while a key typed now would answer a screen the sysop cannot see (the notice).
  bool takesKeys();
  // A key taken all the same: one of the program's quit keys (ScreenNeed::keysTakenAtNotice).
  bool takesKeyAnyway(std::uint8_t key) const;
  // True once after the rows shown (and whether a status row shows) changed, for a program whose
  // ScreenNeed fits the window's height.
  bool takeWindowChange();
  int rowsShown() const override;  // the screen's rows that the window holds
  bool showsNotice() const { return notice_; }
  // The last frame, the next prompt on a fresh line below the screen, and the console's own
  // attributes and cursor put back. Called by the destructor; later calls do nothing.
  void finish();

  bool fullScreen() const { return fullScreen_; }
  // Where the screen's top-left cell stands in the console buffer.
  COORD origin() const { return origin_; }

 private:
  bool frameDue() const;
  bool noticeWanted() const;
  int lastRowInUse() const;  // of the rows shown, from 1; 0 when blank
  void noteRowsInUse();
  bool readWindow();  // true when the window's size or place changed since the last look
  void sendText();
  void setAttributes(WORD attributes);
  void mirrorLineModeCursor();
  void enterFullScreen();
  void drawFrame();
  void drawNotice();
  void blankOutsideScreen();
  void drawStatusLine();
  void placeCursor();
  void setCursor(const CONSOLE_CURSOR_INFO& cursor);

  HANDLE out_;
  ConsoleExitState* exit_;
  ScreenNeed needed_;
  const Console* console_ = nullptr;
  WORD ownAttributes_ = 0x07;
  CONSOLE_CURSOR_INFO ownCursor_{25, TRUE};
  CONSOLE_CURSOR_INFO cursor_{25, TRUE};  // what the console has now
  WORD attributes_ = 0x07;                // the console's text attributes now
  SMALL_RECT window_{0, 0, 79, 24};       // the visible window, in buffer coordinates
  COORD origin_{0, 0};                    // the screen's top-left cell, in buffer coordinates

  std::uint8_t plainAttribute_ = Console::startAttribute;  // line mode: the console's own colours
  std::wstring pending_;                                   // line-mode text not yet written
  WORD pendingAttributes_ = 0x07;
  ULONGLONG lastSendMillis_ = 0;
  bool sentOnce_ = false;

  bool fullScreen_ = false;
  bool dirty_ = false;
  bool frameValid_ = false;  // shown_ holds what the console shows
  bool notice_ = false;
  bool waitsForKeys_ = false;  // a key has been wanted: a small window shows the notice from then on
  bool ending_ = false;
  bool finished_ = false;
  int lastRowInUse_ = 0;
  int rowsReported_ = -1;    // rowsShown() and a status row, as the program last learnt them
  std::string statusShown_;  // the status line's attribute and text as the window shows them
  Console::ScreenBuffer shown_{};
  std::thread tone_;
};

}  // namespace pithy
