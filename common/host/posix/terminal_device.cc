// SPDX-License-Identifier: MIT
#include "common/host/posix/terminal_device.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace pithy {

// Sends output through short writes and signals, and reads the time in milliseconds.
void FdSink::write(std::string_view bytes) {
  while (!bytes.empty() && !broken_) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A full non-blocking descriptor is waited for without a time limit, rather than retried in
      // a busy loop.
      pollfd ready{fd_, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else {
      broken_ = true;
    }
  }
}

std::uint64_t CoarseMonotonicClock::nowMillis() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  // 2 s and 345678901 ns give 2345: the fraction is cut, not rounded.
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace pithy
