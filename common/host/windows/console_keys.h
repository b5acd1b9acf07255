// Keys from standard input when it is a console: key events from ReadConsoleInputW, each turned
// into PC key bytes (console_cells.h). While the presenter shows the small-window notice, keys are
// dropped; a change of the window's size has the presenter draw again, and so does a quiet
// moment, for a console that does not report its window's size.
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

  HANDLE input_;
  ConsolePresenter* presenter_;
  std::deque<std::uint8_t> keys_;
};

}  // namespace pithy
