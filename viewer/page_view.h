// SPDX-License-Identifier: MIT
// The files' pages on the console, exactly as a caller's screen shows them, as many rows at a
// time as the window shows (all 25 of the 80x25 screen, or fewer in a smaller window, down to
// 10); the keys are in --help and the manual:
//   Up, Down           one row
//   PgUp, PgDn, Space  one screen (the rows shown)
//   Home, End          the first rows, the last rows
//   Tab                the next file (after the last, the first); 1-9 that file
//   Q, Escape          quit, leaving the last view on the screen
// A page scrolls until its last row in use stands on the last row shown; a page that fits does
// not scroll. Each file opens at its first row. Rows below the page are blank. A window with a
// row to spare below the screen shows a status line there: the file's name, the rows shown, the
// terminal it is read for and the board's pauses on it.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "common/console.h"
#include "viewer/viewed_file.h"

namespace pithy {

struct PageViewState {
  std::size_t file = 0;  // index into the files
  int topRow = 0;        // the page row on the screen's first row, from 0
};

// The screen for a state: 25 rows of the file's page from topRow, and the status line.
void drawPageView(Console& console, std::span<const ViewedFile> files, const PageViewState& state);

// The status line for a state, in code page 437, when `rowsShown` rows of the page show.
std::string statusLineText(std::span<const ViewedFile> files, const PageViewState& state, int rowsShown);

// Shows the files and answers the keys until Q or Escape. At least one file.
void viewFiles(Console& console, std::span<const ViewedFile> files);

}  // namespace pithy
