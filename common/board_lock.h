// SPDX-License-Identifier: MIT
// One run of PITHY at a time on a board: an exclusive lock on the board's folder (the current
// directory), held for the whole run. The host drops it when the process ends, however it ends,
// so a killed run never leaves the board locked. Each host implements it in host/<platform>/.
#pragma once

#include <chrono>
#include <cstdint>

namespace pithy {

// The exit code of a run that found the board busy for longer than it waits: EX_TEMPFAIL, "try
// again later".
inline constexpr int exitBoardBusy = 75;
inline constexpr std::chrono::seconds boardLockPatience{60};

class BoardLock {
 public:
  BoardLock() = default;
  ~BoardLock();  // releases the lock when held
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

  // Takes the lock on the current directory, waiting while another run holds it, for at most
  // `patience`. False when the board stayed busy all that time; nothing has changed then.
  bool acquire(std::chrono::milliseconds patience);
  bool held() const { return handle_ != noHandle; }

 private:
  static constexpr std::intptr_t noHandle = -1;
  std::intptr_t handle_ = noHandle;  // the host's descriptor or handle of the locked folder
};

}  // namespace pithy
