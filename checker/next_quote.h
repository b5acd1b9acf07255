// SPDX-License-Identifier: MIT
// PITHYCHK --next N: sets the quote that the next sequential run shows, by writing N into
// PITHY.IDX as PITHY itself writes it (2 bytes, low byte first, replaced whole), after checking N
// against the quote file as PITHY's search reads it. The caller holds the board lock.
#pragma once

#include <optional>
#include <string_view>

#include "checker/findings.h"
#include "common/console.h"

namespace pithy {

// The number of an argument "--next N", or none when it is not a quote number PITHY.IDX can
// hold (1 to 32767).
std::optional<std::int16_t> nextQuoteNumber(std::string_view argument);

// Checks `number` against the board in the current folder and sets it; the line that says what
// was done, or why nothing was, goes to `report`. Returns none when PITHY.IDX now holds it, else
// the exit status to end with: 64 for a number or a mode it does not fit, 2 for a board whose
// PITHY.CFG or PITHY.BBS PITHY cannot read. A failure to write is a RuntimeError.
std::optional<int> setNextQuote(Findings& report, std::int16_t number);

}  // namespace pithy
