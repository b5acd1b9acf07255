// SPDX-License-Identifier: MIT
// The files' pages on the console, 25 rows at a time in the 80x25 screen, exactly as a caller's
// screen shows them (no status line; the keys are in --help and the manual):
//   Up, Down           one row
//   PgUp, PgDn, Space  one screen (25 rows)
//   Home, End          the first rows, the last rows
//   Tab                the next file (after the last, the first); 1-9 that file
//   Q, Escape          quit, leaving the last view on the screen
// A page scrolls until its last row in use stands on the screen's last row; a page that fits the
// screen does not scroll. Each file opens at its first row. Rows below the page are blank.
#pragma once

#include <cstddef>
#include <span>

#include "common/console.h"
#include "viewer/viewed_file.h"

namespace pithy {

struct PageViewState {
  std::size_t file = 0;  // index into the files
  int topRow = 0;        // the page row on the screen's first row, from 0
};

// The screen for a state: 25 rows of the file's page from topRow.
void drawPageView(Console& console, std::span<const ViewedFile> files, const PageViewState& state);

// Shows the files and answers the keys until Q or Escape. At least one file.
void viewFiles(Console& console, std::span<const ViewedFile> files);

}  // namespace pithy
