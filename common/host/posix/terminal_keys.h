// SPDX-License-Identifier: MIT
// Keys from standard input when it is a terminal: the bytes read as they come (several keys may
// arrive in one read) and decoded by KeyDecoder into PC keys. While a sequence is open the reader
// waits KeyDecoder::escapeWaitMillis for its next byte, so a lone Escape is 27. The input has
// ended when the terminal hangs up.
//
// The keys tell the screen they are typed at when a key is wanted and whenever a signal wakes the
// wait (SIGWINCH; SIGTSTP and SIGCONT around a stop), so that it shows what the sysop is asked,
// drawn for the terminal's size; those signals are held off from that moment until the wait
// begins, so no resize or stop slips in between. Keys read while the screen takes none (the sysop
// cannot see it) are dropped, but for the few it takes all the same (a program's quit keys). When
// the rows the screen shows have changed for a program that lays itself out for them, the next
// key is 0 and Console::windowChangedScanCode.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "common/console.h"
#include "common/host/posix/terminal_key_decoder.h"

namespace pithy {

// The screen's side of a key wait.
class KeyScreen {
 public:
  virtual ~KeyScreen() = default;
  // A key is wanted, or the wait for one was woken: bring the terminal up to date.
  virtual void keyWanted() = 0;
  // False while a key typed now would answer a screen the sysop cannot see. Draws nothing.
  virtual bool takesKeys() = 0;
  // A key taken even when takesKeys() is false (a PC key byte, not an extended key).
  virtual bool takesKeyAnyway(std::uint8_t key) {
    (void)key;
    return false;
  }
  // True once after the rows shown have changed, for a program that lays its screen out for them.
  virtual bool takeWindowChange() { return false; }
};

class TerminalKeys : public KeySource {
 public:
  explicit TerminalKeys(int fd, KeyScreen* screen = nullptr) : fd_(fd), screen_(screen) {}
  std::optional<std::uint8_t> nextKey() override;

 private:
  void readMore();
  bool stoppedForInput();
  void dropKeysUnlessTaken();
  int fd_;
  KeyScreen* screen_;
  KeyDecoder decoder_;
  std::deque<std::uint8_t> ready_;  // keys to give before the decoder's
  bool ended_ = false;
};

}  // namespace pithy
