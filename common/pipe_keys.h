// SPDX-License-Identifier: MIT
// Keys from standard input when it is not a terminal or console: a script or a pipe. Each byte is
// a key, except that every line end is one Enter (13), as a text file of any host ends its lines:
// CR LF (Notepad), a lone line feed or a lone CR; and ESC [ C and ESC [ D are the Right and Left
// arrows (0 then 77, 0 then 75). An ESC that no byte follows within a short wait is a key of its
// own. When the input ends, every later call says so at once: no key is invented and nothing spins.
//
// The decoding is the same on every host; each host reads the bytes (PipeKeys in host/<platform>).
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>

#include "common/console.h"

namespace pithy {

class PipeKeyDecoder : public KeySource {
 public:
  static constexpr int escapeWaitMillis = 100;

  std::optional<std::uint8_t> nextKey() final;

 protected:
  static constexpr int waitWithoutEnd = -1;
  // Reads what input there is into `bytes`, waiting at most `waitMillis` (waitWithoutEnd: as long
  // as it takes) for the first byte: the count read, 0 when the wait ran out, none when the input
  // has ended.
  virtual std::optional<std::size_t> readInput(std::span<std::uint8_t> bytes, int waitMillis) = 0;

 private:
  // The next input byte, waiting at most `waitMillis`; none when the input ended or the wait ran out.
  std::optional<std::uint8_t> nextByte(int waitMillis);
  void unread(std::uint8_t byte) { unread_.push_front(byte); }

  bool ended_ = false;
  bool afterCarriageReturn_ = false;  // the last byte taken as a key was CR
  std::deque<std::uint8_t> unread_;
  std::optional<std::uint8_t> scanCode_;  // the second half of an arrow key
};

}  // namespace pithy
