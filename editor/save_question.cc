// SPDX-License-Identifier: MIT
#include "editor/save_question.h"

#include <string>
#include <string_view>

#include "common/patient_save.h"

namespace pithy {
namespace {

// Alternates between saving and asking until a save succeeds or the user gives up. A failure
// arrives as a value, is shown on three rows, and is thrown only once the answer is no.
constexpr int errorLine = MenuScreen::messageLine - 1;  // row 22, blank on the menu
// Columns count from 1, so this stops one cell short of the right edge: column 1 of 80 would give
// 79.
constexpr std::size_t lineWidth = Console::columns - MenuScreen::messageColumn;
constexpr std::string_view notSavedText = "PITHY.CFG was not saved: ";
constexpr std::string_view againText = "Try again (y) or leave without saving (n)? ";

// Cuts long text, but does not pad short text: the rest of the row keeps its old cells.
void drawRow(EditorRun& run, int row, std::uint8_t foreground, std::string_view text) {
  drawText(run.screen, row, MenuScreen::messageColumn, foreground, text.substr(0, lineWidth));
}

// The question on rows 22 to 24; true for y. Keys that end here leave as n does.
bool askToTryAgain(EditorRun& run, const RuntimeError& error) {
  const std::string why = std::string(notSavedText) + saveFailureReason(error) + ".";
  drawRow(run, errorLine, menu_colour::white, error.what());
  drawRow(run, MenuScreen::messageLine, menu_colour::lightCyan, why);
  drawRow(run, MenuScreen::secondMessageLine, menu_colour::yellow, againText);
  run.console.moveCursor(MenuScreen::messageColumn + static_cast<int>(againText.size()),
                         MenuScreen::secondMessageLine);
  setCursorVisible(run.console, true);
  bool yes = false;
  try {
    for (;;) {
      const std::uint8_t key = run.console.readKey();
      if (key == 'y' || key == 'Y') {
        yes = true;
        break;
      }
      if (key == 'n' || key == 'N') break;
    }
  } catch (const KeyInputEnded&) {
    // Leaves at once, with the question still on the screen.
    return false;
  }
  // Full-width spaces are needed to clear all that drawRow may have written.
  for (const int row : {errorLine, MenuScreen::messageLine, MenuScreen::secondMessageLine}) {
    drawRow(run, row, menu_colour::white, std::string(lineWidth, ' '));
  }
  return yes;
}

}  // namespace

void saveOrAsk(EditorRun& run, const std::function<void()>& save) {
  for (;;) {
    const std::optional<RuntimeError> failed = saveWhenFree(run.console, save);
    if (!failed) return;
    // Throws the latest attempt's error, which can differ from the first.
    if (!askToTryAgain(run, *failed)) throw *failed;
  }
}

}  // namespace pithy
