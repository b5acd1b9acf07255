// SPDX-License-Identifier: MIT
// The editor's two input routines: a one-line text entry and the colour browser.
//
// editLine echoes through the console at its cursor. browseColour draws straight into screen
// memory at a screen row and column counted from 1, and shows its help on the message line.
#pragma once

#include <cstddef>
#include <string>

#include "common/config_record.h"
#include "common/console.h"
#include "common/screen.h"

namespace pithy {

inline constexpr std::uint8_t keyEnter = 13;
inline constexpr std::uint8_t keyBackspace = 8;
inline constexpr std::uint8_t keyExtended = 0;  // an extended key: its scan code follows
inline constexpr std::uint8_t scanLeftArrow = 75;
inline constexpr std::uint8_t scanRightArrow = 77;

// What a text entry holds: any text, or a path, which no quote mark belongs in.
enum class EntryKind { text, path };

// Reads typed characters until Enter and returns them (possibly empty). At most maxLength are
// taken; refused keys ring the bell. upperCase turns a-z into capitals as they are typed. In a
// path the quote marks around it, as a path is pasted from Windows' "Copy as path", do not count
// towards maxLength: an opening one and, after a full path, the closing one are taken besides.
std::string editLine(Console& console, std::size_t maxLength, bool upperCase,
                     EntryKind kind = EntryKind::text);

// A typed path without the quote marks at its start and at its end; a DOS path holds none.
std::string withoutSurroundingQuotes(std::string_view typed);

// Steps through colours 1-15 with the Left and Right arrows, showing each name in its colour at
// the given screen cell, and returns the colour shown when Enter is pressed.
ColourNumber browseColour(VideoScreen& screen, int row, int column, ColourNumber startColour);

}  // namespace pithy
