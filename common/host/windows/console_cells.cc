// SPDX-License-Identifier: MIT
#include "common/host/windows/console_cells.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/cp437.h"

namespace pithy {
namespace {

// Shares the cursor's start byte with the scan line number, which takes the low five bits (0x1F),
// so the two never overlap.
constexpr std::uint8_t hiddenCursorBit = 0x20;
constexpr int monochromeCellLines = 14;
constexpr int colourCellLines = 8;
constexpr WORD cellAttributeBits = 0xFF;

// The glyphs as UTF-8 are one to three bytes, all in the Basic Multilingual Plane.
wchar_t utf16FromUtf8(std::string_view glyph) {
  // Goes through unsigned char because a plain char may be signed, and a byte from 0x80 up would
  // then widen to a negative value and spoil the shifts.
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(glyph[i]));
  };
  if (glyph.size() == 1) return static_cast<wchar_t>(byte(0));
  if (glyph.size() == 2) return static_cast<wchar_t>(((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F));
  // For example E2 96 88: 0x2000, 0x580 and 0x08 combine to 0x2588.
  return static_cast<wchar_t>(((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F));
}

const std::array<wchar_t, 256>& glyphTable() {
  // Built on the first call and only once, even when threads race to it.
  static const std::array<wchar_t, 256> table = [] {
    std::array<wchar_t, 256> glyphs{};
    // The counter is wider than a byte because a byte would wrap from 255 to 0 and the loop would
    // not end.
    for (unsigned code = 0; code < glyphs.size(); ++code) {
      glyphs[code] = utf16FromUtf8(cp437Glyph(static_cast<std::uint8_t>(code)));
    }
    return glyphs;
  }();
  return table;
}

bool isShiftKeyAlone(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN: return true;
    default: return false;
  }
}

// The keys that type a control character. Some consoles (Wine's) give Escape no character.
wchar_t controlCharacterOf(WORD virtualKey) {
  switch (virtualKey) {
    case VK_ESCAPE: return 27;
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    default: return 0;
  }
}

}  // namespace

wchar_t cp437GlyphUtf16(std::uint8_t code) { return glyphTable()[code]; }

CHAR_INFO consoleCell(std::uint8_t character, std::uint8_t attribute) {
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = cp437GlyphUtf16(character);
  cell.Attributes = static_cast<WORD>(attribute & cellAttributeBits);
  return cell;
}

CONSOLE_CURSOR_INFO consoleCursor(bool monochrome, std::uint8_t start, std::uint8_t end) {
  const int cellLines = monochrome ? monochromeCellLines : colourCellLines;
  const int first = start & 0x1F;
  const int last = end & 0x1F;
  int percent = 100;
  if (first <= last) percent = std::min(100, (std::min(last, cellLines - 1) - first + 1) * 100 / cellLines);
  CONSOLE_CURSOR_INFO cursor{};
  cursor.dwSize = static_cast<DWORD>(std::max(percent, 1));
  cursor.bVisible = (start & hiddenCursorBit) == 0 ? TRUE : FALSE;
  return cursor;
}

std::vector<std::uint8_t> pcKeyBytes(const KEY_EVENT_RECORD& event) {
  std::vector<std::uint8_t> once;
  if (!event.bKeyDown) return once;
  // The console's own character comes first; the key code decides only when there is none.
  const wchar_t character =
      event.uChar.UnicodeChar != 0 ? event.uChar.UnicodeChar : controlCharacterOf(event.wVirtualKeyCode);
  const DWORD state = event.dwControlKeyState;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const auto scanCode = static_cast<std::uint8_t>(event.wVirtualScanCode);
  // Alt without Ctrl takes the scan code branch even when the event carries a character: Alt+A,
  // scan code 30, gives 0 and 30.
  if (character != 0 && !(alt && !ctrl)) {
    // AltGr is Ctrl+Alt and types characters.
    if (character < 0x80) {
      once.push_back(static_cast<std::uint8_t>(character));
    } else if (const std::optional<std::uint8_t> code = cp437FromUnicode(static_cast<char32_t>(character))) {
      once.push_back(*code);
    }
  } else if (!isShiftKeyAlone(event.wVirtualKeyCode) && scanCode != 0) {
    once = {0, scanCode};
  }
  std::vector<std::uint8_t> bytes;
  // A repeat count of 0 still counts as one press.
  for (WORD i = 0; i < std::max<WORD>(event.wRepeatCount, 1); ++i)
    bytes.insert(bytes.end(), once.begin(), once.end());
  return bytes;
}

std::wstring lineModeText(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    // Only these three keep their control meaning; a tab, for one, becomes the glyph of byte 9 and
    // moves to no tab stop.
    if (c == '\r' || c == '\n' || c == '\b') {
      text.push_back(static_cast<wchar_t>(c));
    } else if (c != '\a') {
      text.push_back(cp437GlyphUtf16(static_cast<std::uint8_t>(c)));
    }
  }
  return text;
}

}  // namespace pithy
