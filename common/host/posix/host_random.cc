// SPDX-License-Identifier: MIT
// The seed material on POSIX hosts: CLOCK_REALTIME to the nanosecond and the kernel's random
// source, through getrandom, else /dev/urandom.
#include "common/host_random.h"

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

namespace pithy {
namespace {

constexpr std::uint64_t nanosecondsPerSecond = 1'000'000'000ull;

std::uint64_t nanosecondsOf(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * nanosecondsPerSecond +
         static_cast<std::uint64_t>(now.tv_nsec);
}

// getrandom does not wait for a pool that is not yet ready (a run soon after boot): it then
// fails, and /dev/urandom, which never waits, is read instead.
bool fillFromGetrandom(std::span<char> bytes) {
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, GRND_NONBLOCK);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

bool fillFromUrandom(std::span<char> bytes) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return got == bytes.size();
}

}  // namespace

SeedMaterial hostSeedMaterial() {
  SeedMaterial seed;
  seed.clockNanoseconds = nanosecondsOf(CLOCK_REALTIME);
  char bytes[sizeof seed.hostRandom];
  if (fillFromGetrandom(bytes) || fillFromUrandom(bytes)) {
    std::memcpy(seed.hostRandom.data(), bytes, sizeof bytes);
  } else {
    seed.hostRandom = {static_cast<std::uint64_t>(::getpid()), nanosecondsOf(CLOCK_MONOTONIC)};
  }
  return seed;
}

}  // namespace pithy
