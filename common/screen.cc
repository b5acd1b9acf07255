// SPDX-License-Identifier: MIT
#include "common/screen.h"

#include <vector>

#include "common/host_files.h"

namespace pithy {

// Writes coloured text straight into screen memory and picks the cursor shape by video mode. The
// text becomes pairs of character and attribute bytes, handed over in one write; neither column
// nor length is checked here, so a long text runs on into the cells of the next row.
void writeVideoText(VideoScreen& screen, std::uint8_t row, std::uint8_t column, std::uint8_t foreground,
                    std::uint8_t background, std::string_view text) {
  if (text.empty()) return;
  // Foreground 15 on background 1 gives 15 + 16 * 1 = 31.
  const auto attribute = static_cast<std::uint8_t>(foreground + 16 * background);
  std::vector<std::uint8_t> cells;
  cells.reserve(text.size() * 2);
  for (char c : text) {
    cells.push_back(static_cast<std::uint8_t>(c));
    cells.push_back(attribute);
  }
  // A row of 0 lies before the screen: nothing is written there.
  if (row < 1) return;
  // Row 2, column 1 is cell 80 + 1 = 81, at byte offset 162.
  const std::size_t firstCell = static_cast<std::size_t>(row - 1) * Console::columns + column;
  screen.console.writeScreenMemory(screen.videoSegment, firstCell * 2, cells);
}

bool isMonochrome(const Console& console) { return console.videoMode() == Console::monochromeMode; }

void setCursorVisible(Console& console, bool visible) {
  if (!visible) {
    console.setCursorShape(0x20, 0x00);
  } else if (console.videoMode() == Console::monochromeMode) {
    console.setCursorShape(0x0C, 0x0D);
  } else {
    console.setCursorShape(0x06, 0x07);
  }
}

bool fileExists(std::string_view name) { return canOpenForReading(name); }

}  // namespace pithy
