// SPDX-License-Identifier: MIT
// A finding about tonight's run held against the run: PITHYCHK checks a board, PITHY then runs on
// it, and what PITHY did (its exit code, its lines, its tone, the bulletins and PITHY.IDX it left)
// is compared with what the finding said it would do.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/findings.h"
#include "tests/support/checker_board.h"

namespace pithy::testing {

// What PITHY does on the board. Texts go through inBoard(), and "{*}" in them stands for any run
// of characters.
struct PithyOutcome {
  int exitCode = 0;
  std::string lastLine;  // its last console line; empty: not compared
  std::string printed;   // a console line it writes; empty: none asked for
  std::optional<bool> tone;
  // The first quote line of the ASCII bulletin it publishes; none: it changes no bulletin.
  std::optional<std::string> published;
  std::optional<std::int16_t> indexAfter;  // PITHY.IDX after the run; none: as it was
};

struct ForetoldCase {
  const char* name;
  std::function<void(CheckerBoard&)> makeBoard;
  Mark mark;
  std::string finding;  // the finding's text after the mark
  PithyOutcome pithy;
};

inline void PrintTo(const ForetoldCase& c, std::ostream* os) { *os << c.name; }

// A run that stops at start-up: its line, its tone, no file changed.
PithyOutcome stopsAtStartUp(std::string_view message);

// A run that ends with Runtime error `number` before any bulletin changes; `madeIndex`: having made
// PITHY.IDX holding 1 at start-up, as a sequential run that finds none does first.
PithyOutcome endsWith(int number, std::string lastLine, bool madeIndex = false);

// A run that publishes `quote` and leaves `indexAfter` in PITHY.IDX (none: as it was); `printed`,
// a line it writes on the way.
PithyOutcome publishes(std::string quote, std::optional<std::int16_t> indexAfter, std::string printed = {},
                       bool tone = false);

// What a run of PITHY showed: its exit code, console lines and whether it sounded its tone (none
// when it ran where a tone cannot be seen).
struct PithyRun {
  int exitCode = -1;
  std::vector<std::string> lines;
  std::optional<bool> tone;
};

// The board's files that a run writes, as they are now.
std::vector<std::string> filesARunWrites(const CheckerBoard& board);

// True when `text` is `pattern`, each "{*}" in it matching any run of characters.
bool matchesPattern(const std::string& text, const std::string& pattern);

// Checks the finding among the check's lines, then the run against the outcome; `before` is
// filesARunWrites() before the run.
void expectForetold(const CheckerBoard& board, const ForetoldCase& c, const CheckerRun& check,
                    const std::vector<std::string>& before, const PithyRun& run);

// PITHY on the test console in the board folder.
PithyRun runPithyOnTestConsole(const CheckerBoard& board);

}  // namespace pithy::testing
