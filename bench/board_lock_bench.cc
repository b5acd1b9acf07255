// SPDX-License-Identifier: MIT
// The cost of the board lock, in the folder the benchmark runs in (run it on the file system of the
// board): BoardLock taken and let go on a board with PITHY.CFG (the folder's flock and the lock of
// one byte of PITHY.CFG), against the folder's flock alone, which is what the lock cost before it
// locked PITHY.CFG as well.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "common/board_lock.h"

namespace {

bool writeConfig() {
  const int fd = ::open("PITHY.CFG", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const std::string record(219, '\0');
  const bool written =
      fd >= 0 && ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
  return fd >= 0 && ::close(fd) == 0 && written;
}

void boardLock(benchmark::State& state) {
  if (!writeConfig()) {
    state.SkipWithError("cannot write PITHY.CFG in the current folder");
    return;
  }
  for (auto _ : state) {
    pithy::BoardLock lock;
    if (!lock.acquire(std::chrono::milliseconds(0)) || !lock.serialised()) {
      state.SkipWithError("the board lock was not taken");
      return;
    }
  }
}

// The old way: the folder opened, flocked and closed.
void folderFlockAlone(benchmark::State& state) {
  for (auto _ : state) {
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      state.SkipWithError("cannot lock the current folder");
      return;
    }
    ::close(fd);
  }
}

BENCHMARK(boardLock)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(folderFlockAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
