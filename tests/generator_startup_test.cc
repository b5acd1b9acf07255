// SPDX-License-Identifier: MIT
// The generator's start-up: its failures with their tones and pauses, the two start-up screens,
// the quote directory, PITHY.IDX, and the console as the run leaves it.
#include <gtest/gtest.h>

#include "common/screen.h"
#include "generator/generator_run.h"
#include "generator/startup_screen.h"
#include "tests/support/board.h"

namespace pithy {
namespace {

using testing::RunResult;
using testing::TempDir;
using Kind = ConsoleEvent::Kind;

// Holds a single quote between lines of one asterisk, with CR LF line ends. Tests write it as
// PITHY.BBS when start-up has to get past its quote file check.
constexpr std::string_view aQuote = "*\r\nA quote.\r\n*\r\n";

// Goes through all of runPithy and brings back the exit code and transcript. Tests that need the
// screen or the run's state as start-up leaves them call startUp on a GeneratorRun of their own
// instead.
RunResult runPithyIn(TestConsole& t, const TempDir& dir) {
  return testing::runInBoard(t, dir, "PITHY", [](Console& c) { runPithy(c); });
}

// Builds the exact event list a failure must leave. The last number of each event is the clock
// reading when it happens: the tone and its delay of 500 begin at 0, so the tone stops at 500 and
// an extra pause also begins at 500.
std::vector<ConsoleEvent> errorSignal(unsigned extraPause) {
  std::vector<ConsoleEvent> events = {
      {Kind::toneOn, 1000, 0}, {Kind::delay, 500, 0}, {Kind::toneOff, 0, 500}};
  // A pause of 0 means no delay event at all; adding one of length 0 would make the comparison
  // fail.
  if (extraPause != 0) events.push_back({Kind::delay, extraPause, 500});
  return events;
}

// One row of the failure table. The name becomes part of the test's name, so it has to be unique
// and made of letters and digits.
struct FailureCase {
  const char* name;
  std::string config;  // bytes of PITHY.CFG; "-" for none
  bool withQuoteFile;
  std::string message;
  unsigned extraPause;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. A failing row is then shown by name, not by its raw configuration bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Building the string from an iterator pair keeps zero bytes inside the record, which a plain C
// string would end at.
std::string defaultConfigBytes(bool fancy) {
  ConfigRecord config = testing::defaultBoardConfig();
  config.fancyScreens = fancy;
  const ConfigBytes bytes = encodeConfigRecord(config);
  return std::string(bytes.begin(), bytes.end());
}

class StartUpFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartUpFailure, WritesItsMessageSoundsTheToneAndEndsWithZero) {
  const FailureCase& c = GetParam();
  TempDir dir;
  if (c.config != "-") dir.write("PITHY.CFG", c.config);
  if (c.withQuoteFile) dir.write("PITHY.BBS", aQuote);
  // Listed after the set-up and before the run, so a difference afterwards can only come from the
  // run.
  const auto before = dir.names();
  TestConsole t;
  const RunResult result = runPithyIn(t, dir);
  EXPECT_EQ(result.exitCode, 0);
  // This must stop the test, because back() on an empty vector is undefined.
  ASSERT_FALSE(result.transcript.empty());
  EXPECT_EQ(result.transcript.back(), c.message);
  // The whole list is compared, so a stray tone or pause fails as surely as a missing one.
  EXPECT_EQ(t.events(), errorSignal(c.extraPause));
  EXPECT_FALSE(t.console().cursorHidden());
  EXPECT_EQ(dir.names(), before) << "nothing is created";
}

// The rows about a bad configuration still have a quote file, so their failure can only come from
// PITHY.CFG. A record is 219 bytes, which makes 218 the longest length that is still too short.
// Both screen layouts must give the same message and pause when the quote file is missing.
INSTANTIATE_TEST_SUITE_P(
    Table, StartUpFailure,
    ::testing::Values(FailureCase{"configMissing", "-", true,
                                  "Unable to locate PITHY.CFG!  Please fix and try again!", 2500},
                      FailureCase{"configOf218Bytes", defaultConfigBytes(true).substr(0, 218), true,
                                  "Error found when reading PITHY.CFG!  Please run PITHYCFG!", 0},
                      FailureCase{"configEmpty", "", true,
                                  "Error found when reading PITHY.CFG!  Please run PITHYCFG!", 0},
                      FailureCase{"quoteFileMissingFramed", defaultConfigBytes(true), false,
                                  "Unable to locate PITHY.BBS! Please run PITHYCFG!", 2500},
                      FailureCase{"quoteFileMissingPlain", defaultConfigBytes(false), false,
                                  "Unable to locate PITHY.BBS! Please run PITHYCFG!", 2500}),
    [](const auto& info) { return std::string(info.param.name); });

// Both files are absent here, so seeing the PITHY.CFG message also proves that the configuration
// is checked before the quote file.
TEST(StartUp, ConfigFailuresComeBeforeAnyScreenInWhiteOnBlue) {
  TempDir dir;
  TestConsole t;
  runPithyIn(t, dir);
  EXPECT_EQ(t.row(1), "Unable to locate PITHY.CFG!  Please fix and try again!");
  // White 15 on blue 1 gives 1 * 16 + 15 = 0x1F.
  EXPECT_EQ(t.attribute(1, 1), 0x1F);
  EXPECT_EQ(t.attribute(1, 2), Console::startAttribute) << "the screen was not painted";
}

TEST(StartUp, MissingQuoteFileInTheFramedLayoutLeavesTheFrameWindow) {
  TempDir dir;
  testing::writeConfig(dir, testing::defaultBoardConfig());
  TestConsole t;
  runPithyIn(t, dir);
  // Row 9 is the second row of the window that starts at row 8, just below the "Preparing PITHY"
  // line.
  EXPECT_EQ(t.text(6, 9, 48), "Unable to locate PITHY.BBS! Please run PITHYCFG!");
  const Console::Window w = t.console().window();
  EXPECT_EQ(w.left, 6);
  EXPECT_EQ(w.top, 8);
  EXPECT_EQ(w.right, 73);
  EXPECT_EQ(w.bottom, 17);
}

TEST(StartUp, FramedScreenIsTheImageWithTitleAndCreditLine) {
  TempDir dir;
  testing::writeConfig(dir, testing::defaultBoardConfig());
  dir.write("PITHY.BBS", aQuote);
  TestConsole t;
  // Watch the screen as start-up leaves it, before the later steps write into the window.
  GeneratorRun run(t.console());
  {
    testing::CurrentDirectory here(dir.path());
    t.console().textColour(15);
    t.console().textBackground(1);
    startUp(run);
  }
  const Console::ScreenBuffer& image = startupScreenImage();
  const std::string credit(creditLine);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // Cells are stored row by row, two bytes each, character first and attribute second, while
      // rows and columns count from 1. Column 80 of row 25 is at (24 * 80 + 79) * 2 = 3998.
      const std::size_t offset = static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2;
      std::uint8_t ch = image[offset];
      std::uint8_t attr = image[offset + 1];
      // The title covers 26 columns and replaces characters only; the attribute expected there is
      // still the image's.
      if (row == 1 && column >= 2 && column <= 27) ch = productTitle[column - 2];
      // The credit line is set flush right against column 79: one of 30 characters would start at
      // column 50.
      const int creditStart = 80 - static_cast<int>(credit.size());
      if (row == 1 && column >= creditStart && column <= 79) ch = credit[column - creditStart];
      if (row >= 8 && row <= 11 && column >= 6 && column <= 73) continue;  // the console lines
      // Stops at the first wrong cell, as one shift in the layout could otherwise report up to
      // 2000 of them.
      ASSERT_EQ(t.character(column, row), ch) << column << "," << row;
      ASSERT_EQ(t.attribute(column, row), attr) << column << "," << row;
    }
  }
  EXPECT_EQ(t.character(80, 1), ' ');
  EXPECT_EQ(t.text(6, 8, 20), "Preparing PITHY for ");
  EXPECT_EQ(t.attribute(6, 8), 0x1F);
  EXPECT_EQ(t.text(6, 9, 35), "Operating in Sequential Quote Mode.");
}

TEST(StartUp, ImageHasItsFrameShadowAndBars) {
  const Console::ScreenBuffer& image = startupScreenImage();
  // Widens the bytes to int so that they compare with the table's pairs and print as numbers, not
  // as characters.
  auto cell = [&](int column, int row) {
    const std::size_t offset = static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2;
    return std::pair<int, int>(image[offset], image[offset + 1]);
  };
  struct Case {
    int column, row, character, attribute;
  };
  // The cells sit on both sides of each edge. The frame spans columns 4 to 75 and rows 6 to 19;
  // its shadow lies two columns to the right and one row down, so it shows in columns 76 and 77
  // from row 7 and in row 20 from column 6 to 77.
  const Case table[] = {
      {1, 1, 0x20, 0x4F},   {80, 25, 0x20, 0x4F}, {1, 2, 0xB1, 0x1F},   {80, 5, 0xB1, 0x1F},
      {3, 6, 0xB1, 0x1F},   {4, 6, 0xC9, 0x13},   {5, 6, 0xCD, 0x13},   {74, 6, 0xCD, 0x13},
      {75, 6, 0xBB, 0x13},  {76, 6, 0xB1, 0x1F},  {4, 7, 0xBA, 0x13},   {5, 7, 0x20, 0x13},
      {74, 18, 0x20, 0x13}, {75, 18, 0xBA, 0x13}, {76, 7, 0xB2, 0x10},  {77, 18, 0xB2, 0x10},
      {78, 18, 0xB1, 0x1F}, {4, 19, 0xC8, 0x13},  {75, 19, 0xBC, 0x13}, {76, 19, 0xB2, 0x10},
      {5, 20, 0xB1, 0x1F},  {6, 20, 0xB2, 0x10},  {77, 20, 0xB2, 0x10}, {78, 20, 0xB1, 0x1F},
      {40, 21, 0xB1, 0x1F}, {40, 24, 0xB1, 0x1F},
  };
  for (const Case& c : table) {
    EXPECT_EQ(cell(c.column, c.row), std::make_pair(c.character, c.attribute)) << c.column << "," << c.row;
  }
}

TEST(StartUp, PlainSequentialRunCreatesTheIndexAndReadsItsTranscript) {
  TempDir dir;
  ConfigRecord config = testing::defaultBoardConfig();
  config.fancyScreens = false;
  testing::writeConfig(dir, config);
  dir.write("PITHY.BBS", aQuote);
  TestConsole t;
  const RunResult result = runPithyIn(t, dir);
  EXPECT_EQ(result.exitCode, 0);
  const std::vector<std::string> opening = {
      std::string(productTitle) + ", " + std::string(creditLine),
      std::string(79, '\xC4'),
      "",
      "Preparing PITHY for it's initial procedures!  Reading PITHY.CFG.",
      "Operating in Sequential Quote Mode.",
      "Creating PITHY Quote Index File.",
  };
  // Guards the slice of six lines below and asks for at least one more line, so the closing
  // message cannot be one of the opening ones.
  ASSERT_GE(result.transcript.size(), opening.size() + 1);
  EXPECT_EQ(std::vector<std::string>(result.transcript.begin(), result.transcript.begin() + 6), opening);
  EXPECT_EQ(result.transcript.back(), "PITHY is Complete!");
  EXPECT_EQ(t.attribute(1, 1), 0x0F) << "the plain banner is white on black";
  EXPECT_TRUE(dir.exists("PITHY.IDX"));
  // The plain layout leaves the cursor under the last line and shows it again.
  EXPECT_FALSE(t.console().cursorHidden());
  EXPECT_EQ(t.console().cursorColumn(), 1);
  // Each transcript line takes one row, so ten lines would leave the cursor on row 11. This holds
  // only while the run fits on the screen without scrolling.
  EXPECT_EQ(t.console().cursorRow(), static_cast<int>(result.transcript.size()) + 1);
  EXPECT_EQ(t.console().textAttribute(), 0x0F);
}

// A completed run gives the full 80 by 25 window back, unlike the missing quote file, which ends
// with the frame's window still set.
TEST(StartUp, FramedRunEndsWithTheFullWindowAndTheCursorOnTheLastRow) {
  TempDir dir;
  testing::writeConfig(dir, testing::defaultBoardConfig());
  dir.write("PITHY.BBS", aQuote);
  TestConsole t;
  EXPECT_EQ(runPithyIn(t, dir).exitCode, 0);
  const Console::Window w = t.console().window();
  EXPECT_EQ(w.left, 1);
  EXPECT_EQ(w.top, 1);
  EXPECT_EQ(w.right, 80);
  EXPECT_EQ(w.bottom, 25);
  EXPECT_EQ(t.console().cursorColumn(), 1);
  EXPECT_EQ(t.console().cursorRow(), 25);
  EXPECT_FALSE(t.console().cursorHidden());
  EXPECT_EQ(t.console().textAttribute(), 0x0F);
}

TEST(StartUp, IndexFileIsCreatedWithOneOnlyInSequentialMode) {
  for (bool random : {false, true}) {
    TempDir dir;
    ConfigRecord config = testing::defaultBoardConfig();
    config.randomPick = random;
    testing::writeConfig(dir, config);
    dir.write("PITHY.BBS", aQuote);
    TestConsole t;
    GeneratorRun run(t.console());
    {
      // The test's folder is current only inside this block, around the call that looks for its
      // files by bare name.
      testing::CurrentDirectory here(dir.path());
      startUp(run);
    }
    EXPECT_EQ(dir.exists("PITHY.IDX"), !random);
    if (!random) {
      // The explicit length keeps the zero high byte, which a plain C string would drop.
      EXPECT_EQ(dir.read("PITHY.IDX"), std::string("\x01\x00", 2));
      EXPECT_EQ(run.indexValue, 1);
    }
  }
}

TEST(StartUp, IndexValueIsReadAsSignedLittleEndian) {
  struct Case {
    std::string bytes;
    int value;
  };
  // The low byte comes first: 2C 01 is 44 + 1 * 256 = 300. Values from 32768 up wrap to negative,
  // so FF FF is 65535 - 65536 = -1 and 00 80 is -32768. In the last row the third byte is ignored.
  const Case table[] = {{std::string("\x2C\x01", 2), 300},
                        {std::string("\xFF\xFF", 2), -1},
                        {std::string("\x00\x80", 2), -32768},
                        {std::string("\x05\x00\x07", 3), 5}};
  for (const Case& c : table) {
    TempDir dir;
    testing::writeConfig(dir, testing::defaultBoardConfig());
    dir.write("PITHY.BBS", aQuote);
    dir.write("PITHY.IDX", c.bytes);
    TestConsole t;
    GeneratorRun run(t.console());
    // Declared after dir, so it is destroyed before the temporary folder is.
    testing::CurrentDirectory here(dir.path());
    startUp(run);
    EXPECT_EQ(run.indexValue, c.value);
  }
  EXPECT_EQ(encodeIndexValue(1), (std::array<std::uint8_t, 2>{0x01, 0x00}));
  EXPECT_EQ(encodeIndexValue(300), (std::array<std::uint8_t, 2>{0x2C, 0x01}));
}

// Unlike the failures in the table above, which end with zero, an index file under two bytes ends
// the run with exit code 100, and the file keeps its bytes.
TEST(StartUp, ShortIndexFileIsARuntimeError) {
  for (std::string bytes : {std::string(), std::string("\x01", 1)}) {
    TempDir dir;
    testing::writeConfig(dir, testing::defaultBoardConfig());
    dir.write("PITHY.BBS", aQuote);
    dir.write("PITHY.IDX", bytes);
    TestConsole t;
    const RunResult result = runPithyIn(t, dir);
    EXPECT_EQ(result.exitCode, 100);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(result.transcript.back().rfind("Runtime error 100", 0), 0u) << result.transcript.back();
    EXPECT_EQ(dir.read("PITHY.IDX"), bytes);
  }
}

TEST(StartUp, QuoteDirGetsItsBackslashAndNamesTheQuoteFile) {
  struct Case {
    std::string quoteDir;
    bool found;
  };
  TempDir dir;
  // The folders and the file are in lower case while the table mostly asks in upper case, so
  // finding them also depends on matching names without regard to case.
  std::filesystem::create_directories(dir / "bbs" / "quotes");
  dir.write("bbs/quotes/pithy.bbs", aQuote);
  // A drive letter before the board's absolute folder where that fits the field's 40 characters
  // (a Windows temporary folder can be longer), else before the folder relative to the current one.
  const std::string root = dir.path().string();
  std::string withDrive = (root.size() > 1 && root[1] == ':' ? root : "C:" + root) + "\\BBS\\QUOTES";
  if (withDrive.size() > 40) withDrive = "C:BBS\\QUOTES";
  const Case table[] = {
      {"BBS\\QUOTES", true},
      {"BBS\\QUOTES\\", true},
      {withDrive, true},
      {"", false},  // the root folder, which holds no quote file
      {"BBS\\NOWHERE", false},
      {std::string(40, 'Q'), false},  // stays without its backslash: cut to 40 characters
  };
  for (const Case& c : table) {
    ConfigRecord config = testing::defaultBoardConfig();
    config.quoteDir = c.quoteDir;
    testing::writeConfig(dir, config);
    // A row that got through start-up may have left an index file; removing it lets every row
    // begin alike. Nothing happens when there is none.
    std::filesystem::remove(dir / "PITHY.IDX");
    TestConsole t;
    // Lives outside the try block so that its configuration can still be checked after a
    // ProgramExit.
    GeneratorRun run(t.console());
    // Returning normally means the quote file was found and ProgramExit means it was not; each way
    // out checks that the row expected it.
    try {
      testing::CurrentDirectory here(dir.path());
      startUp(run);
      EXPECT_TRUE(c.found) << c.quoteDir;
    } catch (const ProgramExit&) {
      EXPECT_FALSE(c.found) << c.quoteDir;
    }
    // BBS\QUOTES grows from 10 to 11 characters, while a name that already fills all 40 has no
    // room and stays as it is. One that already ends in a backslash must not get a second.
    const std::string normalised = c.quoteDir.size() == 40 ? c.quoteDir : c.quoteDir + "\\";
    EXPECT_EQ(run.config.quoteDir.view(),
              c.quoteDir.empty() || c.quoteDir.back() != '\\' ? normalised : c.quoteDir);
  }
}

TEST(StartUp, ConfigLongerThanARecordIsReadByItsFirst219Bytes) {
  TempDir dir;
  ConfigRecord config = testing::defaultBoardConfig();
  config.randomPick = true;
  const ConfigBytes bytes = encodeConfigRecord(config);
  // The file is 319 bytes long; the 100 bytes of FF after the record must neither be rejected nor
  // reach its fields.
  dir.write("PITHY.CFG", std::string(bytes.begin(), bytes.end()) + std::string(100, '\xFF'));
  dir.write("PITHY.BBS", aQuote);
  TestConsole t;
  GeneratorRun run(t.console());
  testing::CurrentDirectory here(dir.path());
  startUp(run);
  EXPECT_EQ(run.config.quoteColour, 15);
  EXPECT_TRUE(static_cast<bool>(run.config.randomPick));
}

}  // namespace
}  // namespace pithy
