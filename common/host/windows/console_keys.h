// SPDX-License-Identifier: MIT
// Keys from standard input when it is a console: key events from ReadConsoleInputW, each turned
// into PC key bytes (console_cells.h). The keys tell the presenter when a key is wanted, when the
// window's size changed and after each quiet moment (for a console that does not report its
// size), so that it shows what the sysop is asked, drawn for the window's size; a key typed while
// the presenter shows the small-window notice is dropped.
// The input has ended when the console is gone.
#pragma once

#include <windows.h>

#include <deque>

#include "common/console.h"

namespace pithy {

class ConsolePresenter;

class ConsoleKeys : public KeySource {
 public:
  static constexpr DWORD quietMillis = 250;

  // presenter: the one drawing on the console, or null when standard output is not the console.
  ConsoleKeys(HANDLE input, ConsolePresenter* presenter) : input_(input), presenter_(presenter) {}
  std::optional<std::uint8_t> nextKey() override;

 private:
  bool readMore();  // false once the console is gone
  void dropKeysNotTaken();
  void noteWindowChange();  // the window may have changed: drawn for it, and the program told

  HANDLE input_;
  ConsolePresenter* presenter_;
  std::deque<std::uint8_t> keys_;
};

}  // namespace pithy
