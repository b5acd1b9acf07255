// SPDX-License-Identifier: MIT
// checkBoard: the steps of a check in their order, and checkBoardLock, the last of them.
#include "checker/board_check.h"

#include <chrono>
#include <initializer_list>

#include "common/board_lock.h"
#include "common/host_files.h"

namespace pithy {

// The probe takes the lock only if it is free and lets it go at once: a run that starts in that
// instant waits its first short nap, as it waits for any run before it.
void checkBoardLock(BoardCheck& check, LockProbe lock) {
  if (lock == LockProbe::heldByFix) {
    check.findings.ok("Board lock: PITHYCHK --fix holds it while it repairs the board.");
    return;
  }
  BoardLock probe;
  if (!probe.acquire(std::chrono::milliseconds{0})) {
    check.findings.warning(
        "Board lock: a PITHY run holds it now, so the files may change while this check reads them. Check "
        "again "
        "when the run is done.");
  } else if (!probe.held()) {
    check.findings.warning(
        "Board lock: this folder cannot be locked here (this user may not open it, or its file system keeps "
        "no "
        "locks); two runs started together are not kept apart. Run PITHY from one schedule only.");
  } else {
    check.findings.ok("Board lock: no run holds it now.");
  }
}

// A file error that a step did not expect (a file that changed between two looks at it, a read
// error of the disk) is a finding of that step, and the check goes on.
void checkBoard(BoardCheck& check, LockProbe lock) {
  for (void (*step)(BoardCheck&) : {checkConfigFile, checkPaths, checkQuoteFile, checkRun}) {
    try {
      step(check);
    } catch (const RuntimeError& error) {
      check.findings.error(std::string(error.what()) + "; PITHY ends the same way.");
    }
  }
  checkBoardLock(check, lock);
}

}  // namespace pithy
