// SPDX-License-Identifier: MIT
// What a terminal or console window too small for the part of the screen that a program draws on
// shows instead of a cut-off screen, until it is made large enough.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"

namespace pithy {

// The part of the 80x25 screen that a program draws on, from its top-left cell: the smallest
// window that shows all of it. Each program states its own; the whole screen unless it says less.
struct ScreenNeed {
  int columns = Console::columns;
  int rows = Console::rows;
  // Keys (PC key bytes) that the program takes even while the notice shows: its quit keys, so
  // that a sysop can always leave.
  std::string_view keysTakenAtNotice = {};
  // The program lays its screen out for the rows the window shows (Console::rowsShown, from
  // `rows` to all 25), and is told when that changes by the key Console::windowChangedScanCode.
  bool fitsWindowHeight = false;
};

inline constexpr ScreenNeed wholeScreen{};

// One short line naming the size found and the size needed, e.g.
// "This window is 60x20; it needs 80x25. Make it larger to go on."
std::string smallScreenNotice(int columns, int rows, ScreenNeed needed = wholeScreen);

bool screenIsLargeEnough(int columns, int rows, ScreenNeed needed = wholeScreen);

// The notice cut into lines, each shorter than the window is wide (so that none touches the last
// column): each sentence on lines of its own, cut at spaces; a word longer than a line is cut.
std::vector<std::string> smallScreenNoticeLines(int columns, int rows, ScreenNeed needed = wholeScreen);

}  // namespace pithy
