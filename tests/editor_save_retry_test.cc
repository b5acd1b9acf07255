// SPDX-License-Identifier: MIT
// A save of PITHYCFG or CFGUPDAT that PITHY.CFG refuses (here: made read-only while the program
// runs, as a sysop's other window or a backup tool may): the program says why and asks whether to
// try again, y tries again and saves the session's changes once the file takes them, n leaves as
// a failed save always did, with the run-time error and its number, PITHY.CFG as it was.
//
// Screen rows and columns count from 1.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/host_files.h"

#include "tests/support/board.h"
#include "tests/support/editor_board.h"
#include "upgrade/upgrade_run.h"

namespace pithy {
namespace {

using testing::bytesOf;
using testing::defaultBoardConfig;
using testing::EditorBoard;
using testing::TempDir;

void makeReadOnly(const std::filesystem::path& file) {
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
}

void makeWritable(const std::filesystem::path& file) {
  std::filesystem::permissions(file,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The screen's rows from 22 to 24, as the question leaves them.
struct QuestionRows {
  std::string error, why, question;
};

QuestionRows rowsOf(const TestConsole& console) {
  return QuestionRows{console.row(22), console.row(23), console.row(24)};
}

ConfigRecord withFoo() {
  ConfigRecord config = defaultBoardConfig();
  config.ansiPath = "FOO";
  return config;
}

TEST(SaveQuestion, YesTriesAgainAndSavesTheSessionsChanges) {
  EditorBoard board;
  board.writeConfig(defaultBoardConfig());
  const std::filesystem::path file = board.dir / "PITHY.CFG";
  QuestionRows asked;
  bool yellow = false;
  ScriptedKeys& keys = board.console.keys();
  keys.type("Afoo\r");
  keys.then([&] { makeReadOnly(file); });
  keys.type("Qy");
  keys.then([&] {
    asked = rowsOf(board.console);
    yellow = board.allAttributes(2, 24, 43, 0x0E);
    EXPECT_EQ(board.console.console().cursorRow(), 24);
    EXPECT_EQ(board.console.console().cursorColumn(), 45) << "behind the question";
    EXPECT_FALSE(board.console.console().cursorHidden());
    makeWritable(file);
  });
  keys.type("y");
  EXPECT_EQ(board.run(""), 0);
  EXPECT_EQ(board.configBytes(), bytesOf(withFoo()));
  EXPECT_EQ(asked.error.rfind(" Runtime error 5 (access denied: PITHY.CFG", 0), 0u) << asked.error;
  EXPECT_EQ(asked.why, " PITHY.CFG was not saved: access is denied.");
  EXPECT_EQ(asked.question, " Try again (y) or leave without saving (n)?");
  EXPECT_TRUE(yellow) << "the question in yellow";
  // Saved: the question's rows blank again, and the message of a save.
  EXPECT_EQ(board.console.row(22), "");
  EXPECT_EQ(board.console.row(23), " Configuration file saved...");
  EXPECT_EQ(board.console.row(24), "");
  for (const ConsoleEvent& e : board.console.events()) {
    EXPECT_NE(e.kind, ConsoleEvent::Kind::delay) << "a file nobody holds is not waited for";
  }
}

TEST(SaveQuestion, AskedAgainWhileTheFileStillRefuses) {
  EditorBoard board;
  board.writeConfig(defaultBoardConfig());
  const std::filesystem::path file = board.dir / "PITHY.CFG";
  int asked = 0;
  ScriptedKeys& keys = board.console.keys();
  keys.type("Afoo\r");
  keys.then([&] { makeReadOnly(file); });
  keys.type("Qy");
  keys.then([&] { ++asked; });
  keys.type("xy");  // a key that is no answer, then y: still read-only
  keys.then([&] {
    ++asked;
    makeWritable(file);
  });
  keys.type("Y");
  EXPECT_EQ(board.run(""), 0);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(board.configBytes(), bytesOf(withFoo()));
}

struct LeaveCase {
  const char* name;
  std::string answer;  // after the question; empty: the keys end there
};

class SaveQuestionLeaving : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(SaveQuestionLeaving, EndsWithTheRuntimeErrorAndTheFileAsItWas) {
  EditorBoard board;
  board.writeConfig(defaultBoardConfig());
  const std::filesystem::path file = board.dir / "PITHY.CFG";
  ScriptedKeys& keys = board.console.keys();
  keys.type("Afoo\r");
  keys.then([&] { makeReadOnly(file); });
  keys.type("Qy" + GetParam().answer);
  EXPECT_EQ(board.run(""), errorAccessDenied);
  makeWritable(file);
  EXPECT_EQ(board.configBytes(), bytesOf(defaultBoardConfig()));
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += board.console.row(row) + "\n";
  EXPECT_NE(screen.find("\nRuntime error 5 (access denied: PITHY.CFG"), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(Table, SaveQuestionLeaving,
                         ::testing::Values(LeaveCase{"No", "n"}, LeaveCase{"KeysEnd", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// CFGUPDAT's conversion, refused after the y that starts it.
TEST(UpgradeQuestion, YesTriesAgainAndNoLeavesTheFileAsItWas) {
  const std::string legacy = bytesOf(defaultBoardConfig()).substr(0, legacyConfigRecordSize);
  ConfigRecord converted = defaultBoardConfig();
  converted.fancyScreens = true;
  for (const bool tryAgain : {true, false}) {
    TempDir dir;
    dir.write("PITHY.CFG", legacy);
    const std::filesystem::path file = dir / "PITHY.CFG";
    TestConsole console;
    console.keys().then([&] { makeReadOnly(file); });
    console.keys().type("y");
    if (tryAgain) console.keys().then([&] { makeWritable(file); });
    console.keys().type(tryAgain ? "y" : "n");
    const testing::RunResult result = testing::runInBoard(console, dir, "CFGUPDAT", runUpgrade);
    makeWritable(file);
    std::string transcript;
    for (const std::string& line : result.transcript) transcript += line + "\n";
    EXPECT_NE(transcript.find("\nRuntime error 5 (access denied: PITHY.CFG"), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("\nPITHY.CFG was not converted: access is denied.\n"
                              "Try again (y) or leave it as it was (n)?\n"),
              std::string::npos)
        << transcript;
    if (tryAgain) {
      EXPECT_EQ(result.exitCode, 0) << transcript;
      EXPECT_EQ(dir.read("PITHY.CFG"), bytesOf(converted));
      EXPECT_NE(transcript.find("options..."), std::string::npos) << transcript;
    } else {
      EXPECT_EQ(result.exitCode, errorAccessDenied) << transcript;
      EXPECT_EQ(dir.read("PITHY.CFG"), legacy);
      EXPECT_EQ(transcript.find("options..."), std::string::npos) << transcript;
    }
  }
}

}  // namespace
}  // namespace pithy
