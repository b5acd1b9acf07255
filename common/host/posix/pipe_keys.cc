// SPDX-License-Identifier: MIT
#include "common/host/posix/pipe_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace pithy {

// Waits with poll, then reads once: gives the byte count, 0 when the wait runs out, and nullopt at
// end of input or on a hard read error.
std::optional<std::size_t> PipeKeys::readInput(std::span<std::uint8_t> bytes, int waitMillis) {
  for (;;) {
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, waitMillis);
    if (polled == 0) return 0;
    // A signal starts the wait over at its full length.
    if (polled < 0 && errno == EINTR) continue;
    const ssize_t n = ::read(fd_, bytes.data(), bytes.size());
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return std::nullopt;
  }
}

}  // namespace pithy
