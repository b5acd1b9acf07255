// Keys from standard input when it is a terminal: the bytes read as they come (several keys may
// arrive in one read) and decoded by KeyDecoder into PC keys. While a sequence is open the reader
// waits KeyDecoder::escapeWaitMillis for its next byte, so a lone Escape is 27. A signal that
// wakes the wait (SIGWINCH) runs the wake hook, for the presenter to redraw. The input has ended
// when the terminal hangs up.
#pragma once

#include <functional>

#include "common/console.h"
#include "common/host/posix/terminal_key_decoder.h"

namespace pithy {

class TerminalKeys : public KeySource {
 public:
  explicit TerminalKeys(int fd, std::function<void()> onWake = {}) : fd_(fd), onWake_(std::move(onWake)) {}
  std::optional<std::uint8_t> nextKey() override;

 private:
  void readMore();
  int fd_;
  std::function<void()> onWake_;
  KeyDecoder decoder_;
  bool ended_ = false;
};

}  // namespace pithy
