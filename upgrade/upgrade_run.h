// SPDX-License-Identifier: MIT
// CFGUPDAT's one run: asks for confirmation, reads PITHY.CFG in the release 4.60 layout and puts
// the same settings back in the release 4.65 layout, with fancyScreens set.
//
// A line-mode dialogue: everything is console text written on from wherever the cursor stood at
// start, in the colours found there; the screen is never cleared and the cursor never moved.
#pragma once

#include <chrono>
#include <cstdint>

#include "common/config_record.h"
#include "common/console.h"

namespace pithy {

// The whole run. A run-time error (a file too short, read-only, or not writable) leaves the old
// PITHY.CFG exactly as it was.
void runUpgrade(Console& console);
// The same, waiting at most `lockPatience` for a run that holds the board (common/board_lock.h).
void runUpgradeWaitingAtMost(Console& console, std::chrono::milliseconds lockPatience);

// Waits for y or n in either case; true for y. Nothing is echoed.
bool readAnswerKey(Console& console);

// Only the letters a to z change.
std::uint8_t upperCaseKey(std::uint8_t key);

// The new record: every field of the old one, texts cut to their capacity, fancyScreens true.
ConfigRecord convertRecord(const LegacyConfigRecord& oldRecord);

}  // namespace pithy
