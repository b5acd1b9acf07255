// SPDX-License-Identifier: MIT
#include "tests/support/folder_opens.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pithy::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Waits up to `until` for `fd` to be readable; false when the time ran out.
bool readable(int fd, Clock::time_point until) {
  // The end time is fixed, so a poll interrupted by a signal is repeated with only the time still
  // left.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd ready{fd, POLLIN, 0};
    // A negative timeout would make poll wait without limit; clamped to 0, a time already past
    // still gets one look at the descriptor.
    const int n = ::poll(&ready, 1, static_cast<int>(std::max<long long>(0, left)));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

}  // namespace

FolderOpens::FolderOpens(const std::filesystem::path& folder) {
  // Non-blocking, so that a read with no event queued fails instead of hanging the test.
  watch_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch_ < 0 || ::inotify_add_watch(watch_, folder.c_str(), IN_OPEN) < 0) {
    throw std::runtime_error("cannot watch " + folder.string() + ": " + std::strerror(errno));
  }
}

FolderOpens::~FolderOpens() {
  if (watch_ >= 0) ::close(watch_);
}

// Names seen while waiting for another one stay in the set, so files can be asked for in any
// order. Even with no patience, events already queued are read batch by batch until the name turns
// up or none are left.
bool FolderOpens::opened(std::string_view name, std::chrono::milliseconds patience) {
  const auto until = Clock::now() + patience;
  for (;;) {
    if (opened_.contains(std::string(name))) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (!readEvents(static_cast<int>(std::max<long long>(0, left)))) {
      return opened_.contains(std::string(name));
    }
  }
}

bool FolderOpens::readEvents(int waitMillis) {
  if (!readable(watch_, Clock::now() + std::chrono::milliseconds(waitMillis))) return false;
  alignas(inotify_event) char buffer[4096];
  // The kernel hands over whole events only, so the loop below never meets half a record.
  const ssize_t got = ::read(watch_, buffer, sizeof buffer);
  if (got <= 0) return false;
  for (ssize_t at = 0; at < got;) {
    inotify_event event;
    std::memcpy(&event, buffer + at, sizeof event);
    // The name is padded with NULs; the folder's own events have none.
    if (event.mask & IN_OPEN)
      opened_.insert(
          std::string(buffer + at + sizeof event, ::strnlen(buffer + at + sizeof event, event.len)));
    // Records differ in length: the fixed part is followed by event.len bytes of padded name,
    // which may be 0.
    at += static_cast<ssize_t>(sizeof event + event.len);
  }
  return true;
}

// Both ends are close-on-exec, so a successful exec closes the child's write end without the new
// program's help.
ExecNotice::ExecNotice() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
  read_ = ends[0];
  write_ = ends[1];
}

ExecNotice::~ExecNotice() {
  if (read_ >= 0) ::close(read_);
  if (write_ >= 0) ::close(write_);
}

// Must come before the child exits: an exit alone also closes the pipe, which the parent would
// read as an exec that happened.
void ExecNotice::execFailed() const { (void)!::write(write_, "x", 1); }

// Until the parent drops its own write end the pipe cannot reach its end, and execHappened() would
// run out of patience.
void ExecNotice::forked() {
  ::close(write_);
  // Keeps the destructor from closing the number again, which may by then belong to another
  // descriptor.
  write_ = -1;
}

bool ExecNotice::execHappened(std::chrono::milliseconds patience) {
  // A closed write end also makes poll return, so both outcomes get past this wait.
  if (!readable(read_, Clock::now() + patience)) return false;
  char byte;
  ssize_t got;
  do {
    got = ::read(read_, &byte, 1);
  } while (got < 0 && errno == EINTR);
  return got == 0;  // the end of the pipe: the child's end closed on exec; a byte: the exec failed
}

}  // namespace pithy::testing
