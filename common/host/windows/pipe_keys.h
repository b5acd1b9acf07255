// SPDX-License-Identifier: MIT
// Keys from standard input when it is not a console (common/pipe_keys.h): a pipe or a file, read
// with ReadFile. A pipe is waited on with PeekNamedPipe, a few milliseconds at a time, so that a
// lone Escape still comes after the short wait; a file is there at once or has ended.
#pragma once

#include "common/pipe_keys.h"

namespace pithy {

class PipeKeys : public PipeKeyDecoder {
 public:
  explicit PipeKeys(void* handle) : handle_(handle) {}

 private:
  std::optional<std::size_t> readInput(std::span<std::uint8_t> bytes, int waitMillis) override;
  void* handle_;  // HANDLE
};

}  // namespace pithy
