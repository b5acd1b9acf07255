// SPDX-License-Identifier: MIT
// A save of PITHY.CFG that waits its turn, for PITHYCFG and CFGUPDAT: while another program holds
// the file open and lets nobody write it (a node reading it, a virus scanner), the save is tried
// again each second for a few seconds on the console's clock, as PITHY waits for a bulletin held
// so. What still fails is handed back, with the reason in the sysop's words, for the program to
// ask whether to try again.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/console.h"
#include "common/host_files.h"

namespace pithy {

inline constexpr unsigned saveRetryMillis = 1000;
inline constexpr unsigned savePatienceMillis = 3000;

// Runs `save` until it returns; a RuntimeError of a file in use is tried again, after each
// saveRetryMillis, until savePatienceMillis have passed. The error that remains, or none when the
// save went through.
std::optional<RuntimeError> saveWhenFree(Console& console, const std::function<void()>& save);

// Why a save failed, to follow "PITHY.CFG was not saved: ": "another program has it open",
// "access is denied" (a read-only file, a folder this user may not write), "the disk is full", ...
std::string saveFailureReason(const RuntimeError& error);

}  // namespace pithy
