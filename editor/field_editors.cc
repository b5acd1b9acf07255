// SPDX-License-Identifier: MIT
// editLine and browseColour. Screen rows and columns here count from 1.
#include "editor/field_editors.h"

#include "editor/editor_run.h"

namespace pithy {
namespace {

constexpr char bell = '\a';
constexpr std::string_view eraseLastCharacter = "\b \b";
constexpr std::string_view browseHelp = "Use the right and left arrows to browse colours";

constexpr ColourNumber firstBrowsedColour = 1;
constexpr ColourNumber lastBrowsedColour = 15;
// Blanks behind a name, covering a longer name drawn there before.
constexpr std::size_t firstNamePadding = 7;
constexpr std::size_t changedNamePadding = 6;

constexpr char quoteMark = '"';

bool isPrintable(std::uint8_t key) { return key >= 32 && key <= 126; }

// Whether the text has room for the key: maxLength characters, and in a path the quote marks
// around them besides.
bool hasRoomFor(const std::string& text, std::uint8_t key, std::size_t maxLength, EntryKind kind) {
  if (kind != EntryKind::path || text.empty() || text.front() != quoteMark) return text.size() < maxLength;
  const std::size_t inside = text.size() - 1;  // after the opening mark
  return inside < maxLength || (inside == maxLength && key == quoteMark);
}

char typedCharacter(std::uint8_t key, bool upperCase) {
  if (upperCase && key >= 'a' && key <= 'z') return static_cast<char>(key - 'a' + 'A');
  return static_cast<char>(key);
}

// The browser steps inside 1-15. Black (0) is never offered: Left from 1, and from a 0 that came
// from the file, gives 15; Right from 15 gives 1, and from 0 gives 1.
ColourNumber previousColour(ColourNumber colour) {
  return colour <= firstBrowsedColour ? lastBrowsedColour : static_cast<ColourNumber>(colour - 1);
}

ColourNumber nextColour(ColourNumber colour) {
  return colour >= lastBrowsedColour ? firstBrowsedColour : static_cast<ColourNumber>(colour + 1);
}

void drawColourName(VideoScreen& screen, int row, int column, ColourNumber colour, std::size_t padding) {
  drawText(screen, row, column, colour, std::string(colourName(colour)) + std::string(padding, ' '));
}

}  // namespace

std::string editLine(Console& console, std::size_t maxLength, bool upperCase, EntryKind kind) {
  std::string text;
  for (;;) {
    const std::uint8_t key = console.readKey();
    if (key == keyBackspace && !text.empty()) {
      console.writeText(eraseLastCharacter);
      text.pop_back();
    } else if (key == keyBackspace || (key != keyEnter && !hasRoomFor(text, key, maxLength, kind))) {
      console.writeChar(bell);  // nothing to erase, or no room for another character
    } else if (isPrintable(key)) {
      const char c = typedCharacter(key, upperCase);
      console.writeChar(c);
      text.push_back(c);
    } else if (key == keyEnter) {
      return text;
    }
    // Every other key (control characters, Escape, 127-255, the 0 of an extended key) does nothing.
  }
}

std::string withoutSurroundingQuotes(std::string_view typed) {
  while (!typed.empty() && typed.front() == quoteMark) typed.remove_prefix(1);
  while (!typed.empty() && typed.back() == quoteMark) typed.remove_suffix(1);
  return std::string(typed);
}

ColourNumber browseColour(VideoScreen& screen, int row, int column, ColourNumber startColour) {
  Console& console = screen.console;
  drawText(screen, MenuScreen::messageLine, MenuScreen::messageColumn, menu_colour::lightCyan, browseHelp);
  // A number above 15 has no name and no place in the cycle; the browser starts from Black then,
  // so that it only ever returns a colour 0-15.
  ColourNumber colour = startColour <= lastBrowsedColour ? startColour : 0;
  drawColourName(screen, row, column, colour, firstNamePadding);
  for (;;) {
    const std::uint8_t key = console.readKey();
    if (key == keyEnter) break;
    if (key != keyExtended) continue;
    const std::uint8_t scanCode = console.readKey();
    if (scanCode == scanLeftArrow) {
      colour = previousColour(colour);
    } else if (scanCode == scanRightArrow) {
      colour = nextColour(colour);
    } else {
      continue;
    }
    drawColourName(screen, row, column, colour, changedNamePadding);
  }
  drawText(screen, MenuScreen::messageLine, MenuScreen::messageColumn, menu_colour::lightCyan,
           std::string(browseHelp.size(), ' '));
  return colour;
}

}  // namespace pithy
