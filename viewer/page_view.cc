// SPDX-License-Identifier: MIT
#include "viewer/page_view.h"

#include <algorithm>

#include "common/screen.h"

namespace pithy {
namespace {

// Runs the viewer as a loop of drawing and reading: viewFiles owns one PageViewState, drawPageView
// turns it into a full screen of cells, and answerKey changes it for the next pass or ends the
// loop. Key scrolling goes through scrollTo, which keeps topRow in range, and a change of file
// goes through showFile, which starts at row 0.
constexpr std::uint8_t keyTab = 9;
constexpr std::uint8_t keyEscape = 27;
constexpr std::uint8_t keySpace = ' ';
constexpr std::uint8_t scanHome = 71;
constexpr std::uint8_t scanUp = 72;
constexpr std::uint8_t scanPageUp = 73;
constexpr std::uint8_t scanEnd = 79;
constexpr std::uint8_t scanDown = 80;
constexpr std::uint8_t scanPageDown = 81;

const CallerPage& pageOf(std::span<const ViewedFile> files, const PageViewState& state) {
  return files[state.file].display.page;
}

// A page with 60 rows in use gives 35, so its rows 35 to 59 fill the screen; one with 10 gives 0,
// not -15.
int lastTopRow(const CallerPage& page) { return std::max(0, page.rowsInUse() - Console::rows); }

void scrollTo(std::span<const ViewedFile> files, PageViewState& state, int topRow) {
  state.topRow = std::clamp(topRow, 0, lastTopRow(pageOf(files, state)));
}

void showFile(PageViewState& state, std::size_t file) {
  state.file = file;
  state.topRow = 0;
}

void answerExtendedKey(std::uint8_t scanCode, std::span<const ViewedFile> files, PageViewState& state) {
  switch (scanCode) {
    case scanUp: scrollTo(files, state, state.topRow - 1); break;
    case scanDown: scrollTo(files, state, state.topRow + 1); break;
    case scanPageUp: scrollTo(files, state, state.topRow - Console::rows); break;
    case scanPageDown: scrollTo(files, state, state.topRow + Console::rows); break;
    case scanHome: scrollTo(files, state, 0); break;
    case scanEnd: scrollTo(files, state, lastTopRow(pageOf(files, state))); break;
    default: break;
  }
}

// Takes one key and changes the state for it; false for a key that quits.
bool answerKey(Console& console, std::span<const ViewedFile> files, PageViewState& state) {
  const std::uint8_t key = console.readKey();
  if (key == 0) {
    // The scan code must be taken here, in the same call: read later as a plain key, the 81 of
    // PgDn would be the letter Q and quit.
    answerExtendedKey(console.readKey(), files, state);
  } else if (key == 'q' || key == 'Q' || key == keyEscape) {
    return false;
  } else if (key == keyTab) {
    // From the last of three files, (2 + 1) % 3 gives 0. The remainder needs a list that is not
    // empty.
    showFile(state, (state.file + 1) % files.size());
  } else if (key >= '1' && key <= '9' && static_cast<std::size_t>(key - '1') < files.size()) {
    showFile(state, static_cast<std::size_t>(key - '1'));
  } else if (key == keySpace) {
    scrollTo(files, state, state.topRow + Console::rows);
  }
  return true;
}

}  // namespace

void drawPageView(Console& console, std::span<const ViewedFile> files, const PageViewState& state) {
  const CallerPage& page = pageOf(files, state);
  Console::ScreenBuffer cells{};
  std::size_t offset = 0;
  for (int row = 0; row < Console::rows; ++row) {
    for (int column = 0; column < Console::columns; ++column) {
      const PageCell cell = page.cell(state.topRow + row, column);
      // Text-mode screen memory keeps two bytes a cell, the character before its attribute.
      cells[offset++] = cell.character;
      cells[offset++] = cell.attribute;
    }
  }
  const std::uint16_t segment = isMonochrome(console) ? Console::monochromeSegment : Console::colourSegment;
  console.writeScreenMemory(segment, 0, cells);
}

void viewFiles(Console& console, std::span<const ViewedFile> files) {
  setCursorVisible(console, false);
  PageViewState state;
  // Drawing first shows the page before any key, and a quitting key ends the loop without another
  // draw.
  do {
    drawPageView(console, files, state);
  } while (answerKey(console, files, state));
  setCursorVisible(console, true);
}

}  // namespace pithy
