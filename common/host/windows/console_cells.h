// SPDX-License-Identifier: MIT
// The pure conversions between the emulated PC and the Windows console: a screen cell as a
// console cell, the cursor shape as the console's cursor, and a console key event as PC key bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pithy {

// The code page 437 glyph of the byte in UTF-16 (every glyph is one UTF-16 unit).
wchar_t cp437GlyphUtf16(std::uint8_t code);

// The console cell for a screen cell: its glyph, and the attribute byte as the cell's attributes.
// The bit layouts are the same (foreground 0-3, background 4-6, bit 7 the blink bit, which the
// console shows as a bright background, as a VGA with blink off does).
CHAR_INFO consoleCell(std::uint8_t character, std::uint8_t attribute);

// The console cursor for the BIOS cursor shape: visible unless the hidden bit is set, and filling
// as much of the cell as the scan lines from start to end (a split cursor fills it all). Cells
// have 14 scan lines on the monochrome adapter, 8 on the colour one.
CONSOLE_CURSOR_INFO consoleCursor(bool monochrome, std::uint8_t start, std::uint8_t end);

// The PC key bytes of a console key event, as the keyboard BIOS gives them: the character's code
// page 437 byte (Enter 13, Backspace 8, Escape 27, Ctrl+letter 1-26), or, for a key with no
// character (arrows, function keys, Page Down) and for Alt with a letter, 0 and then the PC scan
// code, which is the event's scan code. Each repeat gives the bytes again; a key release, a shift
// key alone and a character outside code page 437 give nothing.
std::vector<std::uint8_t> pcKeyBytes(const KEY_EVENT_RECORD& event);

// Console text as UTF-16 glyphs for WriteConsoleW: CR, LF and BS as they are (the console acts on
// them as the PC screen does), BEL left out (the presenter rings it), every other byte its glyph.
std::wstring lineModeText(std::string_view bytes);

}  // namespace pithy
