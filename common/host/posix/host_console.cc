// SPDX-License-Identifier: MIT
#include "common/host_console.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/headless_presenter.h"
#include "common/host/posix/pipe_keys.h"
#include "common/host/posix/terminal_keys.h"
#include "common/host/posix/terminal_presenter.h"
#include "common/host/posix/terminal_session.h"
#include "common/host_files.h"
#include "common/host_random.h"

namespace pithy {
namespace {

class RealClock : public Clock {
 public:
  void delay(unsigned milliseconds) override {
    timespec wait{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&wait, &wait) != 0) {
    }
  }
  SeedMaterial seedMaterial() override { return hostSeedMaterial(); }
};

}  // namespace

bool standardOutputIsScreen() { return ::isatty(STDOUT_FILENO) && terminalCanDraw(std::getenv("TERM")); }

// A terminal on standard output gets the terminal presenter, one on standard input the terminal
// keys in raw mode; anything else (a file, a pipe, cron, TERM=dumb) the headless presenter or the
// pipe keys. The session is there in every case, for the signal handlers.
HostConsole::HostConsole(HeadlessOutput headless, ScreenNeed needed) {
  const char* term = std::getenv("TERM");
  const bool drawOnTerminal = standardOutputIsScreen();
  const bool keysFromTerminal = ::isatty(STDIN_FILENO);
  terminal_ = std::make_unique<TerminalSession>(keysFromTerminal ? STDIN_FILENO : -1,
                                                drawOnTerminal ? STDOUT_FILENO : -1);
  TerminalPresenter* terminalPresenter = nullptr;
  if (drawOnTerminal) {
    auto presenter = std::make_unique<TerminalPresenter>(
        terminal_->screenSink(), terminal_->frameClock(), *terminal_, terminal_->exitState(),
        TerminalFeatures{terminalTakesCursorShapes(term)}, needed);
    terminalPresenter = presenter.get();
    presenter_ = std::move(presenter);
  } else if (headless == HeadlessOutput::finalScreen) {
    presenter_ = std::make_unique<FinalScreenPresenter>(stdout);
  } else {
    presenter_ = std::make_unique<HeadlessTranscript>(stdout);
  }
  if (keysFromTerminal) {
    keys_ = std::make_unique<TerminalKeys>(STDIN_FILENO, terminalPresenter);
  } else {
    keys_ = std::make_unique<PipeKeys>(STDIN_FILENO);
  }
  clock_ = std::make_unique<RealClock>();
  console_ = std::make_unique<Console>(*presenter_, *keys_, *clock_);
}

// The presenter goes first, while the console it shows is still there; the terminal session
// last, putting the terminal modes back.
HostConsole::~HostConsole() {
  presenter_.reset();
  keys_.reset();
  terminal_.reset();
}

}  // namespace pithy
