// SPDX-License-Identifier: MIT
// The host terminal for one run: raw keyboard mode on the way in, and the terminal put back as it
// was on every way out. Normal end, a run-time error and the end of keyboard input restore it
// through destructors (the presenter's finish, then this session's). SIGINT, SIGTERM and SIGHUP
// remove the temporary files, send the presenter's restoring bytes, put the terminal modes back
// and end the process with 128 + the signal number, writing nothing more to disk. SIGWINCH marks
// the window as resized for the presenter.
//
// A signal that was ignored when the program started stays ignored: nohup's SIGHUP, the SIGINT
// of a job that a non-interactive shell started with &. SIGPIPE is ignored while the session
// lasts: a log reader that goes away (PITHY | head -1) stops the log, not the run, whose exit
// code stays its own; the presenters take the failed writes.
//
// SIGTSTP from outside (kill -TSTP; a job-control shell) stops the program with the terminal
// handed back first: the presenter's restoring bytes and the modes as they were, so that the
// shell's "Stopped" line comes below the screen. SIGCONT (fg, after any stop) sets raw mode again
// when the program is in the terminal's foreground, and tells the presenter that the terminal has
// been handed back, so that it draws the whole screen again.
//
// Raw mode: no canonical input, no echo, no CR translation or flow control, one byte at a time;
// ISIG stays on so that Ctrl-C is SIGINT, but the suspend and quit characters are keys (Ctrl-Z
// 26, Ctrl-\ 28) as on the PC, so the program is never stopped or killed with its terminal raw.
// A process that is not in the terminal's foreground leaves the modes alone until it is.
//
// One session at a time per process. Window sizes count rows and columns from 1.
#pragma once

#include <termios.h>

#include "common/host/posix/terminal_device.h"
#include "common/host/posix/terminal_restore.h"

namespace pithy {

class TerminalSession : public TerminalWindow {
 public:
  // keyFd: standard input when it is a terminal, else -1. screenFd: standard output when the
  // terminal presenter draws on it, else -1. The signal handlers are installed in either case.
  TerminalSession(int keyFd, int screenFd);
  ~TerminalSession() override;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // True while the keyboard is in raw mode.
  bool rawMode() const;
  TerminalExitState& exitState();
  ByteSink& screenSink() { return sink_; }
  MonotonicClock& frameClock() { return frameClock_; }

  TerminalSize size() override;
  bool takeResized() override;
  bool takeHandedBack() override;
  bool inForeground() override;

  // The modes that raw mode gives a terminal whose modes were `saved`.
  static termios rawModesFrom(const termios& saved);

 private:
  void installHandlers();
  void removeHandlers();

  int screenFd_;
  FdSink sink_;
  CoarseMonotonicClock frameClock_;
};

// True when TERM names a terminal that the presenter can draw on (not "dumb", not unset).
bool terminalCanDraw(const char* term);
// True when the terminal takes DECSCUSR cursor shapes (the Linux console does not).
bool terminalTakesCursorShapes(const char* term);

}  // namespace pithy
