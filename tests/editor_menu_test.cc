// SPDX-License-Identifier: MIT
// The editor's start-up: PITHY.CFG loaded or created with the defaults, the whole menu cell for
// cell, values that a file written elsewhere may hold, and the console as the run leaves it.
//
// Screen rows and columns count from 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <vector>

#include "editor/editor_run.h"
#include "tests/support/editor_board.h"

namespace pithy {
namespace {

using testing::bytesOf;
using testing::defaultBoardConfig;
using testing::EditorBoard;

// An 80x25 picture of the screen: a character and an attribute for every cell.
struct ExpectedScreen {
  // Indexed from 0, row first; put turns the screen's counting from 1 into this.
  std::array<std::array<std::uint8_t, 80>, 25> chars{};
  std::array<std::array<std::uint8_t, 80>, 25> attrs{};

  // Fills all 2000 cells, so a comparison also covers those that nothing is put into.
  explicit ExpectedScreen(std::uint8_t blankAttribute) {
    for (auto& row : chars) row.fill(' ');
    for (auto& row : attrs) row.fill(blankAttribute);
  }
  // Does not wrap or check bounds: the text has to end by column 80.
  void put(int row, int column, std::uint8_t attribute, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      chars[row - 1][column - 1 + i] = static_cast<std::uint8_t>(text[i]);
      attrs[row - 1][column - 1 + i] = attribute;
    }
  }
  // Draws one menu line. The cells between the brackets and the key keep the blank attribute, and
  // a label of 27 characters from column 8 ends right before the value at 35.
  void entry(int row, char key, std::string_view label, std::uint8_t valueAttribute, std::string_view value) {
    put(row, 2, 0x04, "(");
    // The view points at the parameter itself, which lives long enough because put copies the
    // character.
    put(row, 4, 0x0C, std::string_view(&key, 1));
    put(row, 6, 0x04, ")");
    put(row, 8, 0x0F, label);
    // An empty value writes no cell, so the attribute 0 given for R, Q and X has no effect.
    put(row, 35, valueAttribute, value);
  }
};

// The menu from the default values, written out from the screen's tables.
ExpectedScreen defaultMenu() {
  ExpectedScreen s(0x0F);
  s.put(1, 2, 0x0E, "PITHY Configuration Editor v4.65");
  s.put(2, 2, 0x0B, MenuScreen::creditLine);
  s.entry(4, 'A', "ANSI Path & FileName     : ", 0x0E, "PITHY.ANS");
  s.entry(5, 'B', "ASCII Path & FileName    : ", 0x0E, "PITHY.ASC");
  s.entry(6, 'C', "Avatar Path & FileName   : ", 0x0E, "PITHY.AVT");
  s.entry(7, 'D', "Location of PITHY.BBS    : ", 0x0E, ".\\");
  s.entry(8, 'E', "Use Random Quote Picking : ", 0x0E, "NO");
  s.entry(9, 'F', "Use SBBS/QBBS Pause      : ", 0x0E, "YES");
  s.entry(10, 'G', "Prompt String            : ", 0x0E, "Press (ENTER) to Continue");
  s.entry(11, 'H', "Placement of Prompt      : ", 0x0E, "Centered");
  // The three colour fields show their names in the colour they stand for: 11, 14 and 15 are 0x0B,
  // 0x0E and 0x0F.
  s.entry(13, 'I', "Seperator Line Colour    : ", 0x0B, "LightCyan");
  s.entry(14, 'J', "Prompt String Colour     : ", 0x0E, "Yellow");
  s.entry(15, 'K', "Quote Colour             : ", 0x0F, "White");
  s.entry(17, 'L', "Fancy Screen Displays    : ", 0x0E, "YES");
  s.entry(19, 'R', "Rescan PITHY.BBS", 0, "");
  s.entry(20, 'Q', "Quit and Save Changes", 0, "");
  s.entry(21, 'X', "Exit without Saving", 0, "");
  return s;
}

// ASSERT stops at the first wrong cell, as a shifted line would otherwise give a long run of
// failures.
void expectScreen(const ExpectedScreen& want, const Console::ScreenBuffer& cells) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // Video memory holds a character byte and then its attribute, row after row. Row 2, column 3
      // is cell 82 and so starts at byte 164.
      const std::size_t cell = static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2;
      ASSERT_EQ(cells[cell], want.chars[row - 1][column - 1])
          << "character at row " << row << " column " << column;
      ASSERT_EQ(cells[cell + 1], want.attrs[row - 1][column - 1])
          << "attribute at row " << row << " column " << column;
    }
  }
}

TEST(EditorMenu, NewBoardGetsTheDefaultFileAndTheWholeMenuCellForCell) {
  EditorBoard board;
  // The keyboard ends while the editor waits for its first command: the menu is all there is.
  EXPECT_EQ(board.run(""), 1);
  // The file exists before any command is given: start-up writes it when there is none.
  EXPECT_EQ(board.configBytes(), bytesOf(defaultBoardConfig()));
  expectScreen(defaultMenu(), board.console.console().displayedScreen());
  EXPECT_TRUE(board.console.console().cursorHidden());
  EXPECT_EQ(board.console.console().textAttribute(), 0x0F);
}

TEST(EditorMenu, MonochromeDisplayIsDrawnIntoTheMonochromeBuffer) {
  EditorBoard board;
  // Has to come before the run, so that the editor finds this mode when it starts to draw.
  board.console.console().setVideoMode(Console::monochromeMode);
  EXPECT_EQ(board.run(""), 1);
  expectScreen(defaultMenu(), board.console.console().screenMemory(Console::monochromeSegment));
  const Console::ScreenBuffer& colour = board.console.console().screenMemory(Console::colourSegment);
  // Steps over two bytes at a time, a character and its attribute, to show that each cell is as it
  // was at the start.
  for (std::size_t cell = 0; cell < colour.size(); cell += 2) {
    ASSERT_EQ(colour[cell], ' ') << "nothing is written into the colour buffer, cell " << cell / 2;
    ASSERT_EQ(colour[cell + 1], Console::startAttribute) << "cell " << cell / 2;
  }
}

TEST(EditorMenu, DefaultFileStaysWhenTheSysopLeavesWithoutSaving) {
  EditorBoard board;
  EXPECT_EQ(board.run("Xy"), 0);
  EXPECT_EQ(board.configBytes(), bytesOf(defaultBoardConfig()));
  // Compares the full list of names, so a leftover temporary file would fail the test as well.
  EXPECT_EQ(board.dir.names(), std::vector<std::string>{"PITHY.CFG"});
}

TEST(EditorMenu, LeavesTheCursorShownOnTheConfirmationPrompt) {
  // Each way out gets its own board. The save message is drawn over the question, but the cursor
  // still stands where the answer was typed.
  for (const char* keys : {"Qy", "Xy"}) {
    EditorBoard board;
    EXPECT_EQ(board.run(keys), 0) << keys;
    const Console& c = board.console.console();
    EXPECT_FALSE(c.cursorHidden()) << keys;
    EXPECT_EQ(c.cursorColumn(), 21) << keys;
    EXPECT_EQ(c.cursorRow(), 23) << keys;
  }
}

// Such values neither stop the editor nor get corrected on loading: a number with a name shows it,
// one without leaves the field empty.
TEST(EditorMenu, StoredValuesOutsideTheirRangesShowAsTheyCome) {
  EditorBoard board;
  ConfigRecord config = defaultBoardConfig();
  config.promptPlacement = 3;
  // Black has a name, although the colour browser never steps to it.
  config.separatorColour = 0;
  config.promptColour = 16;
  // A byte other than 0 and 1 still shows as YES.
  config.randomPick = Flag::fromByte(2);
  board.writeConfig(config);
  EXPECT_EQ(board.run(""), 1);
  // The row ends after the label because no placement text belongs to 3.
  EXPECT_EQ(board.console.row(11), " ( H ) Placement of Prompt      :");
  EXPECT_EQ(board.text(35, 13, 5), "Black");
  EXPECT_TRUE(board.allAttributes(35, 13, 5, 0x00)) << "black on black";
  EXPECT_EQ(board.console.row(14), " ( J ) Prompt String Colour     :");
  EXPECT_EQ(board.text(35, 8, 4), "YES ");
}

TEST(EditorMenu, LongerFileIsReadByItsFirstRecordAndSavedAsOne) {
  EditorBoard board;
  ConfigRecord config = defaultBoardConfig();
  config.ansiPath = "C:\\BBS\\PITHY.ANS";
  // A whole record with 100 more bytes behind it; only the record may come back after saving.
  board.dir.write("PITHY.CFG", bytesOf(config) + std::string(100, '\x55'));
  EXPECT_EQ(board.run("Qy"), 0);
  // Sixteen characters of path and the blank after them, which shows that nothing of the extra
  // bytes runs into the value.
  EXPECT_EQ(board.text(35, 4, 17), "C:\\BBS\\PITHY.ANS ");
  EXPECT_EQ(board.configBytes(), bytesOf(config));
}

struct UnreadableCase {
  const char* name;
  std::string content;
  // Serves twice: as the run's exit code and as the number in the report.
  int exitCode;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class UnreadableConfig : public ::testing::TestWithParam<UnreadableCase> {};

// The keys Q y would save if a menu came up, so the unchanged file also shows that the run ended
// before it.
TEST_P(UnreadableConfig, EndsWithTheRuntimeErrorAndNoMenu) {
  const UnreadableCase& c = GetParam();
  EditorBoard board;
  board.dir.write("PITHY.CFG", c.content);
  EXPECT_EQ(board.run("Qy"), c.exitCode);
  EXPECT_EQ(board.configBytes(), c.content) << "the file is left alone";
  // The report, wrapped over as many rows as the full host name needs, and nothing below it.
  std::string report;
  int row = 1;
  // Joins the rows without a separator, so a path broken at the right edge is whole again for the
  // searches below.
  for (; row <= 25 && !board.console.row(row).empty(); ++row) report += board.console.row(row);
  // Searching backwards from position 0 can match only there, which makes this a test of the
  // beginning.
  EXPECT_EQ(report.rfind("Runtime error " + std::to_string(c.exitCode), 0), 0u) << report;
  // ... "PITHY.CFG = <the board folder>/PITHY.CFG)", whatever the host's separator.
  const std::string folder = board.dir.path().filename().string();
  EXPECT_NE(report.find("PITHY.CFG = "), std::string::npos) << report;
  const bool namesTheFolder = report.find(folder + "/PITHY.CFG)") != std::string::npos ||
                              report.find(folder + "\\PITHY.CFG)") != std::string::npos;
  EXPECT_TRUE(namesTheFolder) << report;
  // Goes on from the row where the first loop stopped, so a menu drawn below the report would be
  // caught.
  for (; row <= 25; ++row) EXPECT_EQ(board.console.row(row), "") << "row " << row;
}

// An empty file and one cut to its first 218 bytes both end with 100, whereas a longer file is
// accepted.
INSTANTIATE_TEST_SUITE_P(Table, UnreadableConfig,
                         ::testing::Values(UnreadableCase{"empty", "", 100},
                                           UnreadableCase{"legacyLayout",
                                                          bytesOf(defaultBoardConfig()).substr(0, 218), 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditorMenu, ReadOnlyConfigIsAccessDenied) {
  EditorBoard board;
  board.writeConfig(defaultBoardConfig());
  // The file can still be read, but start-up ends with error 5 all the same, before the menu and
  // its save command.
  std::filesystem::permissions(board.dir / "PITHY.CFG", std::filesystem::perms(0444));
  EXPECT_EQ(board.run("Qy"), 5);
  EXPECT_EQ(board.configBytes(), bytesOf(defaultBoardConfig()));
  EXPECT_EQ(board.console.row(1).rfind("Runtime error 5", 0), 0u) << board.console.row(1);
}

}  // namespace
}  // namespace pithy
