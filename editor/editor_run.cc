// SPDX-License-Identifier: MIT
// The editor's run from start to exit, the default configuration and the menu screen.
//
// Rows and columns are screen cells counted from 1; drawText turns the column into the
// writeVideoText column, which counts from 0.
#include "editor/editor_run.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/dos_path.h"
#include "common/host_files.h"
#include "editor/command_loop.h"

namespace pithy {
namespace {

// What an entry shows after its label.
enum class ValueKind { text, yesNo, placement, colour, none };

// The key does double duty: it is the letter drawn between the brackets, and it tells textValue,
// yesNoValue and colourValue which configuration field to read. The kind picks which of those
// look-ups is used.
struct MenuEntry {
  int row;
  char key;
  std::string_view label;
  ValueKind kind;
};

// Only the drawing side of the menu. The keys and rows here must agree with the switch in
// runCommand, which edits and redraws the same rows without consulting this table. A new entry
// therefore needs a line here, a case there, and a case in the look-up below that serves its kind.
constexpr std::array<MenuEntry, 15> menuEntries = {{
    {MenuScreen::ansiPathRow, 'A', "ANSI Path & FileName     : ", ValueKind::text},
    {MenuScreen::asciiPathRow, 'B', "ASCII Path & FileName    : ", ValueKind::text},
    {MenuScreen::avatarPathRow, 'C', "Avatar Path & FileName   : ", ValueKind::text},
    {MenuScreen::quoteDirRow, 'D', "Location of PITHY.BBS    : ", ValueKind::text},
    {MenuScreen::randomPickRow, 'E', "Use Random Quote Picking : ", ValueKind::yesNo},
    {MenuScreen::pausePromptRow, 'F', "Use SBBS/QBBS Pause      : ", ValueKind::yesNo},
    {MenuScreen::promptTextRow, 'G', "Prompt String            : ", ValueKind::text},
    {MenuScreen::promptPlacementRow, 'H', "Placement of Prompt      : ", ValueKind::placement},
    {MenuScreen::separatorColourRow, 'I', "Seperator Line Colour    : ", ValueKind::colour},
    {MenuScreen::promptColourRow, 'J', "Prompt String Colour     : ", ValueKind::colour},
    {MenuScreen::quoteColourRow, 'K', "Quote Colour             : ", ValueKind::colour},
    {MenuScreen::fancyScreensRow, 'L', "Fancy Screen Displays    : ", ValueKind::yesNo},
    {MenuScreen::rescanRow, 'R', "Rescan PITHY.BBS", ValueKind::none},
    {MenuScreen::saveRow, 'Q', "Quit and Save Changes", ValueKind::none},
    {MenuScreen::exitRow, 'X', "Exit without Saving", ValueKind::none},
}};

// The default stands for G, the one remaining text entry. A new text entry without its own case
// would show the prompt string.
std::string_view textValue(const ConfigRecord& config, char key) {
  switch (key) {
    case 'A': return config.ansiPath.view();
    case 'B': return config.asciiPath.view();
    case 'C': return config.avatarPath.view();
    case 'D': return config.quoteDir.view();
    default: return config.promptText.view();
  }
}

// L falls to the default, so a further yes-or-no entry needs its own case or it shows the value of
// fancyScreens.
bool yesNoValue(const ConfigRecord& config, char key) {
  switch (key) {
    case 'E': return static_cast<bool>(config.randomPick);
    case 'F': return static_cast<bool>(config.pausePrompt);
    default: return static_cast<bool>(config.fancyScreens);
  }
}

// The default serves K, the quote colour.
ColourNumber colourValue(const ConfigRecord& config, char key) {
  switch (key) {
    case 'I': return config.separatorColour;
    case 'J': return config.promptColour;
    default: return config.quoteColour;
  }
}

// Values are written without trailing blanks, so this relies on an empty row, as drawMenuScreen
// leaves it. The commands that change a value later do their own padding.
void drawEntryValue(EditorRun& run, const MenuEntry& entry) {
  const ConfigRecord& config = run.config;
  const int row = entry.row;
  const int column = MenuScreen::valueColumn;
  switch (entry.kind) {
    case ValueKind::text:
      drawText(run.screen, row, column, menu_colour::yellow, textValue(config, entry.key));
      break;
    case ValueKind::yesNo:
      drawText(run.screen, row, column, menu_colour::yellow, yesNoText(yesNoValue(config, entry.key)));
      break;
    case ValueKind::placement:
      drawText(run.screen, row, column, menu_colour::yellow, placementText(config.promptPlacement));
      break;
    // The name is drawn in the colour it names, so the entry is its own sample: 14 shows its name
    // in yellow.
    case ValueKind::colour: {
      const ColourNumber colour = colourValue(config, entry.key);
      drawText(run.screen, row, column, colour, colourName(colour));
      break;
    }
    case ValueKind::none: break;
  }
}

void drawEntry(EditorRun& run, const MenuEntry& entry) {
  drawText(run.screen, entry.row, MenuScreen::openColumn, menu_colour::red, "(");
  // A view of the single character inside the entry; it has no terminating zero, so the length of
  // 1 is what bounds it.
  drawText(run.screen, entry.row, MenuScreen::keyColumn, menu_colour::lightRed,
           std::string_view(&entry.key, 1));
  drawText(run.screen, entry.row, MenuScreen::closeColumn, menu_colour::red, ")");
  drawText(run.screen, entry.row, MenuScreen::labelColumn, menu_colour::white, entry.label);
  drawEntryValue(run, entry);
}

}  // namespace

// Only the column is shifted: valueColumn 35 goes out as 34, while the row passes unchanged. Both
// are narrowed to 8 bits, so a column of 0 would wrap to 255 instead of being refused.
void drawText(VideoScreen& screen, int row, int column, std::uint8_t foreground, std::string_view text) {
  writeVideoText(screen, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column - 1), foreground,
                 menu_colour::black, text);
}

// No padding here; chooseYesOrNo has its own padded forms, since it must cover the nine cells of
// its "Yes or No" question.
std::string_view yesNoText(bool value) { return value ? "YES" : "NO"; }

// A value outside the three placements gives empty text, which leaves the entry's value blank.
std::string_view placementText(PromptPlacement placement) {
  switch (placement) {
    case placeLeft: return "Left Side";
    case placeCentred: return "Centered";
    case placeRight: return "Right Side";
    default: return "";
  }
}

ConfigRecord defaultConfig() {
  ConfigRecord config;
  config.ansiPath = "PITHY.ANS";
  config.asciiPath = "PITHY.ASC";
  config.avatarPath = "PITHY.AVT";
  // The closing backslash is required: rescanQuoteFile appends the file name directly, giving
  // ".\PITHY.BBS".
  config.quoteDir = ".\\";
  config.randomPick = false;
  config.pausePrompt = true;
  config.promptText = "Press (ENTER) to Continue";
  config.promptPlacement = placeCentred;
  // The three defaults are the numbers menu_colour calls lightCyan, yellow and white.
  config.separatorColour = 11;
  config.promptColour = 14;
  config.quoteColour = 15;
  // Stands until the R command stores a real count.
  config.quoteCount = 4200;
  config.fancyScreens = true;
  return config;
}

// New defaults are written first and then read back like any other file, so the working record
// always comes from PITHY.CFG itself. A failed read throws before run.config is assigned.
void loadOrCreateConfig(EditorRun& run) {
  // A PITHY.CFG that is there but cannot be opened (no read permission) is not replaced: the
  // open below reports it, and the sysop's settings stay.
  if (!fileExists(EditorRun::configFileName) && !nameIsTaken(EditorRun::configFileName)) {
    const ConfigBytes defaults = encodeConfigRecord(defaultConfig());
    replaceFileContents(EditorRun::configFileName, defaults);
  }
  const std::optional<std::vector<std::uint8_t>> record =
      readFirstRecord(EditorRun::configFileName, configRecordSize, OpenMode::readWrite);
  // A file shorter than one record fails its read as any read past the end does.
  if (!record)
    throw RuntimeError(errorReadPastEnd, EditorRun::configFileName, hostPath(EditorRun::configFileName));
  // The span has a fixed size, so the record must hold at least configRecordSize bytes; the check
  // above has ruled out a missing one.
  run.config =
      decodeConfigRecord(std::span<const std::uint8_t, configRecordSize>(record->data(), configRecordSize));
}

// Needs run.config to be loaded already.
void drawMenuScreen(EditorRun& run) {
  run.console.clearWindow();
  drawText(run.screen, MenuScreen::titleRow, MenuScreen::bannerColumn, menu_colour::yellow,
           MenuScreen::productTitle);
  drawText(run.screen, MenuScreen::creditRow, MenuScreen::bannerColumn, menu_colour::lightCyan,
           MenuScreen::creditLine);
  for (const MenuEntry& entry : menuEntries) drawEntry(run, entry);
}

void runPithyCfg(Console& console) { runPithyCfg(console, boardLockPatience); }

void runPithyCfg(Console& console, std::chrono::milliseconds lockPatience) {
  EditorRun run(console);
  run.lockPatience = lockPatience;
  // Must be settled before the first drawText, which writes through this segment.
  run.screen.videoSegment = isMonochrome(console) ? Console::monochromeSegment : Console::colourSegment;
  setCursorVisible(console, false);
  console.textColour(menu_colour::white);
  console.textBackground(menu_colour::black);
  console.clearWindow();
  loadOrCreateConfig(run);
  drawMenuScreen(run);
  // Set to true only by a completed save or a confirmed exit. A declined question or a busy board
  // leaves it false, and the loop takes the next command with the edits intact.
  run.editorDone = false;
  while (!run.editorDone) runCommand(run);
  setCursorVisible(console, true);
}

}  // namespace pithy
