// What the terminal presenter has changed on the terminal, kept where a signal handler can read
// it, and the bytes that put the terminal back: attributes reset, autowrap on, cursor visible and
// in its default shape, and (after a signal) the cursor where the program's cursor stood.
// Cursor positions are terminal rows and columns from 1; 0 means not known.
#pragma once

#include <csignal>
#include <cstddef>

namespace pithy {

struct TerminalExitState {
  volatile std::sig_atomic_t attributesSet = 0;  // an SGR other than a reset was sent
  volatile std::sig_atomic_t cursorHidden = 0;   // the cursor was hidden at some time
  volatile std::sig_atomic_t shapeSet = 0;       // a cursor shape was sent
  volatile std::sig_atomic_t fullScreen = 0;     // frames are drawn (with autowrap off inside)
  volatile std::sig_atomic_t cursorRow = 0;      // the program's cursor on the terminal
  volatile std::sig_atomic_t cursorColumn = 0;
};

// Writes the restoring bytes into `buffer` and returns their count. `interrupted` is for a
// signal that may have cut a frame short: it first cancels a half-sent sequence (CAN), turns
// autowrap back on and moves the cursor to the program's cursor. Async-signal-safe.
std::size_t formatTerminalRestore(const TerminalExitState& state, bool interrupted, char* buffer,
                                  std::size_t size);

// The longest result of formatTerminalRestore.
inline constexpr std::size_t terminalRestoreMaxBytes = 64;

}  // namespace pithy
