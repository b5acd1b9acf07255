// SPDX-License-Identifier: MIT
#include "common/host/windows/console_session.h"

#include <cstdlib>
#include <exception>

#include "common/host_files.h"

namespace pithy {
namespace {

constexpr UINT exitOnInterrupt = 130;  // 128 + SIGINT, as the POSIX host
constexpr UINT exitOnHangUp = 129;     // 128 + SIGHUP: the console window was closed
constexpr UINT exitOnTerminate = 143;  // 128 + SIGTERM: the system shuts down

ConsoleExitState session;
std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void endProcessNow(UINT code) {
  ::TerminateProcess(::GetCurrentProcess(), code);
  ::ExitProcess(code);
}

BOOL WINAPI endOnControlEvent(DWORD event) {
  UINT code = 0;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: code = exitOnInterrupt; break;
    case CTRL_CLOSE_EVENT: code = exitOnHangUp; break;
    case CTRL_SHUTDOWN_EVENT: code = exitOnTerminate; break;
    default: return FALSE;  // a user logging off: the default, as for any console program
  }
  removeTemporaryFilesNow();
  restoreConsoleNow(true);
  endProcessNow(code);
}

// An exception that nothing caught must not leave the console in single-key mode either; the
// handler before ours then reports it as usual.
[[noreturn]] void restoreAndTerminate() {
  removeTemporaryFilesNow();
  restoreConsoleNow(true);
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

}  // namespace

TerminalSession::TerminalSession(HANDLE input, HANDLE output) {
  session.input = nullptr;
  session.output = nullptr;
  session.fullScreen = 0;
  session.screenTopRow = 0;
  session.lastRowInUse = 0;
  session.inputCodePage = ::GetConsoleCP();
  session.outputCodePage = ::GetConsoleOutputCP();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (output != nullptr && ::GetConsoleMode(output, &session.outputMode) &&
      ::GetConsoleScreenBufferInfo(output, &info) && ::GetConsoleCursorInfo(output, &session.cursor)) {
    session.attributes = info.wAttributes;
    session.output = output;
  }
  if (input != nullptr && ::GetConsoleMode(input, &session.inputMode) &&
      ::SetConsoleMode(input, keyModesFrom(session.inputMode))) {
    session.input = input;
  }
  ::SetConsoleCtrlHandler(endOnControlEvent, TRUE);
  previousTerminate = std::set_terminate(restoreAndTerminate);
}

TerminalSession::~TerminalSession() {
  restoreConsoleNow(false);
  session.input = nullptr;
  session.output = nullptr;
  ::SetConsoleCtrlHandler(endOnControlEvent, FALSE);
  std::set_terminate(previousTerminate);
}

ConsoleExitState& TerminalSession::exitState() { return session; }

DWORD TerminalSession::keyModesFrom(DWORD saved) {
  DWORD modes = saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                                            ENABLE_VIRTUAL_TERMINAL_INPUT);
  return modes | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
}

void restoreConsoleNow(bool interrupted) {
  if (session.output != nullptr) {
    HANDLE out = session.output;
    ::SetConsoleTextAttribute(out, session.attributes);
    if (interrupted && session.fullScreen) {
      // The last row in use, then a line end: the prompt comes on a fresh line below it.
      const LONG last = session.lastRowInUse;
      const LONG row = session.screenTopRow + (last > 0 ? last - 1 : 0);
      ::SetConsoleCursorPosition(out, COORD{0, static_cast<SHORT>(row)});
      DWORD written = 0;
      if (last > 0) ::WriteConsoleW(out, L"\r\n", 2, &written, nullptr);
    }
    ::SetConsoleCursorInfo(out, &session.cursor);
    ::SetConsoleMode(out, session.outputMode);
  }
  if (session.input != nullptr) ::SetConsoleMode(session.input, session.inputMode);
  if (::GetConsoleCP() != session.inputCodePage) ::SetConsoleCP(session.inputCodePage);
  if (::GetConsoleOutputCP() != session.outputCodePage) ::SetConsoleOutputCP(session.outputCodePage);
}

}  // namespace pithy
