// SPDX-License-Identifier: MIT
// checkBoard: the steps of a check in their order, and checkBoardLock, the last of them.
#include "checker/board_check.h"

#include <chrono>
#include <initializer_list>

#include "common/board_lock.h"
#include "common/dos_path.h"
#include "common/file_facts.h"
#include "common/host_files.h"

namespace pithy {

// The probe takes the lock only if it is free and lets it go at once: a run that starts in that
// instant waits its first short nap, as it waits for any run before it.
void checkBoardLock(BoardCheck& check, LockProbe lock) {
  if (lock == LockProbe::heldByFix) {
    check.findings.ok("Board lock: PITHYCHK --fix holds it while it repairs the board.");
    return;
  }
  if (lock == LockProbe::heldByNext) {
    check.findings.ok("Board lock: PITHYCHK --next holds it while it sets PITHY.IDX.");
    return;
  }
  BoardLock probe;
  if (!probe.acquire(std::chrono::milliseconds{0})) {
    check.findings.warning(
        "Board lock: a PITHY run holds it now, so the files may change while this check reads them. "
        "Check again when the run is done.");
  } else if (!probe.serialised()) {
    check.findings.warning(
        "Board lock: no run holds it now, but it cannot be held here so that every run meets it (a "
        "network share that keeps no lock on PITHY.CFG, or a folder this user may not open); runs "
        "started together are not kept apart, and each says so in its log. Start PITHY from one "
        "schedule on one machine.");
  } else {
    check.findings.ok("Board lock: no run holds it now.");
  }
}

void checkBoard(BoardCheck& check, LockProbe lock) {
  check.boardFolder = folderOf(hostFullPath(hostPath(configFileName)));
  check.boardUser = boardUserOf(check.boardFolder);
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
