// SPDX-License-Identifier: MIT
#include "viewer/page_view.h"

#include <algorithm>

#include "common/screen.h"
#include "common/utf8_to_cp437.h"

namespace pithy {
namespace {

// Shows rendered pages on a console and moves through them by key. A loop draws the whole view
// from a small state, the file index and the top row, then waits for one key, which changes that
// state or ends the loop; key handling draws nothing itself. Scrolling keeps the top row within
// the page. The status line is worked out from the same state at each draw.
constexpr std::uint8_t keyTab = 9;
constexpr std::uint8_t keyEscape = 27;
constexpr std::uint8_t keySpace = ' ';
constexpr std::uint8_t scanHome = 71;
constexpr std::uint8_t scanUp = 72;
constexpr std::uint8_t scanPageUp = 73;
constexpr std::uint8_t scanEnd = 79;
constexpr std::uint8_t scanDown = 80;
constexpr std::uint8_t scanPageDown = 81;
constexpr std::uint8_t statusAttribute = 0x70;  // black on light gray

const CallerPage& pageOf(std::span<const ViewedFile> files, const PageViewState& state) {
  return files[state.file].display.page;
}

// Asked again at each use, so a resized window counts at once. The lower bound of 1 keeps a step
// of one screen from being zero.
int rowsShownOf(const Console& console) { return std::clamp(console.rowsShown(), 1, Console::rows); }

// A page of 60 rows with 25 shown gives 35, which puts rows 36 to 60 in view. A shorter page gives
// 0, never a negative row, so the clamp in scrollTo has a valid range.
int lastTopRow(const CallerPage& page, int rowsShown) { return std::max(0, page.rowsInUse() - rowsShown); }

class PageView {
 public:
  PageView(Console& console, std::span<const ViewedFile> files) : console_(console), files_(files) {}

  void run() {
    setCursorVisible(console_, false);
    do {
      drawPageView(console_, files_, state_);
    } while (answerKey());
    setCursorVisible(console_, true);
  }

 private:
  int rowsShown() const { return rowsShownOf(console_); }

  // Callers pass the row they would like, even outside the page: 30 + 25 = 55 on a page of 60 rows
  // with 25 shown ends at 35, and Up at row 0 stays at 0.
  void scrollTo(int topRow) {
    state_.topRow = std::clamp(topRow, 0, lastTopRow(pageOf(files_, state_), rowsShown()));
  }

  // The top row starts over because the old one could lie beyond the end of a shorter page.
  void showFile(std::size_t file) {
    state_.file = file;
    state_.topRow = 0;
  }

  void answerExtendedKey(std::uint8_t scanCode) {
    switch (scanCode) {
      case scanUp: scrollTo(state_.topRow - 1); break;
      case scanDown: scrollTo(state_.topRow + 1); break;
      case scanPageUp: scrollTo(state_.topRow - rowsShown()); break;
      case scanPageDown: scrollTo(state_.topRow + rowsShown()); break;
      case scanHome: scrollTo(0); break;
      case scanEnd: scrollTo(lastTopRow(pageOf(files_, state_), rowsShown())); break;
      // The same row is clamped again because a taller window lowers the limit: for 60 rows, going
      // from 10 shown to 25 moves it from 50 to 35.
      case Console::windowChangedScanCode: scrollTo(state_.topRow); break;  // drawn anew for its rows
      default: break;
    }
  }

  // Takes one key and changes the state for it; false for a key that quits.
  bool answerKey() {
    const std::uint8_t key = console_.readKey();
    // A zero announces a scan code in the next byte. Both must be taken here: PgDn's scan code 81
    // is also the letter Q, and read as a plain key it would quit.
    if (key == 0) {
      answerExtendedKey(console_.readKey());
    } else if (key == 'q' || key == 'Q' || key == keyEscape) {
      return false;
    } else if (key == keyTab) {
      // The remainder wraps the last file to the first, and needs at least one file.
      showFile((state_.file + 1) % files_.size());
    } else if (key >= '1' && key <= '9' && static_cast<std::size_t>(key - '1') < files_.size()) {
      showFile(static_cast<std::size_t>(key - '1'));
    } else if (key == keySpace) {
      scrollTo(state_.topRow + rowsShown());
    }
    return true;
  }

  Console& console_;
  std::span<const ViewedFile> files_;
  PageViewState state_;
};

std::string terminalName(const CallerTerminalSetup& setup) {
  return setup.kind == CallerTerminalKind::avatar ? "AVT/0+" : "ANSI-BBS";
}

}  // namespace

std::string statusLineText(std::span<const ViewedFile> files, const PageViewState& state, int rowsShown) {
  const ViewedFile& file = files[state.file];
  const int rows = file.display.page.rowsInUse();
  // Rows are counted from 1 here, and an empty page reads 0-0 of 0.
  const int first = std::min(state.topRow + 1, rows);
  const int last = std::min(state.topRow + rowsShown, rows);
  // Built by appending: GCC 12 takes the sums of strings here for overlapping copies.
  std::string text = " ";
  text.append(utf8ToCp437(file.ownName)).append("  rows ").append(std::to_string(first));
  text.append("-").append(std::to_string(last)).append(" of ").append(std::to_string(rows));
  text.append("  ").append(terminalName(file.setup));
  const std::vector<int>& pauses = file.display.pauseRows;
  if (!pauses.empty()) {
    // The first listed pause in view is named, else the page's first: with pauses at 22 and 45,
    // top row 30 and 25 rows shown, the text says row 46.
    const auto shown = std::find_if(pauses.begin(), pauses.end(), [&](int row) {
      return row >= state.topRow && row < state.topRow + rowsShown;
    });
    text.append("  pause at row ")
        .append(std::to_string((shown != pauses.end() ? *shown : pauses.front()) + 1));
  }
  if (!file.note.empty()) text.append("  ").append(utf8ToCp437(file.note));
  if (files.size() > 1) {
    text.append("  file ").append(std::to_string(state.file + 1)).append(" of ");
    text.append(std::to_string(files.size())).append(", Tab");
  }
  text += "  Q quits";
  // Code page 437 has one byte to a character, so cutting bytes never splits one; the end of the
  // line is lost first.
  if (text.size() > static_cast<std::size_t>(Console::columns)) text.resize(Console::columns);
  return text;
}

void drawPageView(Console& console, std::span<const ViewedFile> files, const PageViewState& state) {
  const CallerPage& page = pageOf(files, state);
  Console::ScreenBuffer cells{};
  std::size_t offset = 0;
  for (int row = 0; row < Console::rows; ++row) {
    for (int column = 0; column < Console::columns; ++column) {
      const PageCell cell = page.cell(state.topRow + row, column);
      cells[offset++] = cell.character;
      cells[offset++] = cell.attribute;
    }
  }
  // Monochrome and colour text screens have their memory at different segments.
  const std::uint16_t segment = isMonochrome(console) ? Console::monochromeSegment : Console::colourSegment;
  console.writeScreenMemory(segment, 0, cells);
  console.setStatusLine(statusLineText(files, state, rowsShownOf(console)), statusAttribute);
}

void viewFiles(Console& console, std::span<const ViewedFile> files) { PageView(console, files).run(); }

}  // namespace pithy
