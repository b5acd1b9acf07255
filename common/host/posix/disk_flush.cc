// SPDX-License-Identifier: MIT
#include "common/host/posix/disk_flush.h"

#include <unistd.h>

#include <cerrno>

namespace pithy {

int flushToDisk(int fd) {
  while (::fsync(fd) != 0) {
    // A signal that interrupts the wait is no failure: fsync runs again until it succeeds or fails
    // otherwise.
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS) return 0;
    return errno;
  }
  return 0;
}

}  // namespace pithy
