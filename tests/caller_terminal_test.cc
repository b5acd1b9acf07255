// SPDX-License-Identifier: MIT
// The caller's terminal: byte sequences on each of the two terminals (ANSI-BBS and AVT/0+) and
// the cells they leave on the page (rows and columns from 0), the board's pause code, the work a
// file may ask for, then the page's bounds, the SAUCE record and the parser fed in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/caller_terminal.h"

namespace pithy {
namespace {

using namespace std::string_literals;

// `text` stands on `row` from `column` on, every cell in `attribute`.
struct CellsExpected {
  // Counted on the whole page, not on the screen. Once the page has scrolled the two differ: after
  // 30 line feeds the screen's top row is page row 6, so text put at cursor position 1;1 is
  // expected in row 6.
  int row;
  int column;
  // Compared byte by byte, so a blank here is a check too: "Hello " also proves that nothing was
  // drawn in the cell after the word. An empty text would check no cell at all.
  std::string text;
  // One PC attribute byte: foreground in bits 0 to 2, bright in bit 3, background in bits 4 to 6,
  // blink in bit 7. SGR and the PC number colours differently: red is 1 in SGR and 4 here, blue 4
  // in SGR and 1 here. So 1;5;37;41 gives white 7 plus bright 8, red background 0x40 and blink
  // 0x80, together 0xCF, and 44;33 gives yellow 6 on blue, 0x16.
  std::uint8_t attribute;
};

struct TerminalCase {
  const char* name;
  // A std::string, so it can hold NUL bytes, but a plain literal is converted only up to its first
  // NUL. Cases with \0 or \x00 inside therefore need the s suffix, or everything from that byte on
  // would silently be lost.
  std::string bytes;
  std::vector<CellsExpected> cells;
};

// GoogleTest prints a parameter through this operator, which it finds because it stands in the
// namespace of TerminalCase. A failure then shows the case's name instead of raw control bytes.
std::ostream& operator<<(std::ostream& out, const TerminalCase& c) { return out << c.name; }

// Zero or negative `times` gives an empty string. A literal passed as `piece` ends at its first
// NUL.
std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The second member is the pause switch. With false, byte 01 is drawn as a glyph on this terminal;
// the pause tests pass true instead.
constexpr CallerTerminalSetup ansiBbs{CallerTerminalKind::ansiBbs, false};
constexpr CallerTerminalSetup avatar{CallerTerminalKind::avatar, false};

// Renders the bytes in one go on a new page and checks the listed cells, and no others: whatever a
// case doesn't list may hold anything. The checks are EXPECTs, so one run reports every wrong cell
// of a case rather than just the first.
void expectCells(const TerminalCase& c, CallerTerminalSetup setup) {
  const RenderedDisplay rendered = renderDisplayFile(c.bytes, setup);
  for (const CellsExpected& expected : c.cells) {
    for (std::size_t i = 0; i < expected.text.size(); ++i) {
      const int column = expected.column + static_cast<int>(i);
      const PageCell cell = rendered.page.cell(expected.row, column);
      // The cast matters for bytes from 0x80 up. Where char is signed, '\xdb' is -37 and would
      // never equal the 219 stored in the cell.
      EXPECT_EQ(cell.character, static_cast<std::uint8_t>(expected.text[i]))
          << "row " << expected.row << " column " << column;
      EXPECT_EQ(cell.attribute, expected.attribute) << "row " << expected.row << " column " << column;
    }
  }
}

// ANSI-BBS, the terminal of every file but an Avatar one.
class CallerTerminalCells : public ::testing::TestWithParam<TerminalCase> {};
TEST_P(CallerTerminalCells, LeaveTheseCells) { expectCells(GetParam(), ansiBbs); }

// AVT/0+, which takes the ANSI sequences too.
class AvatarTerminalCells : public ::testing::TestWithParam<TerminalCase> {};
// Three control bytes part the two terminals, and the same input is expected to give different
// cells. "\x19" "A\x05" "B" is four glyphs on ANSI-BBS, while here ^Y takes two arguments and
// draws A five times. A form feed clears in the current attribute there and in cyan, 0x03, here.
// ^V is a glyph there and starts a command here.
TEST_P(AvatarTerminalCells, LeaveTheseCells) { expectCells(GetParam(), avatar); }

// Either terminal where the board takes 01 as its pause code.
class PauseCodeCells : public ::testing::TestWithParam<TerminalCase> {};
// Each case runs on both terminals against the same cells, so its bytes must mean the same on
// both. A case with ^L, ^V or ^Y doesn't belong in this suite.
TEST_P(PauseCodeCells, LeaveTheseCells) {
  expectCells(GetParam(), {CallerTerminalKind::ansiBbs, true});
  expectCells(GetParam(), {CallerTerminalKind::avatar, true});
}

// Kept apart from the text that follows because a hex escape in C++ takes in every hex digit after
// it: "\x1bc" would be one escape, not ESC and c. The split literals in the tables below, such as
// "\x19" "A\x05" "B", are there for the same reason and must not be joined.
const std::string esc = "\x1b";

// Two cases are worth tracing. In CursorMovesStopAtTheEdges, 10;10 is cell (9,9); three up draws U
// in row 6, and twenty down stops at row 24. After 99 right the cursor is in column 79; one left
// and then a count of 0, which acts as 1, put L in column 77. In SgrReverseSwapsTheColours, 31;44
// is 0x14 and reverse makes it 0x41; the later bright lights the foreground as shown, giving 0x49,
// so the swap is worked out after the other settings, not stored in them.
INSTANTIATE_TEST_SUITE_P(
    Ansi, CallerTerminalCells,
    ::testing::Values(
        TerminalCase{"PlainText", "Hello", {{0, 0, "Hello ", 0x07}}},
        TerminalCase{
            "WrapsAtOnceAfterColumn80", std::string(81, 'x'), {{0, 79, "x", 0x07}, {1, 0, "x ", 0x07}}},
        TerminalCase{"EightyColumnsAndALineEndLeaveABlankLine",
                     std::string(80, 'x') + "\r\ny",
                     {{1, 0, " ", 0x07}, {2, 0, "y", 0x07}}},
        TerminalCase{"CarriageReturnAndLineFeed", "ab\r\ncd", {{0, 0, "ab", 0x07}, {1, 0, "cd", 0x07}}},
        TerminalCase{"LineFeedKeepsTheColumn", "ab\ncd", {{1, 0, "  cd", 0x07}}},
        TerminalCase{"BackspaceStopsAtTheFirstColumn", "abc\bX\r\b\bY", {{0, 0, "YbX", 0x07}}},
        TerminalCase{"TabGoesToTheNextMultipleOfEightThenTheLastColumn",
                     "a\tb" + std::string(12, '\t') + "Z",
                     {{0, 8, "b", 0x07}, {0, 79, "Z", 0x07}}},
        TerminalCase{"BellAndNulShowNothing", "a\ab\0c"s, {{0, 0, "abc", 0x07}}},
        TerminalCase{
            "OtherControlCodesShowTheirGlyphs", "\x01\x0b\x0e\x7f", {{0, 0, "\x01\x0b\x0e\x7f", 0x07}}},
        TerminalCase{"SgrBrightRed", esc + "[1;31mR", {{0, 0, "R", 0x0C}}},
        TerminalCase{"SgrYellowOnBlue", esc + "[44;33mY", {{0, 0, "Y", 0x16}}},
        TerminalCase{"SgrBlinkingWhiteOnRed", esc + "[1;5;37;41mW", {{0, 0, "W", 0xCF}}},
        TerminalCase{"SgrWithoutParametersResets",
                     esc + "[1;5;32;44m" + esc + "[mA" + esc + "[1;32m" + esc + "[;mB",
                     {{0, 0, "AB", 0x07}}},
        TerminalCase{"SgrReverseSwapsTheColours",
                     esc + "[31;44;7mA" + esc + "[1mB",
                     {{0, 0, "A", 0x41}, {0, 1, "B", 0x49}}},
        TerminalCase{"SgrConcealedTakesTheBackground",
                     esc + "[1;37;44;8mA" + esc + "[28mB",
                     {{0, 0, "A", 0x11}, {0, 1, "B", 0x1F}}},
        TerminalCase{
            "SgrEndsOfBrightBlinkAndReverse", esc + "[1;5;7;31m" + esc + "[22;25;27mA", {{0, 0, "A", 0x04}}},
        TerminalCase{"SgrDefaultColours", esc + "[31;44m" + esc + "[39;49mA", {{0, 0, "A", 0x07}}},
        TerminalCase{"SgrExtendedColoursAreSkippedWhole",
                     esc + "[38;5;1mA" + esc + "[48;2;1;5;7;32mB",
                     {{0, 0, "A", 0x07}, {0, 1, "B", 0x02}}},
        TerminalCase{"CursorPositionFromOne",
                     esc + "[5;10HX" + esc + "[3;4fY",
                     {{4, 9, "X", 0x07}, {2, 3, "Y", 0x07}}},
        TerminalCase{"CursorPositionZeroOrNoneIsTheFirst",
                     "abc" + esc + "[0;0HX" + esc + "[;2HY" + esc + "[HZ",
                     {{0, 0, "ZYc", 0x07}}},
        TerminalCase{"CursorPositionStaysOnTheScreen", esc + "[99;99HX", {{24, 79, "X", 0x07}}},
        TerminalCase{"CursorMovesStopAtTheEdges",
                     esc + "[10;10H" + esc + "[3AU" + esc + "[20BD" + esc + "[99DB" + esc + "[99C" + esc +
                         "[D" + esc + "[0DL" + esc + "[1;1H" + esc + "[A" + esc + "[DR",
                     {{6, 9, "U", 0x07},
                      {24, 10, "D", 0x07},
                      {24, 0, "B", 0x07},
                      {24, 77, "L", 0x07},
                      {0, 0, "R", 0x07}}},
        TerminalCase{"EraseDisplayTwoClearsAndHomes",
                     "abc\r\ndef" + esc + "[2JX",
                     {{0, 0, "X  ", 0x07}, {1, 0, "   ", 0x07}}},
        TerminalCase{"EraseDisplayInTheCurrentBackground",
                     "abc" + esc + "[44m" + esc + "[2J",
                     {{0, 0, "   ", 0x17}, {24, 79, " ", 0x17}}},
        TerminalCase{"EraseDisplayBelow",
                     "abc\r\ndef\r\nghi" + esc + "[2;2H" + esc + "[J",
                     {{0, 0, "abc", 0x07}, {1, 0, "d  ", 0x07}, {2, 0, "   ", 0x07}}},
        TerminalCase{"EraseDisplayAbove",
                     "abc\r\ndef\r\nghi" + esc + "[2;2H" + esc + "[1J",
                     {{0, 0, "   ", 0x07}, {1, 0, "  f", 0x07}, {2, 0, "ghi", 0x07}}},
        TerminalCase{
            "EraseLine",
            "abcdef" + esc + "[3D" + esc + "[K\r\nabcdef" + esc + "[3D" + esc + "[1K\r\nabcdef" + esc + "[2K",
            {{0, 0, "abc   ", 0x07}, {1, 0, "    ef", 0x07}, {2, 0, "      ", 0x07}}},
        TerminalCase{"SaveAndRestoreTheCursor",
                     "ab" + esc + "[s" + esc + "[10;10Hx" + esc + "[uY",
                     {{0, 0, "abY", 0x07}, {9, 9, "x", 0x07}}},
        TerminalCase{"OtherSequencesDoNothing",
                     esc + "[?25l" + esc + "[2 q" + esc + "[=7l" + esc + "[5n" + esc + "[3JA",
                     {{0, 0, "A ", 0x07}}},
        // The PC console starts a sequence only at ESC [: any other ESC is its glyph, and the
        // byte after it is read on its own.
        TerminalCase{"AnEscapeWithoutABracketIsItsGlyph",
                     esc + "c" + esc + "(B" + esc + esc + "[31mA" + esc + "\r\nB",
                     {{0, 0,
                       "\x1b"
                       "c\x1b(B\x1b",
                       0x07},
                      {0, 6, "A\x1b", 0x04},
                      {1, 0, "B", 0x04}}},
        TerminalCase{"AnEscapeAtTheEndWaitsAndShowsNothing", "A" + esc, {{0, 0, "A ", 0x07}}},
        // Stray ^V and ^Y bytes of real ANSI art: glyphs, which keep the rest of the line in place.
        TerminalCase{"ControlVIsItsGlyph",
                     ".\x16\x16.\r\n\x16 \xdb",
                     {{0, 0, ".\x16\x16.", 0x07}, {1, 0, "\x16 \xdb", 0x07}}},
        TerminalCase{"ControlYIsItsGlyph",
                     "\x19"
                     "A\x05"
                     "B",
                     {{0, 0,
                       "\x19"
                       "A\x05"
                       "B",
                       0x07}}},
        TerminalCase{"FormFeedClearsInTheCurrentAttributeAndHomes",
                     "abc\r\ndef" + esc + "[44m\x0cX",
                     {{0, 0, "X  ", 0x17}, {1, 0, "   ", 0x17}, {24, 79, " ", 0x17}}},
        TerminalCase{"ThePauseCodeIsItsGlyphWhereTheBoardTakesNone",
                     "Press a key \x01\r\n",
                     {{0, 0, "Press a key \x01", 0x07}}},
        TerminalCase{
            "ASequenceCutByALineEndIsDropped", esc + "[1;3\r\nA", {{0, 0, " ", 0x07}, {1, 0, "A", 0x07}}},
        TerminalCase{"ASequenceCutByAGlyphIsDroppedAndTheGlyphShows",
                     esc + "[31\xb0" + "A",
                     {{0, 0,
                       "\xb0"
                       "A",
                       0x07}}},
        TerminalCase{"EscapeRestartsASequence", esc + "[1;" + esc + "[31mA", {{0, 0, "A", 0x04}}},
        TerminalCase{"CancelDropsASequence", esc + "[31\x18" + "A", {{0, 0, "A", 0x07}}},
        TerminalCase{"DeleteInsideASequenceIsIgnored",
                     esc + "[3\x7f"
                           "1mA",
                     {{0, 0, "A", 0x04}}},
        TerminalCase{"ColonParametersAreNotActedOn", esc + "[38:5:1mA", {{0, 0, "A", 0x07}}},
        TerminalCase{"ControlZEndsTheText",
                     "AB\x1a"
                     "CD",
                     {{0, 0, "AB  ", 0x07}}},
        TerminalCase{"ALineFeedOnTheLastRowScrollsDownThePage",
                     repeated("\n", 30) + "X" + esc + "[1;1HY",
                     {{30, 0, "X", 0x07}, {6, 0, "Y", 0x07}}},
        TerminalCase{"TheRowScrolledInIsBlankInTheCurrentAttribute",
                     esc + "[25;1H" + esc + "[42m\nX",
                     {{25, 0, "X ", 0x27}, {24, 0, " ", 0x07}}}));

// Arguments are raw bytes, with rows and columns from 1. In ScrollAreaUp, 0a 01 01 01 03 50 reads
// as one line, top 1, left 1, bottom 3, right 80: rows 0 to 2 move and row 3 keeps its 4.
// ClearAreaFromTheCursor gives an attribute, then 2 rows and 3 columns counted from the cursor. In
// SetAttributeClearsBlinkAndBlinkSetsIt, 0x9f loses its top bit and shows as 0x1F until ^V ^B sets
// it again. In InsertModeEndsAtTheNextCommand, X pushes abc right, then the attribute command ends
// the mode, so Y overwrites the a: XYbc.
INSTANTIATE_TEST_SUITE_P(
    Avatar, AvatarTerminalCells,
    ::testing::Values(
        TerminalCase{
            "ControlLClearsInCyanAndHomes", "abc\r\ndef\x0cX", {{0, 0, "X ", 0x03}, {1, 0, "   ", 0x03}}},
        TerminalCase{"ControlYRepeatsACharacter",
                     "\x19"
                     "A\x05"
                     "\x19"
                     "B\x00"
                     "C"s,
                     {{0, 0, "AAAAAC ", 0x07}}},
        TerminalCase{"TextAfterARepeatAndBackspacesLeavesTheRestOfTheRepeat",
                     "\x19X\x05\b\b\bab",
                     {{0, 0, "XXabX ", 0x07}}},
        TerminalCase{"ARepeatAfterACursorMoveLeftLeavesTheTextRightOfIt",
                     "abcdef\x16\x05\x16\x05\x16\x05\x19Z\x02",
                     {{0, 0, "abcZZf ", 0x07}}},
        TerminalCase{"ControlYArgumentsAreRawBytes",
                     "\x19\x1a\x02"
                     "\x19-\x1a",
                     {{0, 0, "\x1a\x1a" + std::string(26, '-'), 0x07}}},
        TerminalCase{"ControlYOfALineEndActs",
                     "a\x19\n\x02"
                     "b",
                     {{2, 1, "b", 0x07}}},
        TerminalCase{"SetAttribute",
                     "\x16\x01\x1f"
                     "A\x16\x01\x1a"
                     "B",
                     {{0, 0, "A", 0x1F}, {0, 1, "B", 0x1A}}},
        TerminalCase{"SetAttributeClearsBlinkAndBlinkSetsIt",
                     "\x16\x01\x9f"
                     "A\x16\x02"
                     "B",
                     {{0, 0, "A", 0x1F}, {0, 1, "B", 0x9F}}},
        TerminalCase{
            "OneCellMovesStopAtTheEdges",
            "\x16\x03\x16\x05"
            "A\x16\x08\x05\x05\x16\x03\x16\x03"
            "U\x16\x04\x16\x04\x16\x04"
            "D\x16\x05\x16\x05"
            "L"
            "\x16\x08\x01\x50\x16\x06"
            "R",
            {{0, 0, "A", 0x07}, {2, 4, "U", 0x07}, {5, 5, "D", 0x07}, {5, 4, "L", 0x07}, {0, 79, "R", 0x07}}},
        TerminalCase{"ClearToTheEndOfTheLine",
                     "abcdef\x16\x08\x01\x03\x16\x01\x10\x16\x07",
                     {{0, 0, "ab", 0x07}, {0, 2, "    ", 0x10}, {0, 79, " ", 0x10}}},
        TerminalCase{"MoveToFromOneAndKeptOnTheScreen",
                     "\x16\x08\x03\x0a"
                     "X\x16\x08\x00\x00"
                     "Y\x16\x08\x63\x63"
                     "Z"s,
                     {{2, 9, "X", 0x07}, {0, 0, "Y", 0x07}, {24, 79, "Z", 0x07}}},
        TerminalCase{"InsertModePushesTheLineRight",
                     "abc\r\x16\x09"
                     "XY",
                     {{0, 0, "XYabc ", 0x07}}},
        TerminalCase{"InsertModeEndsAtTheNextCommand",
                     "abc\r\x16\x09"
                     "X\x16\x01\x07"
                     "Y",
                     {{0, 0, "XYbc ", 0x07}}},
        TerminalCase{"InsertModeGoesOnThroughRepeats",
                     "abc\r\x16\x09\x19-\x02\x16\x19\x01=\x01",
                     {{0, 0, "--=abc", 0x07}}},
        TerminalCase{"InsertModeDropsTheLastColumn",
                     std::string(79, '.') + "Z\x16\x03\r\x16\x09"
                                            "A",
                     {{0, 0, "A..", 0x07}, {0, 79, ".", 0x07}}},
        TerminalCase{"ScrollAreaUp",
                     "1\r\n2\r\n3\r\n4\x16\x0a\x01\x01\x01\x03\x50",
                     {{0, 0, "2", 0x07}, {1, 0, "3", 0x07}, {2, 0, " ", 0x07}, {3, 0, "4", 0x07}}},
        TerminalCase{"ScrollAreaDown",
                     "1\r\n2\r\n3\r\n4\x16\x0b\x01\x01\x01\x03\x50",
                     {{0, 0, " ", 0x07}, {1, 0, "1", 0x07}, {2, 0, "2", 0x07}, {3, 0, "4", 0x07}}},
        TerminalCase{"ScrollAreaDownOverRowsNotWrittenYet",
                     "1\x16\x0b\x01\x01\x01\x19\x50",
                     {{0, 0, " ", 0x07}, {1, 0, "1", 0x07}, {24, 0, " ", 0x07}}},
        TerminalCase{"ScrollAreaOfSomeColumns",
                     "ab\r\ncd\x16\x0a\x01\x01\x01\x02\x01",
                     {{0, 0, "cb", 0x07}, {1, 0, " d", 0x07}}},
        TerminalCase{"ScrollAreaByNoneOrAllLinesClearsIt",
                     "1\r\n2\r\n3\x16\x01\x40\x16\x0a\x00\x01\x01\x02\x50"
                     "\x16\x0b\x09\x03\x01\x03\x01"s,
                     {{0, 0, " ", 0x40}, {1, 0, " ", 0x40}, {2, 0, " ", 0x40}, {2, 1, " ", 0x07}}},
        TerminalCase{"ScrollAreaUpsideDownDoesNothing",
                     "1\r\n2\x16\x0a\x01\x02\x01\x01\x50",
                     {{0, 0, "1", 0x07}, {1, 0, "2", 0x07}}},
        TerminalCase{"ClearAreaFromTheCursor",
                     "abcdef\r\nghijkl\x16\x08\x01\x02\x16\x0c\x1e\x02\x03"
                     "X",
                     {{0, 0, "a", 0x07},
                      {0, 1, "X  ", 0x1E},
                      {0, 4, "ef", 0x07},
                      {1, 0, "g", 0x07},
                      {1, 1, "   ", 0x1E},
                      {1, 4, "kl", 0x07}}},
        TerminalCase{"FillAreaFromTheCursorKeptOnTheScreen",
                     "\x16\x08\x19\x4f\x16\x0d\x4e#\x05\x05",
                     {{24, 78, "##", 0x4E}, {23, 78, "  ", 0x07}}},
        TerminalCase{
            "DeleteCharacter", "abcdef\r\x16\x01\x20\x16\x0e", {{0, 0, "bcdef ", 0x07}, {0, 79, " ", 0x20}}},
        TerminalCase{"RepeatPattern",
                     "\x16\x19\x02-=\x03"
                     "X",
                     {{0, 0, "-=-=-=X", 0x07}}},
        TerminalCase{"RepeatPatternTakesLineEndsAndShowsOtherCodes",
                     "\x16\x19\x04"
                     "a\r\n\x1b\x02",
                     {{0, 0, "a", 0x07},
                      {1, 0,
                       "\x1b"
                       "a",
                       0x07},
                      {2, 0, "\x1b", 0x07}}},
        // Each piece of the pattern between its line ends is text, which the terminal may read
        // past: here the pattern ends the file.
        TerminalCase{"RepeatPatternWithLineEndsAtTheEndOfTheFile",
                     "\x16\x19\x02"
                     "a\n\x02",
                     {{0, 0, "a", 0x07}, {1, 0, " a", 0x07}}},
        TerminalCase{"RepeatOfAnEmptyPattern",
                     "\x16\x19\x00\x05"
                     "X"s,
                     {{0, 0, "X", 0x07}}},
        // A ^V before a byte that is no command: ▬, and the byte read on its own.
        TerminalCase{"ControlVBeforeTextIsItsGlyph",
                     "\x16\x7f"
                     "A\x16"
                     "B\x16\xff",
                     {{0, 0,
                       "\x16\x7f"
                       "A\x16"
                       "B\x16\xff",
                       0x07}}},
        TerminalCase{"ControlVBeforeANulShowsAlone", "\x16\x00X"s, {{0, 0, "\x16X ", 0x07}}},
        TerminalCase{"ControlVBeforeOtherControlCodes",
                     "\x16\x0f\x16\x10\x16\x18\x16\x1e",
                     {{0, 0, "\x16\x0f\x16\x10\x16\x18\x16\x1e", 0x07}}},
        TerminalCase{"ControlVBeforeAnotherCommand",
                     "\x16\x16\x01\x1f"
                     "B",
                     {{0, 0, "\x16", 0x07}, {0, 1, "B", 0x1F}}},
        TerminalCase{
            "ControlVBeforeASequence", "\x16" + esc + "[31mA", {{0, 0, "\x16", 0x07}, {0, 1, "A", 0x04}}},
        TerminalCase{"ControlVBeforeControlZ",
                     "\x16\x1a"
                     "A",
                     {{0, 0, "\x16 ", 0x07}}},
        TerminalCase{"AnsiAndAvatarTogether",
                     esc +
                         "[31m\x16\x02"
                         "A\x16\x01\x03" +
                         esc + "[1mB",
                     {{0, 0, "A", 0x84}, {0, 1, "B", 0x0B}}},
        TerminalCase{"AvatarCutsAnAnsiSequence",
                     esc + "[31\x16\x01\x1e"
                           "A",
                     {{0, 0, "A", 0x1E}}}));

// The first case expects two blanks after "key": the one in the text, in column 11, and the
// untouched cell in column 12, where 01 would have drawn its glyph. The last case shows that the
// switch changes 01 alone among the low codes 01 to 04.
INSTANTIATE_TEST_SUITE_P(
    BoardPause, PauseCodeCells,
    ::testing::Values(TerminalCase{"APromptsPauseShowsNothing",
                                   "Press a key \x01\r\nNext",
                                   {{0, 0, "Press a key  ", 0x07}, {1, 0, "Next", 0x07}}},
                      TerminalCase{"APauseMovesNothing",
                                   "A\x01\x01"
                                   "B",
                                   {{0, 0, "AB ", 0x07}}},
                      TerminalCase{
                          "OtherControlCodesStayGlyphs", "\x02\x03\x04", {{0, 0, "\x02\x03\x04", 0x07}}}));

// Each pause is noted as the row the cursor was in when 01 came. The two pauses here are at the
// ends of the first and third lines, so the list is 0 and 2, and the line without a pause adds
// nothing.
TEST(CallerTerminalPause, TheBoardsPausesAreNoted) {
  const RenderedDisplay rendered =
      renderDisplayFile("one\x01\r\ntwo\r\nthree\x01", {CallerTerminalKind::ansiBbs, true});
  EXPECT_EQ(rendered.pauseRows, (std::vector<int>{0, 2}));
  // With the switch off the same byte is plain text, so it must leave no entry.
  EXPECT_TRUE(renderDisplayFile("one\x01", ansiBbs).pauseRows.empty());
}

// A menu as art editors save it and boards send it to ANSI-BBS callers: 80-column rows with no
// line end (the PC wraps them at once), a title with stray ^V bytes, a menu line with a ^V before
// a blank, ♥ and ☺ drawn as art, a blinking prompt, and a logo of colour runs long enough to
// scroll the screen. Every row of the frame keeps its right edge in column 79.
const std::string menuTitle = " . \x16\x16 . The Pithy Board . \x16\x16 . ";
// The 01 and 03 in this text reach the page as glyphs because the menu is rendered with the pause
// code switched off.
const std::string menuItem = " [\x03] Bulletins  \x16 \xdb\xdb  [\x01] Who is on";

// Built by appending: GCC 12 takes some sums of strings for overlapping copies.
std::string menuArt() {
  // Starts with 0, so it wipes whatever was set before it: bright (8) plus blue (1) on blue gives
  // 0x19, the value expected at the corners. It is sent again before each right edge, since the
  // text between the edges has its own colours.
  const std::string frame = "\x1b[0;1;34;44m";
  std::string art = "\x1b[2J";
  // One corner, 78 bars and one corner are exactly 80 cells, so the terminal wraps after the last
  // and the next row starts without a line end. A cell more or less would shift every row below.
  art.append(frame).append("\xc9").append(78, '\xcd').append("\xbb");
  // The padding fills the row to its 78 inner cells, whatever the length of the title. A title or
  // menu item longer than 78 would make the unsigned subtraction wrap round to a huge count.
  art.append("\xba\x1b[0;1;33;44m").append(menuTitle).append(78 - menuTitle.size(), ' ');
  art.append(frame).append("\xba");
  art.append("\xba\x1b[0;37;44m").append(menuItem).append(78 - menuItem.size(), ' ');
  art.append(frame).append("\xba");
  art.append("\xc8").append(78, '\xcd').append("\xbc");
  // The bottom frame row has already wrapped to row 4, so this line end leaves row 4 blank and the
  // prompt lands in row 5. The logo then starts in row 6.
  art.append("\x1b[0m\r\n\x1b[5;1;31mSelect:\x1b[0m \r\n");
  for (int row = 0; row < 30; ++row) {  // runs of 8 half blocks, 79 cells a row
    // Nine runs of 8 and one of 7. With 80 cells the row would wrap by itself, and its line end
    // would then leave a blank row between any two logo rows.
    for (int run = 0; run < 10; ++run) {
      // The colour moves on by one with each run and each row, going round 31 to 37. Black, 30,
      // never comes up, so every run can be told from an empty cell.
      art.append("\x1b[").append(std::to_string(31 + (row + run) % 7)).append("m");
      art.append(run < 9 ? 8 : 7, run % 2 ? '\xdf' : '\xdc');
    }
    art.append("\r\n");
  }
  return art.append("\x1b[0m");
}

TEST(CallerTerminalArt, AMenuShowsAsACallersAnsiBbsTerminalShowsIt) {
  const CallerPage page = renderDisplayFile(menuArt(), ansiBbs).page;
  // Rows 0 to 3 are the frame, 4 is blank, 5 the prompt and 6 to 35 the logo. The row after the
  // last line end is blank and not counted. This is an ASSERT because the cells read below are in
  // rows that must exist.
  ASSERT_EQ(page.rowsInUse(), 36) << "4 frame rows, the row the wrap left, the prompt, 30 logo rows";
  const std::uint8_t corners[4][2] = {{0xc9, 0xbb}, {0xba, 0xba}, {0xba, 0xba}, {0xc8, 0xbc}};
  for (int row = 0; row < 4; ++row) {
    for (const int column : {0, 79}) {
      // The column is 0 or 79, so dividing by 79 gives 0 for the left edge and 1 for the right
      // one, the index into the pair of corner bytes.
      EXPECT_EQ(page.cell(row, column).character, corners[row][column / 79]) << "row " << row;
      EXPECT_EQ(page.cell(row, column).attribute, 0x19) << "row " << row;
    }
  }
  for (std::size_t i = 0; i < menuTitle.size(); ++i) {
    // Text starts in column 1, after the frame's left edge. Bright yellow on blue is 6 plus 8 over
    // background 1, hence 0x1E; the menu line below is plain white on blue, 0x17.
    EXPECT_EQ(page.cell(1, 1 + static_cast<int>(i)),
              (PageCell{static_cast<std::uint8_t>(menuTitle[i]), 0x1E}))
        << "title cell " << i;
  }
  for (std::size_t i = 0; i < menuItem.size(); ++i) {
    EXPECT_EQ(page.cell(2, 1 + static_cast<int>(i)), (PageCell{static_cast<std::uint8_t>(menuItem[i]), 0x17}))
        << "menu cell " << i;
  }
  EXPECT_EQ(page.cell(4, 0), (PageCell{' ', 0x07})) << "the wrap after column 80 and the line end";
  EXPECT_EQ(page.cell(5, 0), (PageCell{'S', 0x8C})) << "bright red, blinking";
  // Turns an SGR colour number into the PC's by swapping its lowest and highest bit: 1 becomes 4,
  // 3 becomes 6, and 0, 2, 5 and 7 stay. The background is black, so the result is already the
  // whole attribute.
  constexpr std::uint8_t pcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The first logo row, the one in page row 24, which is the last row of the screen before
  // anything scrolls, and the last one, in page row 35, which came in by scrolling.
  for (const int row : {0, 18, 29}) {
    for (int run = 0; run < 10; ++run) {
      const PageCell cell{static_cast<std::uint8_t>(run % 2 ? 0xdf : 0xdc), pcOfAnsi[1 + (row + run) % 7]};
      // Every run before the tenth is 8 cells long, so run number `run` starts in column run * 8.
      // The index 1 + (row + run) % 7 mirrors the 31 + (row + run) % 7 that built the art; change
      // both together.
      EXPECT_EQ(page.cell(6 + row, run * 8), cell) << "logo row " << row << " run " << run;
    }
    // The cell no run reached: a row that was on the screen from the start is blank in light gray;
    // one that scrolled in is blank in the colour of the run before the line end, as on the PC.
    const std::uint8_t scrolledIn = 6 + row >= callerScreenRows ? pcOfAnsi[1 + (row - 1 + 9) % 7] : 0x07;
    // For logo row 29 the run before the line end is run 9 of row 28: (28 + 9) % 7 is 2, index 3
    // holds 6, so the blank is expected in 0x06. Rows 0 and 18 expect 0x07.
    EXPECT_EQ(page.cell(6 + row, 79), (PageCell{' ', scrolledIn})) << "logo row " << row;
  }
}

TEST(CallerTerminalPage, StopsAfterItsLastRowWithALineThatSaysSo) {
  // 500 lines more than the page takes, so the limit is met well before the input ends.
  const RenderedDisplay rendered = renderDisplayFile(repeated("line\r\n", maxPageRows + 500), ansiBbs);
  EXPECT_TRUE(rendered.cutAtRowLimit);
  // The notice has a row of its own after the last ordinary one, so the page ends up one row
  // longer than the limit and no text is overwritten, as the check of the row before it shows.
  ASSERT_EQ(rendered.page.rowsInUse(), maxPageRows + 1);
  EXPECT_EQ(rendered.page.cell(maxPageRows - 1, 0).character, 'l');
  std::string lastLine;
  for (const PageCell cell : rendered.page.row(maxPageRows))
    lastLine.push_back(static_cast<char>(cell.character));
  // Just the start of the row is compared, since the row is wider than the notice.
  EXPECT_EQ(lastLine.substr(0, rowLimitNotice.size()), rowLimitNotice);
  // The last column carries the notice's attribute too: the colour runs across the whole row, not
  // just under the words.
  EXPECT_EQ(rendered.page.cell(maxPageRows, 79).attribute, noticeAttribute);
}

TEST(CallerTerminalPage, AFileThatEndsOnItsLastRowIsWhole) {
  // Row 10000 is the last: the line feed after it waits for something that needs a new row.
  const RenderedDisplay rendered =
      renderDisplayFile(repeated("line\r\n", maxPageRows) + "\x1b[0m\r", ansiBbs);
  // Neither the colour reset nor the carriage return after the final line feed needs a new row, so
  // the waiting line feed is never carried out and the file doesn't count as cut.
  EXPECT_FALSE(rendered.cutAtRowLimit);
  EXPECT_EQ(rendered.page.rowsInUse(), maxPageRows);
}

TEST(CallerTerminalPage, BlankRowsAtTheEndAreNotInUseButColouredOnesAre) {
  EXPECT_EQ(renderDisplayFile("a\r\n\r\n\r\n", ansiBbs).page.rowsInUse(), 1);
  // The red blank stands in row 2, so the count is 3 and takes in the empty row 1 above it. The
  // line end after it adds nothing.
  EXPECT_EQ(renderDisplayFile("a\r\n\r\n\x1b[41m \r\n", ansiBbs).page.rowsInUse(), 3);
  // Bright, blink and foreground don't show on a blank cell. With a black background these three
  // cells look empty, and the page has no row in use.
  EXPECT_EQ(renderDisplayFile("\x1b[5;1H\x1b[1;5;37m   ", ansiBbs).page.rowsInUse(), 0);
}

TEST(CallerTerminalPage, ReportsWhereTheTextEnded) {
  const RenderedDisplay endedEarly = renderDisplayFile("a\r\nb\x1a\r\n\r\nc", ansiBbs);
  EXPECT_TRUE(endedEarly.endedAtControlZ);
  // The row the cursor stood in when ^Z came. The two line ends and the c after ^Z are not read,
  // or this would be 3.
  EXPECT_EQ(endedEarly.endRow, 1);
  const RenderedDisplay whole = renderDisplayFile("a\r\nb\r\n", ansiBbs);
  EXPECT_FALSE(whole.endedAtControlZ);
  // The final line end moves the cursor into row 2, which is blank. The end row follows the cursor
  // and can lie below the last row in use.
  EXPECT_EQ(whole.endRow, 2);
}

// Builds a record by position: 7 bytes of mark, 35 of title, 20 of author, 20 of group and 8 of
// date make 90, and NULs fill up to offset 104, where the comment count stands. A title over 35
// bytes or an author over 20 would make the padding length wrap round, so callers must keep within
// those widths.
std::string sauceRecord(std::string_view title, std::string_view author, std::uint8_t commentLines) {
  std::string record = "SAUCE00";
  // The title is padded with blanks and the author with NULs, so the tests that read both back
  // cover both kinds of padding: neither may be left in the result.
  record += std::string(title).append(35 - title.size(), ' ');
  record += std::string(author).append(20 - author.size(), '\0');
  record += std::string(20, ' ');  // group
  record += "20261220";
  record.resize(104, '\0');
  record.push_back(static_cast<char>(commentLines));
  // NULs fill the rest. The record must have exactly this size because it is found by its distance
  // from the end of the file.
  record.resize(sauceRecordSize, '\0');
  return record;
}

TEST(CallerTerminalSauce, TitleAndAuthorComeFromTheRecordAfterTheText) {
  // One comment block: its 5-byte mark and a single line of 64 bytes, which matches the count of 1
  // given to the record below.
  const std::string comment = "COMNT" + std::string(64, 'c');
  const RenderedDisplay rendered =
      renderDisplayFile("Art\r\n\x1a" + comment + sauceRecord("The Title", "Someone", 1), ansiBbs);
  // An ASSERT, because the lines below read through the optional and must not run when it is
  // empty.
  ASSERT_TRUE(rendered.sauce.has_value());
  EXPECT_EQ(rendered.sauce->title, "The Title");
  EXPECT_EQ(rendered.sauce->author, "Someone");
  EXPECT_EQ(rendered.page.rowsInUse(), 1);
}

TEST(CallerTerminalSauce, ARecordWithoutControlZOrCommentsIsNotShown) {
  const std::string file =
      "Art" + sauceRecord("T", "", 2);  // the comment count promises lines that are not there
  const RenderedDisplay rendered = renderDisplayFile(file, avatar);
  ASSERT_TRUE(rendered.sauce.has_value());
  EXPECT_EQ(rendered.sauce->title, "T");
  // Without a ^Z in the file nothing but the record's own mark ends the text, so the record has to
  // be taken off before the rest is drawn. The false comment count must not cost the text either:
  // "Art" still fills one row.
  EXPECT_EQ(rendered.page.rowsInUse(), 1);
  // The cell right after "Art". If the record were drawn, the S of its mark would stand here.
  EXPECT_EQ(rendered.page.cell(0, 3).character, ' ');
}

TEST(CallerTerminalSauce, AFileWithoutARecordHasNone) {
  EXPECT_FALSE(
      renderDisplayFile("SAUCE at the start is text" + std::string(200, ' '), ansiBbs).sauce.has_value());
  // Five bytes, far less than a record, so the search for one mustn't reach back before the start
  // of the file.
  EXPECT_FALSE(renderDisplayFile("short", ansiBbs).sauce.has_value());
}

// The parser keeps a sequence across pieces of input cut anywhere: every cut of a file gives the
// page the whole file gives.
TEST(DisplayParserPieces, AnyCutGivesTheSamePage) {
  // An ANSI colour sequence, a repeated pattern, a cursor position, an Avatar move, a scrolled
  // area and a repeat, so cuts fall inside every one of them. The last command is complete, so
  // nothing is left waiting when the second piece has been fed.
  const std::string file =
      "\x1b[1;33;44mAB\x16\x19\x02-=\x03\x1b[2;5HC\x16\x08\x03\x03\x16\x0a\x01\x01\x01\x02\x50\x19Z\x04";
  const RenderedDisplay whole = renderDisplayFile(file, avatar);
  // From 1 to one less than the size, so neither piece is ever empty.
  for (std::size_t cut = 1; cut < file.size(); ++cut) {
    // A new page, terminal and parser for each cut, or cells and half-read sequences of the cut
    // before would carry over. The parser drives the terminal, which writes to the page, so they
    // are declared in that order and the ones relied on are destroyed last.
    CallerPage page;
    CallerTerminal terminal(page);
    DisplayParser parser(terminal, avatar);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    parser.feed(std::span<const std::uint8_t>(bytes, cut));
    parser.feed(std::span<const std::uint8_t>(bytes + cut, file.size() - cut));
    // Compared before any cell, so the loops below read rows that both pages have.
    ASSERT_EQ(page.rows(), whole.page.rows()) << "cut at " << cut;
    for (int row = 0; row < page.rows(); ++row) {
      for (int column = 0; column < CallerPage::columns; ++column) {
        ASSERT_EQ(page.cell(row, column), whole.page.cell(row, column)) << "cut at " << cut;
      }
    }
  }
}

// A file read in pieces, with more text than is held back and a SAUCE record at its end, gives
// the page and the record of the whole file however it is cut.
TEST(DisplayRendererPieces, AnyCutGivesTheSamePageAndRecord) {
  std::string file;
  // Goes on until the text alone is 4000 bytes longer than maxSauceSpan, so some of it must
  // already be drawn while later pieces are still to come.
  for (int row = 0; file.size() < maxSauceSpan + 4000; ++row) {
    file += "\x1b[" + std::to_string(31 + row % 7) + "mrow " + std::to_string(row) + "\r\n";
  }
  file +=
      "\x1a"
      "COMNT" +
      std::string(64, 'c') + sauceRecord("Pieces", "Cutter", 1);
  const RenderedDisplay whole = renderDisplayFile(file, avatar);
  ASSERT_TRUE(whole.sauce.has_value());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  // The first two sizes cut the file into many pieces. The last two leave a second piece of 100
  // bytes and of one byte, both shorter than the SAUCE record, so the cut falls inside the record
  // itself.
  for (const std::size_t piece : {std::size_t{1000}, std::size_t{4093}, file.size() - 100, file.size() - 1}) {
    DisplayRenderer renderer(avatar);
    for (std::size_t at = 0; at < file.size(); at += piece) {
      renderer.feed(std::span<const std::uint8_t>(bytes + at, std::min(piece, file.size() - at)));
    }
    // Called once, after the last piece. Before it, the renderer can't tell whether the latest
    // bytes are text or the record at the end of the file.
    const RenderedDisplay pieces = renderer.finish();
    ASSERT_TRUE(pieces.sauce.has_value()) << "pieces of " << piece;
    EXPECT_EQ(pieces.sauce->title, "Pieces");
    ASSERT_EQ(pieces.page.rowsInUse(), whole.page.rowsInUse()) << "pieces of " << piece;
    for (int row = 0; row < whole.page.rowsInUse(); ++row) {
      for (int column = 0; column < CallerPage::columns; ++column) {
        ASSERT_EQ(pieces.page.cell(row, column), whole.page.cell(row, column)) << "pieces of " << piece;
      }
    }
  }
}

// Avatar art of every kind the parser takes in its loop for such art (runs of text, attributes,
// repeats, line ends) and of the kinds it leaves to its byte-by-byte path (other commands, ^V
// before a byte that is no command, repeats of line ends and of NUL, controls, ANSI sequences,
// insert mode), over enough rows to scroll; made from a fixed seed.
std::string mixedAvatarArt() {
  std::uint32_t state = 7;
  // Gives a number from 0 to n - 1, so n must not be 0. The state wraps round as unsigned
  // arithmetic does, and the low 8 bits are dropped because in a generator of this kind they
  // repeat after very few steps.
  const auto next = [&](std::uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  const std::string glyphs = "\xdb\xb1\xc4 Az\x01\x03\xff";
  // The first three are drawn as glyphs and the other five are controls; the choice of the
  // repeated byte below relies on this order. The NUL is added as a character of its own, so it
  // counts towards the size.
  const std::string repeatable = "\xdb\xb0-\r\n\b\t"s + '\0';
  std::string art;
  while (art.size() < 30000) {
    // Sixteen equally likely kinds: 0 to 14 have their labels and default takes 15. Text has three
    // of them, repeats and attributes two each.
    switch (next(16)) {
      case 0:
      case 1:
      case 2:
        for (std::uint32_t n = 1 + next(20); n > 0; --n) art += glyphs[next(glyphs.size())];
        break;
      case 3:
      case 4:
        art += "\x19";
        // One time in three any of the eight bytes, otherwise one of the three glyphs. Repeats of
        // controls are therefore present but rarer than repeats of glyphs.
        art += repeatable[next(3) == 0 ? next(repeatable.size()) : next(3)];
        // Mostly 0 to 17, and one time in four up to 255, which is more than three rows of glyphs.
        // Zero is a valid count and draws nothing.
        art += static_cast<char>(next(4) == 0 ? next(256) : next(18));
        break;
      case 5:
      case 6:
        art += "\x16\x01";
        // Any byte, including those with the top bit set, which the set-attribute command drops.
        art += static_cast<char>(next(256));
        break;
      case 7: art += next(2) == 0 ? "\r\n" : "\n"; break;
      case 8: art += "\x16"s + static_cast<char>(2 + next(6)); break;  // blink, moves, clear to the end
      // Rows go up to 26 and columns to 82, a little past the 25 by 80 screen, so some moves have
      // to be held at its edges.
      case 9: art += "\x16\x08"s + static_cast<char>(1 + next(26)) + static_cast<char>(1 + next(82)); break;
      case 10: art += next(4) == 0 ? "\x16\x09" : "\x16\x0e"; break;  // insert mode, delete
      // A pattern of length 3 with a carriage return inside, repeated 0 to 4 times. The pattern is
      // a separate string because the a would otherwise be read as part of the escape \x03.
      case 11: art += "\x16\x19\x03" + std::string("a\rb") + static_cast<char>(next(5)); break;
      case 12: art += "\x16"s + static_cast<char>(0x20 + next(0x60)); break;  // ^V and no command
      case 13: art += "\x1b[" + std::to_string(30 + next(8)) + "m"; break;
      case 14: art += "\b\t"; break;
      // A form feed comes about once in 640 rounds, since it clears the screen and sends the
      // cursor home. Otherwise this fills an area of 2 rows and 5 columns with # in 0x1e.
      default: art += next(40) == 0 ? "\x0c" : "\x16\x0d\x1e#\x02\x05"; break;
    }
  }
  return art;
}

// A failed ASSERT leaves this function but not the test that called it, so after a mismatch the
// caller still tries its other piece sizes. The context in each message tells which one failed.
void expectSamePage(const CallerPage& page, const CallerPage& whole, const std::string& context) {
  ASSERT_EQ(page.rows(), whole.rows()) << context;
  for (int row = 0; row < page.rows(); ++row) {
    for (int column = 0; column < CallerPage::columns; ++column) {
      ASSERT_EQ(page.cell(row, column), whole.cell(row, column))
          << context << ", row " << row << " column " << column;
    }
  }
}

// The art fed whole takes the parser's loop for Avatar art; fed a byte or a few bytes at a time,
// no command stands whole in a piece and the bytes go the byte-by-byte way: the same page.
TEST(DisplayParserPieces, AvatarArtGivesTheSamePageFedWholeOrByteByByte) {
  const std::string art = mixedAvatarArt();
  const RenderedDisplay whole = renderDisplayFile(art, avatar);
  // Guards the art itself: if it didn't scroll, the comparisons below would pass without touching
  // rows that scrolled in.
  ASSERT_GT(whole.page.rows(), callerScreenRows);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(art.data());
  // Pieces of 300 bytes hold many whole commands and may still end in the middle of one, so text
  // fed that way mixes uncut and cut commands on one page.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{300}}) {
    CallerPage page;
    CallerTerminal terminal(page);
    DisplayParser parser(terminal, avatar);
    for (std::size_t at = 0; at < art.size(); at += piece) {
      parser.feed(std::span<const std::uint8_t>(bytes + at, std::min(piece, art.size() - at)));
    }
    expectSamePage(page, whole.page, "pieces of " + std::to_string(piece));
  }
}

TEST(DisplayParserPieces, ParametersAreBoundedAndManyAreKeptAsSixteen) {
  // Stands in for the terminal. Each callback answers goOn, so the parser keeps reading to the end
  // of the input, and nothing but the latest control sequence is kept.
  struct Recorder : ParserActions {
    ControlSequence last;
    ParserFlow text(std::span<const std::uint8_t>) override { return ParserFlow::goOn; }
    ParserFlow control(std::uint8_t) override { return ParserFlow::goOn; }
    ParserFlow sequence(const ControlSequence& s) override {
      // Copied, so the values are still there for the checks after the parser has finished with
      // its own.
      last = s;
      return ParserFlow::goOn;
    }
    ParserFlow avatar(const AvatarCommand&) override { return ParserFlow::goOn; }
  } recorder;
  DisplayParser parser(recorder, ansiBbs);
  // One number far above 32 bits, forty times 1, and a final 7: 42 parameters in all.
  const std::string bytes = "\x1b[99999999999;" + repeated("1;", 40) + "7m";
  parser.feed(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(recorder.last.count, ControlSequence::maxParameters);
  // Too large a number is held at the maximum instead of wrapping round to some small value.
  EXPECT_EQ(recorder.last.parameters[0], ControlSequence::maxValue);
  // The sixteenth slot holds the 1 that came sixteenth. The parameters after it are dropped, so
  // the 7 at the end must not overwrite it.
  EXPECT_EQ(recorder.last.parameters[15], 1u);
  // The surplus parameters don't spoil the sequence: it is still read to its final byte and
  // delivered.
  EXPECT_EQ(recorder.last.final, 'm');
}

}  // namespace
}  // namespace pithy
