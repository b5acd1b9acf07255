// SPDX-License-Identifier: MIT
// Keys from standard input when it is not a terminal (common/pipe_keys.h), read with poll and read.
#pragma once

#include "common/pipe_keys.h"

namespace pithy {

class PipeKeys : public PipeKeyDecoder {
 public:
  explicit PipeKeys(int fd) : fd_(fd) {}

 private:
  std::optional<std::size_t> readInput(std::span<std::uint8_t> bytes, int waitMillis) override;
  int fd_;
};

}  // namespace pithy
