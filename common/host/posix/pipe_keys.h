// Keys from standard input when it is not a terminal: a script or a pipe. Each byte is a key,
// except that a line feed is Enter (13) and ESC [ C and ESC [ D are the Right and Left arrows
// (0 then 77, 0 then 75). An ESC that no byte follows within a short wait is a key of its own.
// When the input ends, every later call says so at once: no key is invented and nothing spins.
#pragma once

#include <deque>

#include "common/console.h"

namespace pithy {

class PipeKeys : public KeySource {
 public:
  static constexpr int escapeWaitMillis = 100;

  explicit PipeKeys(int fd) : fd_(fd) {}
  std::optional<std::uint8_t> nextKey() override;

 private:
  static constexpr int waitWithoutEnd = -1;
  // The next input byte, waiting at most `waitMillis`; none when the input ended or the wait ran out.
  std::optional<std::uint8_t> nextByte(int waitMillis);
  void unread(std::uint8_t byte) { unread_.push_front(byte); }

  int fd_;
  bool ended_ = false;
  std::deque<std::uint8_t> unread_;
  std::optional<std::uint8_t> scanCode_;  // the second half of an arrow key
};

}  // namespace pithy
