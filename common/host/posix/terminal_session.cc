// SPDX-License-Identifier: MIT
// The session's state lives at file level, where the signal handlers can reach it; everything the
// handlers touch is async-signal-safe (write, tcgetattr, tcsetattr, tcgetpgrp, getpgrp,
// sigaction, sigprocmask, raise, _exit, removeTemporaryFilesNow), and each handler keeps errno.
#include "common/host/posix/terminal_session.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <string_view>

#include "common/host_files.h"

namespace pithy {
namespace {

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int exitCodeBaseForSignal = 128;

// A signal's disposition, to put back when the session ends; `installed` is false for a signal
// that was ignored at start, which the session leaves alone.
struct SavedDisposition {
  bool installed = false;
  struct sigaction previous {};
};

struct SessionState {
  int keyFd = -1;
  int screenFd = -1;
  volatile std::sig_atomic_t modesSaved = 0;  // `saved` and `raw` hold the terminal's modes
  volatile std::sig_atomic_t rawMode = 0;     // the keyboard is in raw mode now
  termios saved{};
  termios raw{};
  TerminalExitState exit;
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t handedBack = 0;
  SavedDisposition ending[std::size(endingSignals)];
  SavedDisposition suspend;
  struct sigaction previousContinue {};
  struct sigaction previousWinch {};
  struct sigaction previousPipe {};
  std::terminate_handler previousTerminate = nullptr;
};

SessionState session;

// Errno as it stood when the handler began, put back when it returns.
class KeptErrno {
 public:
  KeptErrno() : saved_(errno) {}
  ~KeptErrno() { errno = saved_; }
  KeptErrno(const KeptErrno&) = delete;
  KeptErrno& operator=(const KeptErrno&) = delete;

 private:
  int saved_;
};

bool inForeground(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

// Raw mode, when the keys come from a terminal and the program is in its foreground. The modes
// are saved the first time, which is at start unless the program started in the background. Set
// again when already raw: after a stop that the session could not see (SIGSTOP), the shell has
// put its own modes back.
void takeKeyboard() {
  if (session.keyFd < 0 || !inForeground(session.keyFd)) return;
  if (!session.modesSaved) {
    if (::tcgetattr(session.keyFd, &session.saved) != 0) return;
    session.raw = TerminalSession::rawModesFrom(session.saved);
    session.modesSaved = 1;
  }
  if (::tcsetattr(session.keyFd, TCSADRAIN, &session.raw) == 0) session.rawMode = 1;
}

void giveKeyboardBack() {
  if (!session.rawMode) return;
  ::tcsetattr(session.keyFd, TCSADRAIN, &session.saved);
  session.rawMode = 0;
}

// Puts the terminal back after a signal or a fatal error, from any point of the run.
void restoreTerminalNow() {
  if (session.screenFd >= 0) {
    char bytes[terminalRestoreMaxBytes];
    const std::size_t count = formatTerminalRestore(session.exit, true, bytes, sizeof bytes);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(session.screenFd, bytes + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  giveKeyboardBack();
}

extern "C" void endOnSignal(int signalNumber) {
  removeTemporaryFilesNow();
  restoreTerminalNow();
  ::_exit(exitCodeBaseForSignal + signalNumber);
}

extern "C" void noteResize(int) { session.resized = 1; }

// The program goes on after a stop: raw mode again, and the whole screen drawn again.
void takeTerminalBack() {
  takeKeyboard();
  session.handedBack = 1;
}

extern "C" void noteContinued(int) {
  const KeptErrno kept;
  takeTerminalBack();
}

void blockSuspend(int how) {
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  ::sigprocmask(how, &suspend, nullptr);
}

// The terminal goes back to the shell, then the program stops as SIGTSTP stops any program. The
// terminal is the program's again when it goes on; noteContinued may have taken it already. A
// program in the background leaves the terminal alone, as at start.
extern "C" void stopOnSuspend(int) {
  const KeptErrno kept;
  const int terminalFd = session.keyFd >= 0 ? session.keyFd : session.screenFd;
  if (terminalFd >= 0 && inForeground(terminalFd)) restoreTerminalNow();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &stop, &ours);
  blockSuspend(SIG_UNBLOCK);
  ::raise(SIGTSTP);
  blockSuspend(SIG_BLOCK);
  ::sigaction(SIGTSTP, &ours, nullptr);
  takeTerminalBack();
}

// An exception that nothing caught must not leave the terminal raw either; the handler before
// ours then reports it as usual.
[[noreturn]] void restoreAndTerminate() {
  removeTemporaryFilesNow();
  restoreTerminalNow();
  if (session.previousTerminate != nullptr) session.previousTerminate();
  std::abort();
}

bool ignoredAtStart(int signalNumber) {
  struct sigaction now {};
  return ::sigaction(signalNumber, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
         now.sa_handler == SIG_IGN;
}

// Installs `handler` for the signal unless the program was started with it ignored.
void installUnlessIgnored(int signalNumber, const struct sigaction& handler, SavedDisposition& saved) {
  saved.installed =
      !ignoredAtStart(signalNumber) && ::sigaction(signalNumber, &handler, &saved.previous) == 0;
}

void putBack(int signalNumber, const SavedDisposition& saved) {
  if (saved.installed) ::sigaction(signalNumber, &saved.previous, nullptr);
}

}  // namespace

TerminalSession::TerminalSession(int keyFd, int screenFd) : screenFd_(screenFd), sink_(screenFd) {
  session = SessionState{};
  session.keyFd = keyFd >= 0 && ::isatty(keyFd) ? keyFd : -1;
  session.screenFd = screenFd;
  installHandlers();
  takeKeyboard();
}

TerminalSession::~TerminalSession() {
  giveKeyboardBack();
  session.keyFd = -1;
  session.screenFd = -1;
  removeHandlers();
}

bool TerminalSession::rawMode() const { return session.rawMode != 0; }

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

bool TerminalSession::takeHandedBack() {
  if (!session.handedBack) return false;
  session.handedBack = 0;
  return true;
}

bool TerminalSession::inForeground() { return screenFd_ < 0 || pithy::inForeground(screenFd_); }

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
    installUnlessIgnored(endingSignals[i], ending, session.ending[i]);
  }
  struct sigaction suspend {};
  suspend.sa_handler = stopOnSuspend;
  suspend.sa_flags = SA_RESTART;
  sigemptyset(&suspend.sa_mask);
  installUnlessIgnored(SIGTSTP, suspend, session.suspend);
  struct sigaction continued {};
  continued.sa_handler = noteContinued;
  continued.sa_flags = SA_RESTART;
  sigemptyset(&continued.sa_mask);
  ::sigaction(SIGCONT, &continued, &session.previousContinue);
  struct sigaction resize {};
  resize.sa_handler = noteResize;
  resize.sa_flags = SA_RESTART;
  sigemptyset(&resize.sa_mask);
  ::sigaction(SIGWINCH, &resize, &session.previousWinch);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &session.previousPipe);
  session.previousTerminate = std::set_terminate(restoreAndTerminate);
}

void TerminalSession::removeHandlers() {
  for (std::size_t i = 0; i < std::size(endingSignals); ++i) putBack(endingSignals[i], session.ending[i]);
  putBack(SIGTSTP, session.suspend);
  ::sigaction(SIGCONT, &session.previousContinue, nullptr);
  ::sigaction(SIGWINCH, &session.previousWinch, nullptr);
  ::sigaction(SIGPIPE, &session.previousPipe, nullptr);
  std::set_terminate(session.previousTerminate);
}

bool terminalCanDraw(const char* term) {
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

bool terminalTakesCursorShapes(const char* term) {
  return term != nullptr && !std::string_view(term).starts_with("linux");
}

}  // namespace pithy
