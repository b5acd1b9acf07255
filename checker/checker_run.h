// SPDX-License-Identifier: MIT
// PITHYCHK's run: the board in the current folder checked, and with --fix repaired and checked
// again. Its exit status is a monitoring check's (findings.h); a bad argument ends it with 64.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "checker/findings.h"
#include "common/board_lock.h"
#include "common/console.h"

namespace pithy {

// The line of a --fix that found the board busy for longer than it waits; nothing was changed.
inline constexpr std::string_view checkerBusyMessage =
    "PITHYCHK: a PITHY run kept the board busy; nothing was changed. Try again later.";
// The line of a --fix that finds the board busy and waits for it.
inline constexpr std::string_view fixWaitingMessage =
    "PITHYCHK --fix: waiting for the run that holds the board...";
// The line of a --fix whose quote file changed every time it was about to rewrite it.
inline constexpr std::string_view quoteFileChangingMessage =
    "PITHYCHK --fix: PITHY.BBS changed each time while --fix read it; nothing was changed. Run PITHYCHK "
    "--fix "
    "again once it is saved.";

// `arguments` are argv[1] on; --help and --version are answered before the console starts.
// `layout`: wrappedForScreen when the findings are read on a terminal's 80 columns.
void runPithyChk(Console& console, const std::vector<std::string>& arguments,
                 std::chrono::milliseconds lockPatience = boardLockPatience,
                 FindingLayout layout = FindingLayout::oneLinePerFinding);

}  // namespace pithy
