// SPDX-License-Identifier: MIT
// The console as a real program gets it: a presenter, a key source and a clock chosen for the
// host the program runs on, and the guard that turns the ways a run can end into an exit code.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "common/console.h"
#include "common/small_screen_notice.h"

namespace pithy {

// What a presenter shows when standard output is not a terminal.
enum class HeadlessOutput {
  transcript,   // console text as plain UTF-8 lines (the generator's log, the upgrade dialogue)
  finalScreen,  // the 80x25 screen at exit as 25 lines of UTF-8 text (the editor under a script)
};

class TerminalSession;

class HostConsole {
 public:
  // needed: the part of the screen that the program draws on; a smaller window shows the
  // small-window notice while the program waits for a key.
  explicit HostConsole(HeadlessOutput headless, ScreenNeed needed = wholeScreen);
  ~HostConsole();
  Console& console() { return *console_; }

 private:
  std::unique_ptr<TerminalSession> terminal_;  // outlives the presenter, which restores through it
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<KeySource> keys_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Console> console_;
};

// True when a HostConsole made now would draw on standard output (a terminal that can draw, a
// console window); false for a file, a pipe, or a terminal it would treat as one (TERM=dumb).
bool standardOutputIsScreen();

// Runs a program's body on a console and returns its exit code: 0 at the end of the body, the
// code of endProgram, the number of a run-time error after its report line, 1 when the keyboard
// input ended while a key was wanted. The presenter is flushed on every way out.
int runGuarded(Console& console, std::string_view programName, const std::function<void()>& body);

// main() of each program: makes sure of the standard streams, builds the host console and runs
// the body under the guard. `needed` is the part of the screen the program draws on.
int runHostProgram(std::string_view programName, HeadlessOutput headless,
                   const std::function<void(Console&)>& body, ScreenNeed needed = wholeScreen);

// Standard input, output and error as a program needs them before it opens any file. On a host
// where a new file takes the lowest free descriptor, one that the program was started without
// (closed by a scheduler or a daemon) is opened on the null device first, so that no file opened
// later takes its number and gets the console's text or gives its keys. runHostProgram calls it
// first of all; the --help and --version answers before it open nothing.
void openMissingStandardStreams();

}  // namespace pithy
