// SPDX-License-Identifier: MIT
// The Windows console for one run: the input modes for single keys on the way in, and the console
// put back as it was on every way out. A normal end, a run-time error and the end of keyboard
// input restore it through destructors (the presenter's finish, then this session's). Ctrl-C,
// Ctrl-Break, a closed console window and a shutdown reach the control handler, on a thread of
// its own: it removes the temporary files, puts the console back (modes, attributes, cursor, code
// pages, and the next prompt on a fresh line below the screen) and ends the process at once with
// the POSIX host's exit codes: 130 for Ctrl-C and Ctrl-Break, 129 for a closed window, 143 for a
// shutdown. Nothing more is written to disk then.
//
// Input modes: no line input or echo, so each key comes at once; processed input stays on so that
// Ctrl-C is the control handler's, and window input on for the size events.
//
// The class keeps the POSIX host's name, so that the host console's header names one session type
// for both hosts. One session at a time per process.
#pragma once

#include <windows.h>

namespace pithy {

// What the handler needs to put the console back, from any point of the run.
struct ConsoleExitState {
  HANDLE input = nullptr;   // the console's input, when the keys come from it
  HANDLE output = nullptr;  // the console's screen buffer, when the presenter draws on it
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  UINT inputCodePage = 0;
  UINT outputCodePage = 0;
  WORD attributes = 0;  // the console's own text attributes
  CONSOLE_CURSOR_INFO cursor{};
  // Set by the presenter: frames are drawn, the buffer row of the screen's top row, and the last
  // row of the screen in use (from 1; 0 when the screen is blank).
  volatile LONG fullScreen = 0;
  volatile LONG screenTopRow = 0;
  volatile LONG lastRowInUse = 0;
};

class TerminalSession {
 public:
  // input: standard input when it is a console, else null. output: standard output when the
  // presenter draws on the console, else null. The control handler is installed in either case.
  TerminalSession(HANDLE input, HANDLE output);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  ConsoleExitState& exitState();

  // The input modes that single keys need, from the modes found.
  static DWORD keyModesFrom(DWORD saved);
};

// Puts the console's modes, attributes, cursor and code pages back as the session found them;
// `interrupted`: the run was cut short, so the next prompt is also moved to column 1 below the
// last row of the screen in use.
void restoreConsoleNow(bool interrupted);

}  // namespace pithy
