// SPDX-License-Identifier: MIT
// runCommand and the commands it carries out: text entries (with the quote directory check),
// yes-or-no and placement choices, colour entries, the rescan of the quote file, save and exit.
//
// Screen rows and columns count from 1; every text goes through drawText, on black.
#include "editor/command_loop.h"

#include <string>

#include "common/board_lock.h"
#include "common/host_files.h"
#include "common/quote_file.h"
#include "editor/field_editors.h"
#include "editor/save_question.h"

namespace pithy {
namespace {

constexpr std::string_view commandKeys = "ABCDEFGHIJKLQRX";
constexpr std::size_t typedLimit = 40;
constexpr std::string_view quoteFileName = "PITHY.BBS";

constexpr std::string_view missingQuoteFileText = "PITHY.BBS Does NOT Exist!";
// A 40-character directory has no room left for its closing backslash: the field holds 40.
constexpr std::string_view directoryTooLongText =
    "Directory too long: 39 characters and a backslash at most!";
constexpr std::string_view pressAnyKeyText = "Press any key to continue...";
constexpr std::string_view confirmText = "Are you sure (y/n)? ";
constexpr int confirmCursorColumn = 21;  // the blank that ends the question
constexpr std::size_t confirmBlanks = 23;
constexpr std::string_view savedText = "Configuration file saved...";
constexpr std::string_view waitingText = "Waiting for the run that holds the board...";
constexpr std::string_view busyText = "The board stayed busy: not saved. Q tries again.";
constexpr std::string_view countingText = "Counting Quotes in Quote File...";
constexpr std::string_view countPrefix = "File contains ";
constexpr std::string_view countSuffix = " quotes... Press Enter...                ";
constexpr std::size_t countMessageBlanks = 63;

constexpr std::string_view yesPadded = "YES           ";
constexpr std::string_view noPadded = "NO          ";
constexpr std::string_view leftPadded = "Left Side               ";
constexpr std::string_view centredPadded = "Centered                ";
constexpr std::string_view rightPadded = "Right Side              ";

char upperCased(std::uint8_t key) {
  if (key >= 'a' && key <= 'z') return static_cast<char>(key - 'a' + 'A');
  return static_cast<char>(key);
}

// Reads keys until one of `choices` (capitals) is typed in either case; returns its capital.
char readChoice(Console& console, std::string_view choices) {
  for (;;) {
    const char key = upperCased(console.readKey());
    if (key != '\0' && choices.find(key) != std::string_view::npos) return key;
  }
}

// An extended key's 0 is no command, and its scan code is then read like a typed key.
char readCommandKey(Console& console) { return readChoice(console, commandKeys); }

void drawMessage(EditorRun& run, int row, std::uint8_t foreground, std::string_view text) {
  drawText(run.screen, row, MenuScreen::messageColumn, foreground, text);
}

void blankMessage(EditorRun& run, int row, std::size_t length) {
  drawMessage(run, row, menu_colour::white, std::string(length, ' '));
}

// The two-row refusal of a quote directory; after any key both rows are blank again.
void refuseQuoteDirectory(EditorRun& run, std::string_view message) {
  drawMessage(run, MenuScreen::messageLine, menu_colour::lightCyan, message);
  drawMessage(run, MenuScreen::secondMessageLine, menu_colour::yellow, pressAnyKeyText);
  run.console.readKey();
  blankMessage(run, MenuScreen::messageLine, message.size());
  blankMessage(run, MenuScreen::secondMessageLine, pressAnyKeyText.size());
}

// The directory to store for a D entry: with its closing backslash and PITHY.BBS in it, or else
// the directory that was in force before, unchanged.
std::string checkQuoteDirectory(EditorRun& run, std::string directory) {
  std::string previous = run.config.quoteDir.str();
  if (directory.empty() || directory.back() != '\\') directory.push_back('\\');
  if (directory.size() > decltype(run.config.quoteDir)::capacity) {
    refuseQuoteDirectory(run, directoryTooLongText);
    return previous;
  }
  if (!fileExists(directory + std::string(quoteFileName))) {
    refuseQuoteDirectory(run, directory + std::string(missingQuoteFileText));
    return previous;
  }
  return directory;
}

// A text entry: the paths (A to D, typed in capitals, their quote marks dropped) or the prompt.
template <std::size_t N>
void editTextEntry(EditorRun& run, int row, ShortString<N>& field, EntryKind kind, bool isQuoteDir) {
  Console& console = run.console;
  setCursorVisible(console, true);
  drawText(run.screen, row, MenuScreen::valueColumn, menu_colour::white, std::string(field.length(), ' '));
  console.moveCursor(MenuScreen::valueColumn, row);
  console.textColour(menu_colour::yellow);
  const bool path = kind == EntryKind::path;
  const std::string typed = editLine(console, typedLimit, path, kind);
  const std::string entered = path ? withoutSurroundingQuotes(typed) : typed;
  std::string value = entered.empty() ? field.str() : entered;
  if (isQuoteDir) value = checkQuoteDirectory(run, value);
  field = value;
  std::string shown = field.str();
  if (shown.size() < typed.size()) shown.resize(typed.size(), ' ');
  drawText(run.screen, row, MenuScreen::valueColumn, menu_colour::yellow, shown);
  setCursorVisible(console, false);
}

void chooseYesOrNo(EditorRun& run, int row, Flag& field) {
  const int at = MenuScreen::valueColumn;
  drawText(run.screen, row, at, menu_colour::white, "Y");
  drawText(run.screen, row, at + 1, menu_colour::lightCyan, "es or");
  drawText(run.screen, row, at + 7, menu_colour::white, "N");
  drawText(run.screen, row, at + 8, menu_colour::lightCyan, "o");
  const bool yes = readChoice(run.console, "YN") == 'Y';
  field = yes;
  drawText(run.screen, row, at, menu_colour::yellow, yes ? yesPadded : noPadded);
}

void choosePlacement(EditorRun& run) {
  const int row = MenuScreen::promptPlacementRow;
  const int at = MenuScreen::valueColumn;
  drawText(run.screen, row, at, menu_colour::white, "L");
  drawText(run.screen, row, at + 1, menu_colour::lightCyan, "eft, ");
  drawText(run.screen, row, at + 6, menu_colour::white, "R");
  drawText(run.screen, row, at + 7, menu_colour::lightCyan, "ight, or ");
  drawText(run.screen, row, at + 16, menu_colour::white, "C");
  drawText(run.screen, row, at + 17, menu_colour::lightCyan, "entered");
  switch (readChoice(run.console, "LRC")) {
    case 'L':
      run.config.promptPlacement = placeLeft;
      drawText(run.screen, row, at, menu_colour::yellow, leftPadded);
      break;
    case 'C':
      run.config.promptPlacement = placeCentred;
      drawText(run.screen, row, at, menu_colour::yellow, centredPadded);
      break;
    default:
      run.config.promptPlacement = placeRight;
      drawText(run.screen, row, at, menu_colour::yellow, rightPadded);
      break;
  }
}

void editColourEntry(EditorRun& run, int row, ColourNumber& field) {
  field = browseColour(run.screen, row, MenuScreen::valueColumn, field);
}

void waitForEnter(Console& console) {
  while (console.readKey() != keyEnter) {
  }
}

void rescanQuoteFile(EditorRun& run) {
  // No backslash is added here: the defaults and an accepted D entry already end in one.
  const std::string path = run.config.quoteDir.str() + std::string(quoteFileName);
  if (!fileExists(path)) return;
  QuoteFile file(path);
  run.config.quoteCount = 0;
  drawMessage(run, MenuScreen::messageLine, menu_colour::white, countingText);
  // The separator lines up to the end of the text, by the same rules as the generator's search,
  // as a 16-bit count that wraps from 65535 to 0.
  run.config.quoteCount = countQuotes(file);
  drawMessage(run, MenuScreen::messageLine, menu_colour::white,
              std::string(countPrefix) + std::to_string(run.config.quoteCount) + std::string(countSuffix));
  waitForEnter(run.console);
  blankMessage(run, MenuScreen::messageLine, countMessageBlanks);
  file.close();
}

// Asks "Are you sure (y/n)? " with the cursor shown on its last cell; true for y.
bool confirmed(EditorRun& run) {
  drawMessage(run, MenuScreen::messageLine, menu_colour::lightGreen, confirmText);
  run.console.moveCursor(confirmCursorColumn, MenuScreen::messageLine);
  setCursorVisible(run.console, true);
  return readChoice(run.console, "YN") == 'Y';
}

// The new PITHY.CFG is written beside the old one and renamed into place, so a save that fails
// leaves the old file exactly as it was; where a new file could not be what the old one was to
// others, the old file is written over in place, whole and at once (replaceFileContents decides).
void saveConfig(const ConfigRecord& config) {
  const ConfigBytes bytes = encodeConfigRecord(config);
  replaceFileContents(EditorRun::configFileName, bytes);
}

// The board lock for the moment of a save, never for the editing before it: a save, a run of
// PITHY and a PITHYCHK --fix take turns, so none of them writes over what another has just
// written. While another holds the board, the message line says so.
bool takeBoardLockForSave(EditorRun& run, BoardLock& lock, bool& waited) {
  return acquireBoardLock(lock, run.lockPatience, [&run, &waited] {
    waited = true;
    drawMessage(run, MenuScreen::messageLine, menu_colour::white, waitingText);
    run.console.delay(0);  // shown before the wait
  });
}

// Thrown out of a try of the save when the board stayed busy: the edits stay, and Q tries again.
struct BoardStayedBusy {};

// Each try of the save takes the board lock for its moment, never while the sysop is asked
// whether to try again (saveOrAsk).
void saveAndEnd(EditorRun& run) {
  if (run.busyShown) {
    blankMessage(run, MenuScreen::messageLine, busyText.size());
    run.busyShown = false;
  }
  if (!confirmed(run)) {
    blankMessage(run, MenuScreen::messageLine, confirmBlanks);
    setCursorVisible(run.console, false);
    return;
  }
  try {
    saveOrAsk(run, [&run] {
      BoardLock lock;
      bool waited = false;
      const bool locked = takeBoardLockForSave(run, lock, waited);
      if (waited) blankMessage(run, MenuScreen::messageLine, waitingText.size());
      if (!locked) throw BoardStayedBusy{};
      saveConfig(run.config);
    });
  } catch (const BoardStayedBusy&) {
    drawMessage(run, MenuScreen::messageLine, menu_colour::lightRed, busyText);
    run.busyShown = true;
    setCursorVisible(run.console, false);
    return;
  }
  drawMessage(run, MenuScreen::messageLine, menu_colour::lightGreen | menu_colour::blink, savedText);
  run.editorDone = true;
  setCursorVisible(run.console, false);
}

void exitWithoutSaving(EditorRun& run) {
  if (confirmed(run)) {
    run.editorDone = true;
  } else {
    blankMessage(run, MenuScreen::messageLine, confirmBlanks);
  }
  setCursorVisible(run.console, false);
}

}  // namespace

void runCommand(EditorRun& run) {
  ConfigRecord& config = run.config;
  switch (readCommandKey(run.console)) {
    case 'A': editTextEntry(run, MenuScreen::ansiPathRow, config.ansiPath, EntryKind::path, false); break;
    case 'B': editTextEntry(run, MenuScreen::asciiPathRow, config.asciiPath, EntryKind::path, false); break;
    case 'C': editTextEntry(run, MenuScreen::avatarPathRow, config.avatarPath, EntryKind::path, false); break;
    case 'D': editTextEntry(run, MenuScreen::quoteDirRow, config.quoteDir, EntryKind::path, true); break;
    case 'E': chooseYesOrNo(run, MenuScreen::randomPickRow, config.randomPick); break;
    case 'F': chooseYesOrNo(run, MenuScreen::pausePromptRow, config.pausePrompt); break;
    case 'G': editTextEntry(run, MenuScreen::promptTextRow, config.promptText, EntryKind::text, false); break;
    case 'H': choosePlacement(run); break;
    case 'I': editColourEntry(run, MenuScreen::separatorColourRow, config.separatorColour); break;
    case 'J': editColourEntry(run, MenuScreen::promptColourRow, config.promptColour); break;
    case 'K': editColourEntry(run, MenuScreen::quoteColourRow, config.quoteColour); break;
    case 'L': chooseYesOrNo(run, MenuScreen::fancyScreensRow, config.fancyScreens); break;
    case 'R': rescanQuoteFile(run); break;
    case 'Q': saveAndEnd(run); break;
    case 'X': exitWithoutSaving(run); break;
    default: break;
  }
}

}  // namespace pithy
