// SPDX-License-Identifier: MIT
// What a terminal or console window smaller than the programs' 80x25 screen shows instead of a
// cut-off screen, until it is made large enough.
#pragma once

#include <string>
#include <vector>

namespace pithy {

inline constexpr int screenColumnsNeeded = 80;
inline constexpr int screenRowsNeeded = 25;

// One short line naming the size needed and the size found, e.g.
// "This window is 60x20; it needs 80x25. Make it larger to go on."
std::string smallScreenNotice(int columns, int rows);

bool screenIsLargeEnough(int columns, int rows);

// The notice cut into lines, each shorter than the window is wide (so that none touches the last
// column): each sentence on lines of its own, cut at spaces; a word longer than a line is cut.
std::vector<std::string> smallScreenNoticeLines(int columns, int rows);

}  // namespace pithy
