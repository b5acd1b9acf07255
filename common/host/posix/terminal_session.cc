// SPDX-License-Identifier: MIT
// The session's state lives at file level, where the signal handlers can reach it; everything the
// handlers touch is async-signal-safe (write, tcsetattr, _exit, removeTemporaryFilesNow).
#include "common/host/posix/terminal_session.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <string_view>

#include "common/host_files.h"

namespace pithy {
namespace {

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int exitCodeBaseForSignal = 128;

struct SessionState {
  int keyFd = -1;
  int screenFd = -1;
  volatile std::sig_atomic_t rawMode = 0;
  termios saved{};
  TerminalExitState exit;
  volatile std::sig_atomic_t resized = 0;
  struct sigaction previous[std::size(endingSignals)]{};
  struct sigaction previousWinch {};
  std::terminate_handler previousTerminate = nullptr;
};

SessionState session;

// Puts the terminal back after a signal or a fatal error, from any point of the run.
void restoreTerminalNow() {
  if (session.screenFd >= 0) {
    char bytes[terminalRestoreMaxBytes];
    const std::size_t count = formatTerminalRestore(session.exit, true, bytes, sizeof bytes);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(session.screenFd, bytes + done, count - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  if (session.rawMode) ::tcsetattr(session.keyFd, TCSADRAIN, &session.saved);
}

extern "C" void endOnSignal(int signalNumber) {
  removeTemporaryFilesNow();
  restoreTerminalNow();
  ::_exit(exitCodeBaseForSignal + signalNumber);
}

extern "C" void noteResize(int) { session.resized = 1; }

// An exception that nothing caught must not leave the terminal raw either; the handler before
// ours then reports it as usual.
[[noreturn]] void restoreAndTerminate() {
  removeTemporaryFilesNow();
  restoreTerminalNow();
  if (session.previousTerminate != nullptr) session.previousTerminate();
  std::abort();
}

}  // namespace

TerminalSession::TerminalSession(int keyFd, int screenFd)
    : keyFd_(keyFd), screenFd_(screenFd), sink_(screenFd) {
  session = SessionState{};
  session.keyFd = keyFd;
  session.screenFd = screenFd;
  installHandlers();
  if (keyFd >= 0 && ::isatty(keyFd) && ::tcgetpgrp(keyFd) == ::getpgrp() &&
      ::tcgetattr(keyFd, &session.saved) == 0) {
    const termios raw = rawModesFrom(session.saved);
    session.rawMode = 1;
    if (::tcsetattr(keyFd, TCSADRAIN, &raw) != 0) session.rawMode = 0;
  }
  rawMode_ = session.rawMode != 0;
}

TerminalSession::~TerminalSession() {
  if (rawMode_) ::tcsetattr(keyFd_, TCSADRAIN, &session.saved);
  session.rawMode = 0;
  session.screenFd = -1;
  removeHandlers();
}

TerminalExitState& TerminalSession::exitState() { return session.exit; }

TerminalSize TerminalSession::size() {
  winsize ws{};
  if (screenFd_ >= 0 && ::ioctl(screenFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    return TerminalSize{ws.ws_row, ws.ws_col};
  }
  return TerminalSize{};
}

bool TerminalSession::takeResized() {
  if (!session.resized) return false;
  session.resized = 0;
  return true;
}

termios TerminalSession::rawModesFrom(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  return raw;
}

void TerminalSession::installHandlers() {
  struct sigaction ending {};
  ending.sa_handler = endOnSignal;
  sigemptyset(&ending.sa_mask);
  for (int signalNumber : endingSignals) sigaddset(&ending.sa_mask, signalNumber);
  for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
    ::sigaction(endingSignals[i], &ending, &session.previous[i]);
  }
  struct sigaction resize {};
  resize.sa_handler = noteResize;
  resize.sa_flags = SA_RESTART;
  sigemptyset(&resize.sa_mask);
  ::sigaction(SIGWINCH, &resize, &session.previousWinch);
  session.previousTerminate = std::set_terminate(restoreAndTerminate);
}

void TerminalSession::removeHandlers() {
  for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
    ::sigaction(endingSignals[i], &session.previous[i], nullptr);
  }
  ::sigaction(SIGWINCH, &session.previousWinch, nullptr);
  std::set_terminate(session.previousTerminate);
}

bool terminalCanDraw(const char* term) {
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

bool terminalTakesCursorShapes(const char* term) {
  return term != nullptr && !std::string_view(term).starts_with("linux");
}

}  // namespace pithy
