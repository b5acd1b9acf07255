// SPDX-License-Identifier: MIT
// acquireBoardLock: the board lock of board_lock.h, with a word to the console while it waits.
#include "common/board_lock.h"

namespace pithy {

bool acquireBoardLock(BoardLock& lock, std::chrono::milliseconds patience,
                      const std::function<void()>& whileWaiting) {
  if (lock.acquire(std::chrono::milliseconds{0})) return true;
  if (patience <= std::chrono::milliseconds{0}) return false;
  if (whileWaiting) whileWaiting();
  return lock.acquire(patience);
}

}  // namespace pithy
