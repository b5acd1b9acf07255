// SPDX-License-Identifier: MIT
// Screen and file helpers shared by the programs: direct coloured writes into screen memory, the
// monochrome test, the cursor shape, and the probe whether a file can be opened.
//
// writeVideoText counts rows from 1 and columns from 0 (column 1 is the second cell of a row).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/console.h"

namespace pithy {

// The console together with the screen buffer that a program writes into directly: 0xB000 on a
// monochrome display, 0xB800 on a colour one. Each program sets videoSegment once at start-up.
struct VideoScreen {
  Console& console;
  std::uint16_t videoSegment = Console::colourSegment;
};

void writeVideoText(VideoScreen& screen, std::uint8_t row, std::uint8_t column, std::uint8_t foreground,
                    std::uint8_t background, std::string_view text);
bool isMonochrome(const Console& console);
void setCursorVisible(Console& console, bool visible);
bool fileExists(std::string_view name);

}  // namespace pithy
