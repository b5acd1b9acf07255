// SPDX-License-Identifier: MIT
// PITHYCHK --fix: what a check found that can be repaired without a choice.
//
// The quote file is rewritten (quote_rewrite.h) when it is UTF-8 as a whole, holds UTF-8 lines
// beyond doubt, is UTF-16, starts with a byte-order mark that can go, mixes its line ends or has
// no separator line after its last quote. The old file is kept under a name that did not exist
// (PITHY.BAK, then PITHY.B01 to PITHY.B99; common/backup_file.h). quoteCount in PITHY.CFG is set
// to the new file's count, as a rescan and save in PITHYCFG set it; from a file that PITHYCHK
// cannot read as text (UTF-16 that does not decode) no count is ever taken.
//
// All or none: every file that changes (the backup, the quote file, PITHY.CFG) is made ready
// before the first of them changes, each written beside its target or opened to be written in
// place (ReplacementFile), and on the disk; a file that cannot be written fails the fix there,
// with a line that says which file and what to do, and nothing has changed. The caller holds the
// board lock: no run and no save of PITHYCFG comes between the check and the fix. The quote file
// is read again as it is copied, and PITHY.CFG just before the new count is merged into it, so
// that the fix applies to the files as they are, not as the check saw them; a quote file that
// changed in anything the fix looks at is not touched, and the caller checks again.
#pragma once

#include "checker/board_check.h"

namespace pithy {

// The backup names in the quote folder, in the order they are tried.
std::vector<std::string> backupNames(const std::string& quoteDir);

struct FixOutcome {
  enum class Kind {
    nothingToRepair,
    repaired,
    fileChanged,  // the quote file changed since the check: nothing was changed, check again
    failed,       // a file could not be written; the line says which
  };
  Kind kind = Kind::nothingToRepair;
  int errorNumber = 0;  // failed: the run-time error number, 0 when the fix itself gave up
};

// Repairs what `check` found and writes a "fixed" line for each change, or the line that says why
// nothing changed.
FixOutcome fixBoard(const BoardCheck& check, Findings& report);

}  // namespace pithy
