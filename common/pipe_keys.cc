#include "common/pipe_keys.h"

#include <unistd.h>

#include <cerrno>

namespace pithy {

std::optional<std::uint8_t> PipeKeys::nextKey() {
  while (!ended_) {
    unsigned char byte = 0;
    const ssize_t n = ::read(fd_, &byte, 1);
    if (n == 1) return byte == '\n' ? std::uint8_t{13} : byte;
    if (n < 0 && errno == EINTR) continue;
    ended_ = true;
  }
  return std::nullopt;
}

}  // namespace pithy
