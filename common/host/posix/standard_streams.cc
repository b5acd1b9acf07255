// SPDX-License-Identifier: MIT
// Standard input, output and error on a POSIX host, where open() and pipe() take the lowest free
// descriptor: a program started with 0, 1 or 2 closed would otherwise give that number to the
// first file it opens (the board lock, PITHY.CFG, a bulletin), and its console text would be
// written into that file. Each missing one is opened on /dev/null, in the order 0, 1, 2, so that
// the lowest free descriptor is always the one being filled. Where /dev/null cannot be opened (a
// bare chroot), a pipe with no other end stands in: reads from it end at once, writes fail.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "common/host_console.h"

namespace pithy {
namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// A pipe end on `fd` whose other end is closed: the read end for standard input, else the
// write end.
void openLonePipeEnd(int fd) {
  int ends[2];
  if (::pipe(ends) != 0) return;
  const int kept = fd == STDIN_FILENO ? ends[0] : ends[1];
  const int other = fd == STDIN_FILENO ? ends[1] : ends[0];
  if (kept != fd) ::dup2(kept, fd);
  for (const int end : {kept, other}) {
    if (end != fd) ::close(end);
  }
}

void openOnNullDevice(int fd) {
  const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (opened < 0) {
    openLonePipeEnd(fd);
    return;
  }
  if (opened != fd) {
    ::dup2(opened, fd);
    ::close(opened);
  }
}

}  // namespace

void openMissingStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (!isOpen(fd)) openOnNullDevice(fd);
  }
}

}  // namespace pithy
