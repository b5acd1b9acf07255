// SPDX-License-Identifier: MIT
#include "common/host_console.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <initializer_list>

#include "common/headless_presenter.h"
#include "common/host/windows/console_keys.h"
#include "common/host/windows/console_presenter.h"
#include "common/host/windows/console_session.h"
#include "common/host/windows/pipe_keys.h"
#include "common/host_random.h"

namespace pithy {
namespace {

// Text that Windows programs write to a file or a pipe ends its lines so.
constexpr std::string_view headlessLineEnd = "\r\n";

class RealClock : public Clock {
 public:
  void delay(unsigned milliseconds) override { ::Sleep(milliseconds); }
  SeedMaterial seedMaterial() override { return hostSeedMaterial(); }
};

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace

bool standardOutputIsScreen() { return isConsole(::GetStdHandle(STD_OUTPUT_HANDLE)); }

// A console on standard output gets the console presenter, one on standard input the console
// keys; anything else (a file, a pipe, Task Scheduler) the headless presenter or the pipe keys.
// Standard input and output are binary: the headless lines end in CR LF of their own, and a
// bulletin written to standard output keeps its bytes. The session is there in every case, for
// the control handler.
HostConsole::HostConsole(HeadlessOutput headless, ScreenNeed needed) {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const bool drawOnConsole = standardOutputIsScreen();
  const bool keysFromConsole = isConsole(input);
  std::fflush(stdout);
  // A program started without standard streams (Task Scheduler) has no descriptors for them.
  for (std::FILE* stream : {stdin, stdout}) {
    if (::_fileno(stream) >= 0) ::_setmode(::_fileno(stream), _O_BINARY);
  }
  terminal_ =
      std::make_unique<TerminalSession>(keysFromConsole ? input : nullptr, drawOnConsole ? output : nullptr);
  ConsolePresenter* consolePresenter = nullptr;
  if (drawOnConsole) {
    auto presenter = std::make_unique<ConsolePresenter>(output, &terminal_->exitState(), needed);
    consolePresenter = presenter.get();
    presenter_ = std::move(presenter);
  } else if (headless == HeadlessOutput::finalScreen) {
    presenter_ = std::make_unique<FinalScreenPresenter>(stdout, headlessLineEnd);
  } else {
    presenter_ = std::make_unique<HeadlessTranscript>(stdout, headlessLineEnd);
  }
  if (keysFromConsole) {
    keys_ = std::make_unique<ConsoleKeys>(input, consolePresenter);
  } else {
    keys_ = std::make_unique<PipeKeys>(input);
  }
  clock_ = std::make_unique<RealClock>();
  console_ = std::make_unique<Console>(*presenter_, *keys_, *clock_);
}

// A program started without standard handles (Task Scheduler, a service, DETACHED_PROCESS) has
// none to lose: a handle that a file gets later never takes the place of one, since
// GetStdHandle keeps answering null. The console falls back to the headless presenter and the
// pipe keys, whose reads and writes fail and are taken as the end of the keys and a closed log.
void openMissingStandardStreams() {}

// The presenter goes first, while the console it shows is still there; the session last, putting
// the console modes back.
HostConsole::~HostConsole() {
  presenter_.reset();
  keys_.reset();
  terminal_.reset();
}

}  // namespace pithy
