// SPDX-License-Identifier: MIT
// One run of PITHY at a time on a board: an exclusive lock on the board's folder (the current
// directory), held for the whole run. The host drops it when the process ends, however it ends,
// so a killed run never leaves the board locked. Each host implements it in host/<platform>/.
//
// A folder lock is kept by the machine that takes it. Where the board lies on a network share,
// runs from other machines (and from the machine that serves it) do not see it, so the host locks
// PITHY.CFG as well where it can: a lock that the share itself keeps. A run that gets neither
// lock, or only a folder lock on a share, goes on unlocked as runs always did, and says so.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace pithy {

// The exit code of a run that found the board busy for longer than it waits: EX_TEMPFAIL, "try
// again later".
inline constexpr int exitBoardBusy = 75;
inline constexpr std::chrono::seconds boardLockPatience{60};

class BoardLock {
 public:
  BoardLock() = default;
  ~BoardLock();  // releases the locks held
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

  // Takes the lock on the current directory, waiting while another run holds it, for at most
  // `patience`. False when the board stayed busy all that time; nothing is held then.
  bool acquire(std::chrono::milliseconds patience);
  bool held() const { return folderHandle_ != noHandle || configHandle_ != noHandle; }
  // After acquire: true when every other run of the board meets the lock held here, so that runs
  // take turns; false when another run may go at the same time as this one.
  bool serialised() const { return serialised_; }

 private:
  static constexpr std::intptr_t noHandle = -1;
  std::intptr_t folderHandle_ = noHandle;  // the host's descriptor or handle of the folder's lock
  std::intptr_t configHandle_ = noHandle;  // the descriptor of PITHY.CFG, where the host locks it
  bool serialised_ = false;
};

// Takes the board lock for a program that says when it has to wait: first without waiting; when
// another run holds the board, `whileWaiting` is called once (to say so on the console) and the
// lock is waited for up to `patience`. False when the board stayed busy; nothing is held then.
bool acquireBoardLock(BoardLock& lock, std::chrono::milliseconds patience,
                      const std::function<void()>& whileWaiting);

}  // namespace pithy
