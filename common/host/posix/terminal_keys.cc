// SPDX-License-Identifier: MIT
#include "common/host/posix/terminal_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <initializer_list>

namespace pithy {

std::optional<std::uint8_t> TerminalKeys::nextKey() {
  for (;;) {
    if (!ready_.empty()) {
      const std::uint8_t key = ready_.front();
      ready_.pop_front();
      return key;
    }
    if (const auto key = decoder_.next()) return key;
    if (ended_) return std::nullopt;
    readMore();
  }
}

// Waits for bytes (without end, or for the rest of an open sequence) and feeds them; a wait that
// runs out closes the sequence, a hang-up or a read error ends the input. A wait woken by a
// signal returns, and the next one brings the screen up to date first. The keys are judged by
// what the screen showed when they were read, before a resize that came since is drawn: a key
// typed under the notice is dropped even when the window grew just after.
void TerminalKeys::readMore() {
  sigset_t screenSignals;
  sigset_t previous;
  sigemptyset(&screenSignals);
  for (int signalNumber : {SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&screenSignals, signalNumber);
  ::sigprocmask(SIG_BLOCK, &screenSignals, &previous);
  if (screen_ != nullptr) screen_->keyWanted();
  if (screen_ != nullptr && screen_->takeWindowChange()) {
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    ready_.push_back(0);
    ready_.push_back(Console::windowChangedScanCode);
    return;
  }
  pollfd ready{fd_, POLLIN, 0};
  const timespec escapeWait{0, static_cast<long>(KeyDecoder::escapeWaitMillis) * 1000000L};
  const int polled = ::ppoll(&ready, 1, decoder_.waitingForMore() ? &escapeWait : nullptr, &previous);
  const int pollError = errno;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (polled < 0) {
    if (pollError == EINTR) return;
    ended_ = true;
  } else if (polled == 0) {
    decoder_.timeout();
    dropKeysUnlessTaken();
    return;
  } else if (stoppedForInput()) {
    return;  // continued: the next wait brings the screen up to date first
  } else {
    char bytes[256];
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n > 0) {
      decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
      dropKeysUnlessTaken();
      return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    ended_ = true;
  }
  decoder_.timeout();
}

// Keys typed while the program is in the background are the shell's. A read would stop the
// program inside it (SIGTTIN), and the wait after it is continued (fg) would be the read's, with
// the screen not drawn again: the program stops here instead, as the read would stop it, and
// the next wait draws the screen. Where SIGTTIN is ignored, the read fails instead (and the keys
// end), as it would anyway.
bool TerminalKeys::stoppedForInput() {
  const pid_t foreground = ::tcgetpgrp(fd_);  // -1 for a terminal that is not the program's own
  if (foreground < 0 || foreground == ::getpgrp()) return false;
  struct sigaction now {};
  if (::sigaction(SIGTTIN, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return false;
  ::raise(SIGTTIN);
  return true;
}

void TerminalKeys::dropKeysUnlessTaken() {
  if (screen_ == nullptr || screen_->takesKeys()) return;
  while (const auto key = decoder_.next()) {
    if (*key == 0) {
      decoder_.next();  // an extended key's scan code
    } else if (screen_->takesKeyAnyway(*key)) {
      ready_.push_back(*key);
    }
  }
}

}  // namespace pithy
