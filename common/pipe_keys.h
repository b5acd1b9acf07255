// Keys from standard input when it is not a terminal: a script or a pipe. Each byte is a key.
#pragma once

#include "common/console.h"

namespace pithy {

class PipeKeys : public KeySource {
 public:
  explicit PipeKeys(int fd) : fd_(fd) {}
  std::optional<std::uint8_t> nextKey() override;

 private:
  int fd_;
  bool ended_ = false;
};

}  // namespace pithy
