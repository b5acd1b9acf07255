// SPDX-License-Identifier: MIT
// PITHYCHK --fix: what a check found that can be repaired without a choice.
//
// The quote file is rewritten (quote_rewrite.h) when it is UTF-8, starts with a byte-order mark,
// mixes its line ends or has no separator line after its last quote; the old file stays beside it
// as PITHY.BAK. quoteCount in PITHY.CFG is then set to the new file's count, as a rescan and save
// in PITHYCFG set it. Each file is written beside its target, flushed to the disk and put in place
// whole (ReplacementFile), the backup before the quote file, the quote file before the count that
// counts it. The caller holds the board lock, so no run reads a file while it changes.
#pragma once

#include "checker/board_check.h"

namespace pithy {

// Repairs what `check` found and writes a "fixed" line for each change; false when nothing
// needed it.
bool fixBoard(const BoardCheck& check, Findings& report);

}  // namespace pithy
