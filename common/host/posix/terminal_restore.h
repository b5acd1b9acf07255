// SPDX-License-Identifier: MIT
// What the terminal presenter has changed on the terminal, kept where a signal handler can read
// it, and the bytes that put the terminal back: attributes reset, autowrap on, cursor visible and
// in its default shape, and the cursor at column 1 of a fresh line, so that whatever comes next
// (a message, the shell's prompt) starts on a line of its own: after a full screen, the line below
// the last row in use (scrolling the screen up one line when that row is the terminal's last);
// after line-mode text that ended mid-line, the next line.
// Rows are terminal rows from 1; 0 means none.
#pragma once

#include <csignal>
#include <cstddef>

namespace pithy {

struct TerminalExitState {
  volatile std::sig_atomic_t attributesSet = 0;  // an SGR other than a reset was sent
  volatile std::sig_atomic_t cursorHidden = 0;   // the cursor was hidden at some time
  volatile std::sig_atomic_t shapeSet = 0;       // a cursor shape was sent
  volatile std::sig_atomic_t fullScreen = 0;     // frames are drawn (with autowrap off inside)
  volatile std::sig_atomic_t lastRowInUse = 0;   // full screen: the lowest row that shows anything
  volatile std::sig_atomic_t lineOpen = 0;       // line mode: the text sent ended mid-line
};

// Writes the restoring bytes into `buffer` and returns their count. `interrupted` is for a
// signal that may have cut a frame short: it first cancels a half-sent sequence (CAN) and turns
// autowrap back on. Async-signal-safe.
std::size_t formatTerminalRestore(const TerminalExitState& state, bool interrupted, char* buffer,
                                  std::size_t size);

// The longest result of formatTerminalRestore.
inline constexpr std::size_t terminalRestoreMaxBytes = 64;

}  // namespace pithy
