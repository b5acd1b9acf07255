// SPDX-License-Identifier: MIT
// The editor's line entry and colour browser on the test console: echo, Backspace, the bell, the
// length limit, capitals, extended keys, and the colour cycle with its wraps and padding.
//
// Screen rows and columns count from 1.
#include <gtest/gtest.h>

#include "editor/field_editors.h"
#include "tests/support/editor_board.h"

namespace pithy {
namespace {

using testing::extendedKey;
using testing::scanLeft;
using testing::scanRight;

// An entry limited to 40 characters is checked over 42 cells, which from column 35 end in column
// 76, still inside an 80-column row.
constexpr int entryRow = 10;
constexpr int entryColumn = 35;

// Counts only the bells in the console's event list, so an event of another kind does not disturb
// the expected number.
int bellsOf(const TestConsole& t) {
  int bells = 0;
  for (const ConsoleEvent& e : t.events()) bells += e.kind == ConsoleEvent::Kind::bell ? 1 : 0;
  return bells;
}

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters and digits; the keys must end with Enter, as the entry would otherwise still be
// waiting.
struct LineCase {
  const char* name;
  std::string keys;
  std::size_t maxLength;
  bool upperCase;
  std::string result;
  int bells;
  // Rows that leave this out are plain text, where a quote mark uses up room like any other
  // character.
  EntryKind kind = EntryKind::text;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of LineCase; a failure
// then names the row.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class EditLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(EditLine, ReturnsWhatIsShownAndRingsForRefusedKeys) {
  const LineCase& c = GetParam();
  TestConsole t;
  // The column comes first here and in text() and attribute(), but browseColour() further down
  // takes the row first.
  t.console().moveCursor(entryColumn, entryRow);
  t.console().textColour(14);
  t.keys().type(c.keys);
  EXPECT_EQ(editLine(t.console(), c.maxLength, c.upperCase, c.kind), c.result);
  EXPECT_EQ(t.keys().remaining(), 0u) << "Enter ends the entry and nothing is read after it";
  EXPECT_EQ(bellsOf(t), c.bells);
  // The echo stands from the entry's first cell, in the console colour; erased cells are blank.
  const int width = static_cast<int>(c.maxLength) + 2;
  // The two cells beyond the limit are room for a path's quote marks: with limit 5, "ABCDE" in its
  // marks fills all 7. With limit 3, ABC must be followed by two blanks, so an echoed but refused
  // key shows up. A result longer than the width would make the unsigned subtraction wrap.
  EXPECT_EQ(t.text(entryColumn, entryRow, width), c.result + std::string(width - c.result.size(), ' '));
  for (std::size_t i = 0; i < c.result.size(); ++i) {
    EXPECT_EQ(t.attribute(entryColumn + static_cast<int>(i), entryRow), 0x0E) << "cell " << i;
  }
  EXPECT_EQ(t.console().cursorColumn(), entryColumn + static_cast<int>(c.result.size()));
  EXPECT_EQ(t.console().cursorRow(), entryRow);
}

// With limit 5, the path keys "abcde""x take the opening mark free, fill up with abcde and take
// one closing mark free; the second mark and the x ring, 2 bells. As text, "abcde" counts its
// first mark, is full after d, and rings for e and the last mark. The literal with control
// characters is split before b because \x01b would be read as a single hex escape.
INSTANTIATE_TEST_SUITE_P(
    Table, EditLine,
    ::testing::Values(
        LineCase{"enterAtOnceGivesEmptyText", "\r", 40, true, "", 0},
        LineCase{"capitalsWhenAsked", "c:\\bbs\\pithy-1.ans\r", 40, true, "C:\\BBS\\PITHY-1.ANS", 0},
        LineCase{"asTypedOtherwise", "Hit [Enter], ok?~\r", 40, false, "Hit [Enter], ok?~", 0},
        LineCase{"backspaceErasesTheLastCharacter", "abc\b\bd\r", 40, true, "AD", 0},
        LineCase{"backspaceOnEmptyTextRings", "\b\bq\r", 40, true, "Q", 2},
        LineCase{"keysBeyondTheLimitRing", "abcde\r", 3, true, "ABC", 2},
        LineCase{"backspaceStillErasesWhenFull", "abcd\bx\r", 3, true, "ABX", 1},
        LineCase{"enterWhenFullDoesNotRing", "ab\r", 2, false, "ab", 0},
        LineCase{"extendedKeyTypesItsScanCode", "a" + extendedKey(scanLeft) + "\r", 40, true, "AK", 0},
        LineCase{"extendedKeyWhenFullRingsTwice", "abc" + extendedKey(scanLeft) + "\r", 3, true, "ABC", 2},
        LineCase{"controlAndHighCharactersAreIgnored",
                 "a\x1b\t\x7f\xe1\x01"
                 "b\r",
                 40, false, "ab", 0},
        LineCase{"fortyCharacters", std::string(45, 'x') + "\r", 40, true, std::string(40, 'X'), 5},
        // A path's quote marks do not count: the opening one, and the closing one after a full path.
        LineCase{"pathInQuoteMarks", "\"abcde\"\r", 5, true, "\"ABCDE\"", 0, EntryKind::path},
        LineCase{"pathAfterItsOpeningMarkIsFull", "\"abcdef\r", 5, true, "\"ABCDE", 1, EntryKind::path},
        LineCase{"pathTakesOneClosingMark", "\"abcde\"\"x\r", 5, true, "\"ABCDE\"", 2, EntryKind::path},
        LineCase{"pathWithoutOpeningMarkHasNoRoomForOne", "abcde\"\r", 5, true, "ABCDE", 1, EntryKind::path},
        LineCase{"textCountsItsQuoteMarks", "\"abcde\"\r", 5, false, "\"abcd", 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct QuotesCase {
  const char* typed;
  const char* path;
};

// A DOS path holds no quote mark: those at its start and end go, others stay for the checks to see.
TEST(EditLine, APathLosesTheQuoteMarksAroundIt) {
  // Marks go from either end without needing a partner, and doubled ones go too; a path of nothing
  // but marks becomes empty.
  const QuotesCase cases[] = {
      {"\"C:\\BBS\\TEXT\\NEW.ANS\"", "C:\\BBS\\TEXT\\NEW.ANS"},
      {"\"C:\\MY BBS\\\"", "C:\\MY BBS\\"},
      {"\"PITHY.ANS", "PITHY.ANS"},
      {"PITHY.ANS\"", "PITHY.ANS"},
      {"\"\"PITHY.ANS\"\"", "PITHY.ANS"},
      {"\"\"", ""},
      {"PITHY.ANS", "PITHY.ANS"},
      {"C:\\\"A\"\\B", "C:\\\"A\"\\B"},
  };
  for (const QuotesCase& c : cases) EXPECT_EQ(withoutSurroundingQuotes(c.typed), c.path) << c.typed;
}

constexpr int colourRow = 13;
constexpr int colourColumn = 35;

// The start may lie outside the named colours 0 to 15, as 16 and 200 do in the table; the result
// is then reached from black.
struct BrowseCase {
  const char* name;
  ColourNumber start;
  std::string keys;
  ColourNumber result;
};

void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.name; }

class BrowseColour : public ::testing::TestWithParam<BrowseCase> {};

TEST_P(BrowseColour, ReturnsTheColourShownAtEnter) {
  const BrowseCase& c = GetParam();
  TestConsole t;
  VideoScreen screen{t.console()};
  // The menu showed the field's name there, with an old longer text behind it; whatever the
  // browser leaves after the name it shows is blank.
  writeVideoText(screen, colourRow, colourColumn - 1, 14, 0, std::string(colourName(c.start)) + "   ");
  t.keys().type(c.keys);
  EXPECT_EQ(browseColour(screen, colourRow, colourColumn, c.start), c.result);
  EXPECT_EQ(t.keys().remaining(), 0u);
  const std::string name(colourName(c.result));
  // Cells after the name must be blank even when the previous name was longer. The subtraction
  // needs names of at most 18 characters.
  EXPECT_EQ(t.text(colourColumn, colourRow, 18), name + std::string(18 - name.size(), ' '));
  for (int i = 0; i < static_cast<int>(name.size()); ++i) {
    // With black as background the attribute equals the colour number, so the two compare
    // directly.
    EXPECT_EQ(t.attribute(colourColumn + i, colourRow), c.result) << "the name in its own colour on black";
  }
  // The help takes 47 cells, columns 2 to 48. The attribute checks at both ends show that it is
  // overwritten with blanks in its own colour, 0x0B.
  EXPECT_EQ(t.text(2, 23, 47), std::string(47, ' ')) << "help text blanked";
  EXPECT_EQ(t.attribute(2, 23), 0x0B);
  EXPECT_EQ(t.attribute(48, 23), 0x0B);
  EXPECT_TRUE(t.events().empty()) << "the browser makes no sound";
  EXPECT_EQ(t.console().cursorColumn(), 1) << "the cursor does not move";
  EXPECT_EQ(t.console().cursorRow(), 1);
}

const std::string left = extendedKey(scanLeft);
const std::string right = extendedKey(scanRight);

// The arrows go round 1 to 15 and pass over black: right from 15 gives 1, left from 1 gives 15.
// Black is kept only if it was the start and no arrow is pressed. An extended key with code 13
// must not pass for Enter, whose character is also 13: the browser would end there and leave the
// real Enter unread, failing the check on remaining keys.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowseColour,
    ::testing::Values(BrowseCase{"enterAtOnceKeepsTheStart", 11, "\r", 11},
                      BrowseCase{"rightSteps", 3, right + right + "\r", 5},
                      BrowseCase{"leftSteps", 3, left + "\r", 2},
                      BrowseCase{"leftFromBlueWrapsToWhite", 1, left + "\r", 15},
                      BrowseCase{"rightFromWhiteWrapsToBlue", 15, right + "\r", 1},
                      BrowseCase{"rightFromBlackGivesBlue", 0, right + "\r", 1},
                      BrowseCase{"leftFromBlackGivesWhite", 0, left + "\r", 15},
                      BrowseCase{"enterAtOnceKeepsBlack", 0, "\r", 0},
                      BrowseCase{"numberWithoutNameStartsFromBlack", 200, "\r", 0},
                      BrowseCase{"numberWithoutNameStepsIntoTheCycle", 16, right + "\r", 1},
                      BrowseCase{"shorterNameAfterLongerOne", 7, right + left + "\r", 7},
                      BrowseCase{"yellowAfterLightMagenta", 13, right + "\r", 14},
                      BrowseCase{"otherKeysChangeNothing", 5,
                                 "x \x1b\b" + extendedKey(72) + extendedKey(80) + extendedKey(13) + "\r", 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrowseColour, ShowsItsHelpAndTheStartingNameWhileWaiting) {
  TestConsole t;
  VideoScreen screen{t.console()};
  // No keys are queued, so the first read throws and the screen stays as it was while the browser
  // waited. The checks below depend on nothing being blanked on that way out.
  EXPECT_THROW(browseColour(screen, 14, 35, 14), KeyInputEnded);
  EXPECT_EQ(t.row(23), " Use the right and left arrows to browse colours");
  EXPECT_EQ(t.attribute(2, 23), 0x0B);
  EXPECT_EQ(t.attribute(48, 23), 0x0B);
  // Yellow and seven blanks make 13 cells, columns 35 to 47, enough to cover Light Magenta, the
  // name one step to the left.
  EXPECT_EQ(t.text(35, 14, 13), "Yellow       ");
  EXPECT_EQ(t.attribute(35, 14), 0x0E);
  EXPECT_EQ(t.attribute(47, 14), 0x0E) << "seven blanks after the name, in its colour";
}

}  // namespace
}  // namespace pithy
