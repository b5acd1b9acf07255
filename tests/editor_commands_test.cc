// SPDX-License-Identifier: MIT
// The editor's command loop, run whole on the test console: every kind of command with the
// record it saves and the cells it leaves, the screens a command shows while it waits, the
// rescan's count, and saving that never loses the old PITHY.CFG (with the POSIX host's permission
// bits and size limit in editor_save_posix_test.cc).
//
// Screen rows and columns count from 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "common/board_lock.h"
#include "editor/editor_run.h"
#include "tests/support/editor_board.h"

namespace pithy {
namespace {

using testing::bytesOf;
using testing::defaultBoardConfig;
using testing::EditorBoard;
using testing::extendedKey;
using testing::scanLeft;
using testing::scanPageDown;
using testing::scanRight;

// The arrow and Page Down keys reach the editor as a string of more than one character, so a table
// row can join them to typed letters with +.
const std::string left = extendedKey(scanLeft);
const std::string right = extendedKey(scanRight);
// Page Down opens the save question just as Q does. Its PC scan code, 81, is also the code of the
// letter Q, which matters when a "press any key" wait takes only the first part of the key: the
// scan code left behind is then read as the command Q, and a following y saves.
const std::string pageDown = extendedKey(scanPageDown);
// Three separator lines enclose two quotes. The rescan counts the separator lines, so the cases
// that use this file expect 3 and not 2.
constexpr std::string_view threeSeparators = "*\r\nFirst quote.\r\n*\r\nSecond quote.\r\n*\r\n";
// What the editor saves when fortyq is typed, since paths are turned into capitals. Forty is the
// longest entry a field takes; substr(1) gives 39 characters, which leaves room for the closing
// backslash of a directory.
const std::string fortyQ(40, 'Q');
// The form that is typed and also the form of the folder on disk, so the cases that accept it also
// need the quote file to be found whatever the case of its folder's name.
const std::string fortyq(40, 'q');

// Cells that must hold a text, each in one attribute.
struct Cells {
  // The row comes first here, while board.text and board.allAttributes take the column first;
  // expectCells swaps them.
  int row;
  int column;
  std::string text;
  // The low four bits are the text colour, as the colour cases show: 0x01 is Blue, 0x0A
  // LightGreen, 0x0E Yellow. Bit 0x80 makes the text blink, so 0x8A is blinking LightGreen.
  std::uint8_t attribute;
};

using ConfigChange = std::function<void(ConfigRecord&)>;
using Files = std::vector<std::pair<std::string, std::string>>;  // path in the board, contents

// Sets up the board before the editor starts. With an empty startFrom no PITHY.CFG is written
// here, and the tests still expect the default record in that file after the run.
void prepareBoard(EditorBoard& board, const ConfigChange& startFrom, const Files& files) {
  if (startFrom) {
    // The change is applied to a full default record, so a case names just the fields in which its
    // board differs.
    ConfigRecord config = defaultBoardConfig();
    startFrom(config);
    board.writeConfig(config);
  }
  for (const auto& [name, contents] : files) {
    // A name such as quotes/PITHY.BBS needs its folder before the file can be created. For a plain
    // name the parent is the board's own folder, which exists already, and the call does nothing.
    std::filesystem::create_directories((board.dir / name).parent_path());
    board.dir.write(name, contents);
  }
}

void expectCells(const EditorBoard& board, const std::vector<Cells>& cells) {
  for (const Cells& c : cells) {
    // Just as many cells as the text has are compared. Trailing blanks in a table row are
    // therefore part of the check: "X " at column 35 proves that column 36 was wiped, while a bare
    // "X" would say nothing about it.
    const int length = static_cast<int>(c.text.size());
    EXPECT_EQ(board.text(c.column, c.row, length), c.text) << "row " << c.row << " column " << c.column;
    // Checked apart from the text because a blank looks the same in every foreground colour. The
    // attribute tells a blank of the entry field (0x0E) from one that was cleared (0x0F).
    EXPECT_TRUE(board.allAttributes(c.column, c.row, length, c.attribute))
        << "attribute " << int(c.attribute) << " at row " << c.row << " column " << c.column;
  }
}

// A whole run: the keys end with Q y (saved) or X y (nothing saved).
struct CommandCase {
  // Also becomes the last part of the test's name, so it must be unique within its table and hold
  // just letters, digits and underscores, or GoogleTest rejects the suite.
  const char* name;
  ConfigChange startFrom;  // the PITHY.CFG on the board, from the defaults; none: no file
  // One case puts two quote files on the board to show which is read: with the directory QUOTES
  // and no backslash, the rescan opens QUOTESPITHY.BBS and counts 2, where quotes/PITHY.BBS would
  // have given 1.
  Files files;
  // Each key a wait consumes has to be listed, or the keys after it shift. In "D\r Qy" Enter
  // submits the old directory, the blank answers "Press any key" after the refusal, and only then
  // does Q start the save.
  std::string keys;
  // Applied on top of startFrom, so it states the final value of a field and not the difference: a
  // prompt of 45 characters replaced by "short" is given simply as "short".
  ConfigChange saved;  // what the saved record changes; none: PITHY.CFG as it started
  std::vector<Cells> screen{};
  // An exact count, so the default 0 also proves that no key was refused. A Backspace in an empty
  // entry rings once, and so does the 41st character of a path. Forty characters inside quote
  // marks are 42 keys and ring no bell, because the marks do not use up the limit.
  int bells = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandCase. Without it a failing case would be printed as a dump of the struct's raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class Command : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Command, SavesItsRecordAndLeavesItsCells) {
  const CommandCase& c = GetParam();
  EditorBoard board;
  prepareBoard(board, c.startFrom, c.files);
  // The expected record goes through the same two steps as the real one: the defaults, then the
  // state the board began with, then what the keys change. The order matters where both steps set
  // the same field.
  ConfigRecord expected = defaultBoardConfig();
  if (c.startFrom) c.startFrom(expected);
  if (c.saved) c.saved(expected);
  // Leaving by a confirmed save and leaving by a confirmed exit both return 0; which of the two
  // happened shows in the bytes of PITHY.CFG.
  EXPECT_EQ(board.run(c.keys), 0);
  // A key left over means that the editor ended earlier than the case intended, for example
  // because an answer was taken for a different prompt.
  EXPECT_EQ(board.console.keys().remaining(), 0u) << "every key was read";
  // The whole file is compared, so a command that disturbs a field other than its own fails here
  // too.
  EXPECT_EQ(board.configBytes(), bytesOf(expected));
  expectCells(board, c.screen);
  EXPECT_EQ(board.bells(), c.bells);
}

// The colour rows show the range of the browser: Left takes the separator colour from 11 to 10,
// Right goes from White (15) to Blue (1), and Left goes from 1 back to 15, so black (0) is passed
// over. The directory rows show the length limit: 39 characters plus a typed backslash fill the
// field and are taken, while 40 without one are refused, since the backslash would be the 41st.
INSTANTIATE_TEST_SUITE_P(
    Table, Command,
    ::testing::Values(
        CommandCase{"pathIsTypedInCapitals",
                    {},
                    {},
                    "apath.x\rQy",
                    [](ConfigRecord& r) { r.ansiPath = "PATH.X"; },
                    {{4, 35, "PATH.X", 0x0E}, {4, 41, "   ", 0x0F}}},
        CommandCase{"backspaceAndTheBell",
                    {},
                    {},
                    "C\bxy\b\rQy",
                    [](ConfigRecord& r) { r.avatarPath = "X"; },
                    {{6, 35, "X ", 0x0E}, {6, 37, "       ", 0x0F}},
                    1},
        // A path pasted with its quote marks (Windows' "Copy as path"): saved without them, and the
        // cells the marks were echoed in are blank again.
        CommandCase{"pastedPathLosesItsQuoteMarks",
                    {},
                    {},
                    "A\"C:\\BBS\\TEXT\\NEW.ANS\"\rQy",
                    [](ConfigRecord& r) { r.ansiPath = "C:\\BBS\\TEXT\\NEW.ANS"; },
                    {{4, 35, "C:\\BBS\\TEXT\\NEW.ANS  ", 0x0E}}},
        CommandCase{"fortyCharacterPathInQuoteMarks",
                    {},
                    {},
                    "B\"" + std::string(40, 'p') + "\"\rQy",
                    [](ConfigRecord& r) { r.asciiPath = std::string(40, 'P'); },
                    {{5, 35, std::string(40, 'P') + "  ", 0x0E}}},
        CommandCase{"quoteDirectoryInQuoteMarks",
                    {},
                    {{"quotes/PITHY.BBS", "*\r\n"}},
                    "D\"quotes\\\"\rQy",
                    [](ConfigRecord& r) { r.quoteDir = "QUOTES\\"; },
                    {{7, 35, "QUOTES\\  ", 0x0E}}},
        CommandCase{"promptKeepsItsQuoteMarks",
                    {},
                    {},
                    "g\"Hi!\"\rQy",
                    [](ConfigRecord& r) { r.promptText = "\"Hi!\""; },
                    {{10, 35, "\"Hi!\"", 0x0E}}},
        CommandCase{"enterAtOnceKeepsAndRedrawsTheValue", {}, {}, "A\rQy", {}, {{4, 35, "PITHY.ANS", 0x0E}}},
        CommandCase{"fortyTypedCharactersAtMost",
                    {},
                    {},
                    "B" + std::string(41, 'p') + "\rQy",
                    [](ConfigRecord& r) { r.asciiPath = std::string(40, 'P'); },
                    {{5, 35, std::string(40, 'P'), 0x0E}, {5, 75, "      ", 0x0F}},
                    1},
        CommandCase{"promptIsTakenAsTyped",
                    {},
                    {},
                    "gHit any key!\rQy",
                    [](ConfigRecord& r) { r.promptText = "Hit any key!"; },
                    {{10, 35, "Hit any key!", 0x0E}, {10, 47, std::string(13, ' '), 0x0F}}},
        CommandCase{"longerPromptFromElsewhereStays",
                    [](ConfigRecord& r) { r.promptText = std::string(45, '='); },
                    {},
                    "G\rQy",
                    {},
                    {{10, 35, std::string(45, '='), 0x0E}}},
        CommandCase{"longerPromptIsReplaced",
                    [](ConfigRecord& r) { r.promptText = std::string(45, '='); },
                    {},
                    "Gshort\rQy",
                    [](ConfigRecord& r) { r.promptText = "short"; },
                    {{10, 35, "short", 0x0E}, {10, 40, std::string(40, ' '), 0x0F}}},
        CommandCase{"directoryWithTheQuoteFileGetsItsBackslash",
                    {},
                    {{"quotes/PITHY.BBS", "*\r\n"}},
                    "Dquotes\rQy",
                    [](ConfigRecord& r) { r.quoteDir = "QUOTES\\"; },
                    {{7, 35, "QUOTES\\", 0x0E}}},
        CommandCase{"directoryTypedWithItsBackslash",
                    {},
                    {{"quotes/PITHY.BBS", "*\r\n"}},
                    "Dquotes\\\rQy",
                    [](ConfigRecord& r) { r.quoteDir = "QUOTES\\"; },
                    {{7, 35, "QUOTES\\", 0x0E}, {7, 42, " ", 0x0F}}},
        CommandCase{"directoryWithoutTheQuoteFileIsRefused",
                    {},
                    {},
                    "Dnowhere\rxQy",
                    {},
                    {{7, 35, ".\\     ", 0x0E},
                     {7, 42, " ", 0x0F},
                     {24, 2, std::string(28, ' '), 0x0F},
                     {23, 29, std::string(6, ' '), 0x0F}}},
        CommandCase{"enterAtOnceChecksTheCurrentDirectory",
                    [](ConfigRecord& r) { r.quoteDir = "QUOTES"; },
                    {{"quotes/PITHY.BBS", "*\r\n"}},
                    "D\rQy",
                    [](ConfigRecord& r) { r.quoteDir = "QUOTES\\"; },
                    {{7, 35, "QUOTES\\", 0x0E}}},
        CommandCase{"refusedCurrentDirectoryKeepsItsOldText",
                    [](ConfigRecord& r) { r.quoteDir = "NOWHERE"; },
                    {},
                    "D\r Qy",
                    {},
                    {{7, 35, "NOWHERE", 0x0E}, {7, 42, " ", 0x0F}}},
        CommandCase{"fortyCharactersWithoutBackslashAreRefused",
                    {},
                    {{fortyq + "/PITHY.BBS", "*\r\n"}},
                    "D" + fortyq + "\rxQy",
                    {},
                    {{7, 35, ".\\" + std::string(38, ' '), 0x0E}}},
        CommandCase{"fortyCharactersEndingInBackslashAreTaken",
                    {},
                    {{fortyq.substr(1) + "/PITHY.BBS", "*\r\n"}},
                    "D" + fortyq.substr(1) + "\\\rQy",
                    [](ConfigRecord& r) { r.quoteDir = fortyQ.substr(1) + "\\"; },
                    {{7, 35, fortyQ.substr(1) + "\\", 0x0E}}},
        CommandCase{"yesAfterIgnoredKeys",
                    {},
                    {},
                    "Ez\rqyQy",
                    [](ConfigRecord& r) { r.randomPick = true; },
                    {{8, 35, "YES           ", 0x0E}}},
        CommandCase{"noInCapitals",
                    {},
                    {},
                    "FNQy",
                    [](ConfigRecord& r) { r.pausePrompt = false; },
                    {{9, 35, "NO          ", 0x0E}, {9, 47, " ", 0x0F}}},
        CommandCase{"fancyScreensOff",
                    {},
                    {},
                    "lnQy",
                    [](ConfigRecord& r) { r.fancyScreens = false; },
                    {{17, 35, "NO          ", 0x0E}}},
        CommandCase{"placementLeft",
                    {},
                    {},
                    "HxlQy",
                    [](ConfigRecord& r) { r.promptPlacement = placeLeft; },
                    {{11, 35, "Left Side               ", 0x0E}}},
        CommandCase{"placementRight",
                    {},
                    {},
                    "hRQy",
                    [](ConfigRecord& r) { r.promptPlacement = placeRight; },
                    {{11, 35, "Right Side              ", 0x0E}}},
        CommandCase{"placementCentred",
                    [](ConfigRecord& r) { r.promptPlacement = placeLeft; },
                    {},
                    "HcQy",
                    [](ConfigRecord& r) { r.promptPlacement = placeCentred; },
                    {{11, 35, "Centered                ", 0x0E}}},
        CommandCase{"colourOneDown",
                    {},
                    {},
                    "I" + left + "\rQy",
                    [](ConfigRecord& r) { r.separatorColour = 10; },
                    {{13, 35, "LightGreen      ", 0x0A}, {23, 29, std::string(20, ' '), 0x0B}}},
        CommandCase{"colourWrapsFromWhiteToBlue",
                    {},
                    {},
                    "k" + right + "\rQy",
                    [](ConfigRecord& r) { r.quoteColour = 1; },
                    {{15, 35, "Blue      ", 0x01}}},
        CommandCase{"colourWrapsFromBlueToWhite",
                    [](ConfigRecord& r) { r.promptColour = 1; },
                    {},
                    "J" + left + "\rQy",
                    [](ConfigRecord& r) { r.promptColour = 15; },
                    {{14, 35, "White      ", 0x0F}}},
        CommandCase{"rescanCountsTheSeparatorLines",
                    {},
                    {{"PITHY.BBS", std::string(threeSeparators)}},
                    "R x\rQy",
                    [](ConfigRecord& r) { r.quoteCount = 3; },
                    {{23, 29, std::string(36, ' '), 0x0F}}},
        CommandCase{"rescanOfALineFeedFile",
                    {},
                    {{"PITHY.BBS", "*\nOne.\n*\nTwo.\n*\nThree,\n  in two lines.\n*\nFour.\n*\n"}},
                    "R\rQy",
                    [](ConfigRecord& r) { r.quoteCount = 5; }},
        CommandCase{"rescanPassesAByteOrderMark",
                    {},
                    {{"PITHY.BBS", "\xEF\xBB\xBF*\r\nOne.\r\n*\r\nTwo.\r\n*\r\n"}},
                    "R\rQy",
                    [](ConfigRecord& r) { r.quoteCount = 3; }},
        CommandCase{"rescanWithoutQuoteFileDoesNothing", {}, {}, "RQy", {}, {{23, 29, "  ", 0x0F}}},
        CommandCase{"rescanOfFileWithoutSeparators",
                    {},
                    {{"PITHY.BBS", "Just words.\r\n  *\r\n"}},
                    "R\rQy",
                    [](ConfigRecord& r) { r.quoteCount = 0; }},
        CommandCase{
            "rescanOfEmptyFile", {}, {{"PITHY.BBS", ""}}, "R\rQy", [](ConfigRecord& r) { r.quoteCount = 0; }},
        CommandCase{"rescanInAcceptedDirectory",
                    {},
                    {{"quotes/PITHY.BBS", "*\r\n*\r\n"}},
                    "DQUOTES\rR\rQy",
                    [](ConfigRecord& r) {
                      // Accepting the directory changes the record in memory at once, so the
                      // rescan that follows in the same session already looks there, before
                      // anything is saved.
                      r.quoteDir = "QUOTES\\";
                      // This board has no PITHY.BBS in its main folder, so a count of 2 can come
                      // only from the newly accepted one.
                      r.quoteCount = 2;
                    }},
        CommandCase{"rescanRunsADirectoryWithoutBackslashIntoTheName",
                    [](ConfigRecord& r) { r.quoteDir = "QUOTES"; },
                    {{"QUOTESPITHY.BBS", "*\r\n*\r\n"}, {"quotes/PITHY.BBS", "*\r\n"}},
                    "R\rQy",
                    [](ConfigRecord& r) { r.quoteCount = 2; }},
        CommandCase{
            "rescanThenExitKeepsTheOldCount", {}, {{"PITHY.BBS", std::string(threeSeparators)}}, "R\rXy", {}},
        CommandCase{"exitDiscardsEveryChange", {}, {}, "Afoo\rEyXy", {}},
        CommandCase{"saveAnsweredNoThenExit", {}, {}, "Afoo\rQnXy", {}},
        CommandCase{
            "exitAnsweredNoThenSave", {}, {}, "Afoo\rxnqY", [](ConfigRecord& r) { r.ansiPath = "FOO"; }},
        CommandCase{"pageDownStartsTheSavePrompt",
                    {},
                    {},
                    "Afoo\r" + pageDown + "y",
                    [](ConfigRecord& r) { r.ansiPath = "FOO"; }},
        CommandCase{"scanCodeAfterPressAnyKeyIsTheNextCommand", {}, {}, "Dnowhere\r" + pageDown + "y", {}},
        CommandCase{"otherKeysAreNoCommands", {}, {}, "MZ19\x1b \r" + extendedKey(80) + "Qy", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The keys end while a command waits: the screen it shows then, and nothing saved (exit code 1).
struct WaitCase {
  const char* name;
  Files files;
  // Must stop short of a confirmed Q or X, because the test expects the run to end for want of
  // keys.
  std::string keys;
  std::vector<Cells> screen{};
  // Column first, the reverse of Cells. After "Ab" the B stands in column 35 and the cursor in 36;
  // after the seven letters of "nowhere" it stays in column 42 of row 7 while the message below
  // waits. In a row of the table the outer braces make the optional and the inner ones the pair.
  std::optional<std::pair<int, int>> cursorShownAt{};  // column, row; none: hidden
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class CommandWaiting : public ::testing::TestWithParam<WaitCase> {};

TEST_P(CommandWaiting, ShowsItsPromptAndSavesNothing) {
  const WaitCase& c = GetParam();
  EditorBoard board;
  prepareBoard(board, {}, c.files);
  // Running out of keys returns 1, which tells this end from a confirmed save or exit.
  EXPECT_EQ(board.run(c.keys), 1);
  // An edit still on the screen, or a save question without its answer, must not have reached the
  // file.
  EXPECT_EQ(board.configBytes(), bytesOf(defaultBoardConfig()));
  expectCells(board, c.screen);
  const Console& console = board.console.console();
  // Both directions are checked: a case without a position fails if the cursor is visible, as it
  // does if a text entry hides it.
  EXPECT_EQ(!console.cursorHidden(), c.cursorShownAt.has_value());
  // The position is compared just where the case gives one; reading an empty optional would be
  // undefined.
  if (c.cursorShownAt) {
    EXPECT_EQ(console.cursorColumn(), c.cursorShownAt->first);
    EXPECT_EQ(console.cursorRow(), c.cursorShownAt->second);
  }
}

// A prompt with highlighted letters needs one entry for each change of colour, and the entries
// join without a gap: Y in column 35, "es or" in 36 to 40, a blank in 41, N in 42 and "o" in 43.
// The save and exit questions are 20 characters from column 2, so their cursor at 21 stands on the
// closing blank.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandWaiting,
    ::testing::Values(
        WaitCase{"textEntry", {}, "Ab", {{4, 35, "B", 0x0E}, {4, 36, std::string(8, ' '), 0x0F}}, {{36, 4}}},
        WaitCase{"yesOrNo",
                 {},
                 "E",
                 {{8, 35, "Y", 0x0F},
                  {8, 36, "es or", 0x0B},
                  {8, 41, " ", 0x0F},
                  {8, 42, "N", 0x0F},
                  {8, 43, "o", 0x0B}}},
        WaitCase{"placement",
                 {},
                 "H",
                 {{11, 35, "L", 0x0F},
                  {11, 36, "eft, ", 0x0B},
                  {11, 41, "R", 0x0F},
                  {11, 42, "ight, or ", 0x0B},
                  {11, 51, "C", 0x0F},
                  {11, 52, "entered", 0x0B}}},
        WaitCase{"colourBrowser",
                 {},
                 "J",
                 {{23, 2, "Use the right and left arrows to browse colours", 0x0B},
                  {14, 35, "Yellow       ", 0x0E}}},
        WaitCase{"missingQuoteFile",
                 {},
                 "Dnowhere\r",
                 {{23, 2, "NOWHERE\\PITHY.BBS Does NOT Exist!", 0x0B},
                  {24, 2, "Press any key to continue...", 0x0E}},
                 {{42, 7}}},
        WaitCase{"missingQuoteFileAfterAKey",
                 {},
                 "Dnowhere\rx",
                 {{23, 2, std::string(33, ' '), 0x0F},
                  {24, 2, std::string(28, ' '), 0x0F},
                  {7, 35, ".\\     ", 0x0E}}},
        WaitCase{"directoryTooLong",
                 {},
                 "D" + fortyq + "\r",
                 {{23, 2, "Directory too long: 39 characters and a backslash at most!", 0x0B},
                  {24, 2, "Press any key to continue...", 0x0E}},
                 {{75, 7}}},
        WaitCase{"rescanReport",
                 {{"PITHY.BBS", std::string(threeSeparators)}},
                 "R",
                 {{23, 2, "File contains 3 quotes... Press Enter...                ", 0x0F}}},
        WaitCase{"rescanReportOfNone",
                 {{"PITHY.BBS", "no separators\r\n"}},
                 "R",
                 {{23, 2, "File contains 0 quotes... Press Enter...", 0x0F}}},
        WaitCase{"rescanAfterEnter",
                 {{"PITHY.BBS", std::string(threeSeparators)}},
                 "R\r",
                 {{23, 2, std::string(63, ' '), 0x0F}}},
        WaitCase{"saveQuestion", {}, "Q", {{23, 2, "Are you sure (y/n)? ", 0x0A}}, {{21, 23}}},
        WaitCase{"saveAnsweredNo", {}, "Qn", {{23, 2, std::string(23, ' '), 0x0F}}},
        WaitCase{"exitQuestion", {}, "x", {{23, 2, "Are you sure (y/n)? ", 0x0A}}, {{21, 23}}},
        WaitCase{"exitAnsweredNo", {}, "XN", {{23, 2, std::string(23, ' '), 0x0F}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveAndExit, SaveLeavesTheBlinkingMessageAndExitLeavesTheQuestion) {
  EditorBoard saved;
  EXPECT_EQ(saved.run("Qy"), 0);
  expectCells(saved, {{23, 2, "Configuration file saved...", 0x8A}});
  // Inside this test the name means a board and hides the string for the Left arrow key.
  EditorBoard left;
  EXPECT_EQ(left.run("Xy"), 0);
  // The question ends in column 21. That cell is still blank after the y, so the answer is not
  // echoed, and the cells from 22 on show that nothing was written behind it.
  expectCells(left, {{23, 2, "Are you sure (y/n)? ", 0x0A}, {23, 22, std::string(10, ' '), 0x0F}});
}

// A save takes the board lock for its moment: while a run or a PITHYCHK --fix holds the board, it
// says so and waits; a board that stays busy keeps the edits on the screen, and Q saves them later.
TEST(SaveAndExit, SaveWaitsForTheBoardAndKeepsTheEditsWhenItStaysBusy) {
  EditorBoard board;
  board.writeConfig(defaultBoardConfig());
  // Read before the attempt, so that the later comparison shows the refused save left every byte
  // alone.
  const std::string before = board.configBytes();
  // Keeps the test short: the save gives up after 20 milliseconds, and nothing releases the lock
  // during that time.
  board.lockPatience = std::chrono::milliseconds{20};
  {
    // The lock is taken without a path, so the current folder decides which board it belongs to.
    // This has to come before acquire, or the lock would not stand in the editor's way.
    testing::CurrentDirectory here(board.dir.path());
    BoardLock run;
    // An assertion that stops the test, since without the lock the editor would simply save. No
    // wait is needed because nobody else uses this scratch board.
    ASSERT_TRUE(run.acquire(std::chrono::milliseconds{0}));
    // E and Y switch to random mode, Q and y ask for the save. When the save gives up, the editor
    // goes back to its menu instead of ending, finds no more keys and returns 1; a completed save
    // would have returned 0. Holder and editor share one process here, so the lock must shut out a
    // second holder there as well.
    EXPECT_EQ(board.run("EYQy"), 1) << "the keys ran out in the menu";
  }
  expectCells(board, {{23, 2, "The board stayed busy: not saved. Q tries again.", 0x0C}});
  EXPECT_EQ(board.configBytes(), before);
  // The test console records its delays as events, so the pause that goes with the waiting message
  // can be counted after the run.
  const auto waits = std::count_if(board.console.events().begin(), board.console.events().end(),
                                   [](const ConsoleEvent& e) { return e.kind == ConsoleEvent::Kind::delay; });
  EXPECT_EQ(waits, 1) << "the waiting message is shown before the wait";
  // The counterpart: the same keys on a board that nobody holds do save, which shows that the
  // lock, and not the keys, stopped the first attempt.
  EditorBoard free;
  free.writeConfig(defaultBoardConfig());
  EXPECT_EQ(free.run("EYQy"), 0);
  ConfigRecord saved = defaultBoardConfig();
  saved.randomPick = true;
  EXPECT_EQ(free.configBytes(), bytesOf(saved));
  expectCells(free, {{23, 2, "Configuration file saved...", 0x8A}});
}

struct CountCase {
  // Wider than the count it is compared with, because two of the cases need more separators than
  // 16 bits can express.
  std::size_t separators;
  std::uint16_t count;
};

class RescanCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(RescanCount, IsSixteenBitsAndWraps) {
  EditorBoard board;
  std::string quotes;
  // Each round adds exactly one separator line and one line of text, so the number of rounds is
  // the number the rescan has to count.
  for (std::size_t i = 0; i < GetParam().separators; ++i) quotes += "*\r\nq\r\n";
  board.dir.write("PITHY.BBS", quotes);
  // R counts and shows its report, Enter closes the report, and Q with y saves the new count.
  EXPECT_EQ(board.run("R\rQy"), 0);
  ConfigRecord expected = defaultBoardConfig();
  expected.quoteCount = GetParam().count;
  EXPECT_EQ(board.configBytes(), bytesOf(expected));
}

// The values lie on both sides of the wrap: 65535 is the largest count that fits, 65536 becomes 0,
// the same as for a file without separators, and 65537 becomes 1.
INSTANTIATE_TEST_SUITE_P(Table, RescanCount,
                         ::testing::Values(CountCase{65535, 65535}, CountCase{65536, 0},
                                           CountCase{65537, 1}));

}  // namespace
}  // namespace pithy
