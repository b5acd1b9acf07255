// SPDX-License-Identifier: MIT
// One run of the configuration editor: the working record, the menu screen's constants, the
// program body, loading (or creating) PITHY.CFG and drawing the menu.
//
// Rows count from 1 at the top and columns from 1 at the left (screen cells). drawText takes
// such a column; it is the only place that turns it into writeVideoText's column from 0.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "common/board_lock.h"
#include "common/config_record.h"
#include "common/console.h"
#include "common/screen.h"
#include "common/small_screen_notice.h"

namespace pithy {

// The menu's fixed places and its two banner lines.
struct MenuScreen {
  static constexpr std::string_view productTitle = "PITHY Configuration Editor v4.65";
  static constexpr std::string_view creditLine = "Everything the daily bulletins need, on one screen";

  static constexpr int titleRow = 1;
  static constexpr int creditRow = 2;
  static constexpr int bannerColumn = 2;
  static constexpr int openColumn = 2;   // "("
  static constexpr int keyColumn = 4;    // the entry's key letter
  static constexpr int closeColumn = 6;  // ")"
  static constexpr int labelColumn = 8;
  static constexpr int valueColumn = 35;
  static constexpr int messageLine = 23;
  static constexpr int secondMessageLine = 24;
  static constexpr int messageColumn = 2;

  static constexpr int ansiPathRow = 4;
  static constexpr int asciiPathRow = 5;
  static constexpr int avatarPathRow = 6;
  static constexpr int quoteDirRow = 7;
  static constexpr int randomPickRow = 8;
  static constexpr int pausePromptRow = 9;
  static constexpr int promptTextRow = 10;
  static constexpr int promptPlacementRow = 11;
  static constexpr int separatorColourRow = 13;
  static constexpr int promptColourRow = 14;
  static constexpr int quoteColourRow = 15;
  static constexpr int fancyScreensRow = 17;
  static constexpr int rescanRow = 19;
  static constexpr int saveRow = 20;
  static constexpr int exitRow = 21;

  // The menu and its messages are drawn on rows 1 to 24; row 25 stays empty, so a window of
  // 80x24 (most terminals' size) shows all of it.
  static constexpr ScreenNeed screenNeed{Console::columns, secondMessageLine};
};

// The colours the editor draws in, all on black.
namespace menu_colour {
inline constexpr std::uint8_t black = 0;
inline constexpr std::uint8_t red = 4;
inline constexpr std::uint8_t lightGreen = 10;
inline constexpr std::uint8_t lightCyan = 11;
inline constexpr std::uint8_t lightRed = 12;
inline constexpr std::uint8_t yellow = 14;
inline constexpr std::uint8_t white = 15;
inline constexpr std::uint8_t blink = 0x80;
}  // namespace menu_colour

struct EditorRun {
  static constexpr std::string_view configFileName = "PITHY.CFG";

  explicit EditorRun(Console& c) : console(c), screen{c} {}

  Console& console;
  VideoScreen screen;
  ConfigRecord config;  // the working record
  bool editorDone = false;
  // How long a save waits for a run that holds the board (common/board_lock.h).
  std::chrono::milliseconds lockPatience = boardLockPatience;
  bool busyShown = false;  // the message line says the last save found the board busy
};

// The whole run, from the console colours to the cursor shown again at exit.
void runPithyCfg(Console& console);
void runPithyCfg(Console& console, std::chrono::milliseconds lockPatience);

// The values of a new PITHY.CFG.
ConfigRecord defaultConfig();
// Fills the working record from PITHY.CFG, creating the file with the defaults when it is missing.
void loadOrCreateConfig(EditorRun& run);
// Clears the screen and draws the whole menu from the working record.
void drawMenuScreen(EditorRun& run);

// Text straight into screen memory at a screen row and column (both from 1), on black.
void drawText(VideoScreen& screen, int row, int column, std::uint8_t foreground, std::string_view text);

// "YES"/"NO" and the names of the three placements, as the menu shows them unpadded.
std::string_view yesNoText(bool value);
std::string_view placementText(PromptPlacement placement);

}  // namespace pithy
