// SPDX-License-Identifier: MIT
// CFGUPDAT's dialogue: the exact console bytes of each way the run ends, the key rules of the
// y/n question, and the line-mode promise (no screen clearing, cursor moves or colours).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/board_lock.h"
#include "common/host_console.h"
#include "tests/support/board.h"
#include "upgrade/upgrade_run.h"

namespace pithy {
namespace {

using testing::RunResult;
using testing::TempDir;

const std::string introduction =
    "\r\n"
    "This program will convert the config file for PITHY v4.60 to a config\r\n"
    "file readable by PITHY v4.65.  You should only run this if you are \r\n"
    "upgrading from 4.60, and you should only run it once.\r\n"
    "\r\n"
    "Would you like to continue (y/n)? ";

std::string legacyBytes() {
  const ConfigBytes full = encodeConfigRecord(testing::defaultBoardConfig());
  return std::string(full.begin(), full.begin() + legacyConfigRecordSize);
}

RunResult runUpgradeIn(TestConsole& t, const TempDir& dir) {
  return testing::runInBoard(t, dir, "CFGUPDAT", runUpgrade);
}

// The conversion takes the board lock for its moment: while a run or a PITHYCHK --fix holds the
// board it says so and waits; a board that stays busy is left as it was.
TEST(UpgradeBoardLock, WaitsForTheBoardAndLeavesAFileThatStaysBusyAsItWas) {
  TempDir dir;
  dir.write("PITHY.CFG", legacyBytes());
  TestConsole t;
  t.keys().type("y");
  RunResult result;
  {
    testing::CurrentDirectory here(dir.path());
    BoardLock run;
    ASSERT_TRUE(run.acquire(std::chrono::milliseconds{0}));
    result = testing::runInBoard(
        t, dir, "CFGUPDAT", [](Console& c) { runUpgradeWaitingAtMost(c, std::chrono::milliseconds{20}); });
  }
  EXPECT_EQ(result.exitCode, exitBoardBusy);
  EXPECT_EQ(t.rawText(),
            introduction +
                "\n\rWaiting for the run that holds the board...\r\n"
                "\n\rCFGUPDAT has been aborted...  A PITHY run kept the board busy; PITHY.CFG is as "
                "it was.\r\n");
  EXPECT_EQ(dir.read("PITHY.CFG"), legacyBytes());
}

struct DialogueCase {
  const char* name;
  std::string keys;
  bool withConfig;
  std::string afterQuestion;  // console bytes after the question
  bool converted;
};

void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

class UpgradeDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(UpgradeDialogue, WritesExactlyItsTextAndEndsWithZero) {
  const DialogueCase& c = GetParam();
  TempDir dir;
  if (c.withConfig) dir.write("PITHY.CFG", legacyBytes());
  TestConsole t;
  t.keys().type(c.keys);
  const RunResult result = runUpgradeIn(t, dir);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(t.rawText(), introduction + c.afterQuestion);
  EXPECT_EQ(t.keys().remaining(), 0u) << "the answer is the last key read";
  if (!c.withConfig) {
    EXPECT_TRUE(dir.names().empty()) << "nothing is created";
  } else {
    EXPECT_EQ(dir.names(), std::vector<std::string>{"PITHY.CFG"});
    EXPECT_EQ(dir.read("PITHY.CFG").size(), c.converted ? configRecordSize : legacyConfigRecordSize);
  }
}

const std::string aborted = "\n\rCFGUPDAT has been aborted...\r\n";
const std::string advice =
    "\n\rYou should run PITHYCFG before running PITHY to change any new\r\n"
    "options...\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, UpgradeDialogue,
    ::testing::Values(DialogueCase{"upperN", "N", true, aborted, false},
                      DialogueCase{"lowerN", "n", true, aborted, false},
                      DialogueCase{"nWithConfigMissing", "n", false, aborted, false},
                      DialogueCase{"yWithConfigMissing", "y", false,
                                   "\n\rCFGUPDAT has been aborted...  PITHY.CFG not found!\r\n", false},
                      DialogueCase{"upperY", "Y", true, advice, true},
                      DialogueCase{"lowerY", "y", true, advice, true},
                      DialogueCase{"otherKeysFirst",
                                   std::string("\r\x1b"
                                               "7 q\b\x7f",
                                               7) +
                                       "y",
                                   true, advice, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Every byte that is not y, Y, n or N leaves the question waiting with nothing shown; upper-casing
// touches only a to z, so no other code page 437 letter counts as an answer.
TEST(UpgradeKeys, EveryOtherByteIsIgnoredSilently) {
  TempDir dir;
  dir.write("PITHY.CFG", legacyBytes());
  TestConsole t;
  for (int key = 0; key < 256; ++key) {
    if (key == 'y' || key == 'Y' || key == 'n' || key == 'N') continue;
    t.keys().type(std::string(1, static_cast<char>(key)));
  }
  const RunResult result = runUpgradeIn(t, dir);
  EXPECT_EQ(result.exitCode, 1) << "the keyboard input ended while the question still waited";
  EXPECT_EQ(t.rawText(), introduction);
  EXPECT_EQ(dir.read("PITHY.CFG"), legacyBytes());
}

TEST(UpgradeKeys, UpperCasingChangesOnlyTheLettersAToZ) {
  for (int key = 0; key < 256; ++key) {
    const bool lower = key >= 'a' && key <= 'z';
    EXPECT_EQ(upperCaseKey(static_cast<std::uint8_t>(key)), lower ? key - 32 : key) << key;
  }
}

// An extended key is two keys: the 0 is ignored and the scan code is judged as a key of its own,
// so Alt-N (scan code 49, the digit 1) is ignored while Shift-F6 (scan code 89, the letter Y) and
// Alt-F7 (110, the letter n) answer the question.
struct ExtendedCase {
  const char* name;
  std::uint8_t scanCode;
  std::string keysAfter;
  std::string afterQuestion;
};

void PrintTo(const ExtendedCase& c, std::ostream* os) { *os << c.name; }

class UpgradeExtendedKey : public ::testing::TestWithParam<ExtendedCase> {};

TEST_P(UpgradeExtendedKey, CountsAsTwoKeys) {
  const ExtendedCase& c = GetParam();
  TempDir dir;
  dir.write("PITHY.CFG", legacyBytes());
  TestConsole t;
  t.keys().typeExtended(c.scanCode);
  t.keys().type(c.keysAfter);
  const RunResult result = runUpgradeIn(t, dir);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(t.rawText(), introduction + c.afterQuestion);
  EXPECT_EQ(t.keys().remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, UpgradeExtendedKey,
                         ::testing::Values(ExtendedCase{"altNIsIgnored", 49, "n", aborted},
                                           ExtendedCase{"altYIsIgnored", 21, "n", aborted},
                                           ExtendedCase{"shiftF6IsY", 89, "", advice},
                                           ExtendedCase{"altF7IsN", 110, "", aborted},
                                           ExtendedCase{"keypadPlusIsN", 78, "", aborted}),
                         [](const auto& info) { return std::string(info.param.name); });

// The dialogue goes on from wherever the cursor stood, in the colours found there, and scrolls.
TEST(UpgradeLineMode, GoesOnFromTheCursorInTheColoursFoundThere) {
  TempDir dir;
  dir.write("PITHY.CFG", legacyBytes());
  TestConsole t;
  const std::uint8_t earlier[] = {'C', 0x2E, '>', 0x2E, ' ', 0x2E};
  t.console().writeScreenMemory(Console::colourSegment, 0, earlier);
  t.console().writeScreenMemory(Console::colourSegment, 23 * 160, earlier);
  t.console().placeCursor(3, 24);
  t.keys().type("y");
  const RunResult result = runUpgradeIn(t, dir);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(t.console().textAttribute(), 0x2E);
  // Eight line feeds from row 24 scroll the screen seven rows.
  EXPECT_EQ(t.row(17), "C>");
  EXPECT_EQ(t.row(18), "This program will convert the config file for PITHY v4.60 to a config");
  EXPECT_EQ(t.row(22), "Would you like to continue (y/n)?");
  EXPECT_EQ(t.row(24), "options...");
  EXPECT_EQ(t.attribute(1, 24), 0x2E);
  EXPECT_EQ(t.console().cursorColumn(), 1);
  EXPECT_EQ(t.console().cursorRow(), 25);
  EXPECT_EQ(t.row(1), "") << "the top row scrolled away";
}

// A presenter that notes whether the program used the screen as a screen, and every attribute
// its text went out in.
class LineModeWatch : public Presenter {
 public:
  void screenUsed() override { screenUsed_ = true; }
  void textWritten(std::string_view, std::uint8_t attribute) override { attributes_.insert(attribute); }
  bool screenUsed_ = false;
  std::set<std::uint8_t> attributes_;
};

TEST(UpgradeLineMode, NeverUsesTheScreenAsAScreen) {
  for (const char* answer : {"n", "y"}) {
    TempDir dir;
    dir.write("PITHY.CFG", legacyBytes());
    testing::CurrentDirectory here(dir.path());
    LineModeWatch watch;
    ScriptedKeys keys;
    VirtualClock clock;
    Console console(watch, keys, clock);
    keys.type(answer);
    EXPECT_EQ(runGuarded(console, "CFGUPDAT", [&] { runUpgrade(console); }), 0);
    EXPECT_FALSE(watch.screenUsed_) << answer;
    EXPECT_EQ(watch.attributes_, std::set<std::uint8_t>{Console::startAttribute}) << answer;
    EXPECT_FALSE(console.cursorHidden()) << answer;
  }
}

}  // namespace
}  // namespace pithy
