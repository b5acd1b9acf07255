// SPDX-License-Identifier: MIT
// The board lock on a POSIX host: flock on the board's folder itself, opened read-only, so that no
// file appears in the folder. A flock belongs to the open folder description, which the kernel
// closes when the process ends however it ends, so a killed run leaves the board unlocked; the
// descriptor is closed on exec, so a program started from a run does not hold the lock.
#include "common/board_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace pithy {
namespace {

// A run waits in short naps while the board is busy: a run of a small board takes a few
// milliseconds, so the next one gets its turn soon after; the naps grow to 20 ms on a board
// whose run is long, which keeps a minute of waiting at a few thousand tries.
constexpr std::chrono::milliseconds firstNap{1};
constexpr std::chrono::milliseconds longestNap{20};

void nap(std::chrono::milliseconds length) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(length).count();
  timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

}  // namespace

BoardLock::~BoardLock() {
  if (held()) ::close(static_cast<int>(handle_));  // closing the folder drops its lock
}

// A folder that this user may not open for reading, or a file system that keeps no locks (some
// network file systems), cannot be locked at all: the run goes on unlocked there, as it always
// did, rather than refusing a board that it could serve.
bool BoardLock::acquire(std::chrono::milliseconds patience) {
  if (held()) return true;
  int fd;
  do {
    fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::chrono::milliseconds nextNap = firstNap;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      handle_ = fd;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      ::close(fd);
      return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      ::close(fd);
      return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    nap(std::max(std::chrono::milliseconds{1}, std::min(nextNap, left)));
    nextNap = std::min(nextNap * 2, longestNap);
  }
}

}  // namespace pithy
