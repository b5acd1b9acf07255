// SPDX-License-Identifier: MIT
// PITHYCFG's save and CFGUPDAT's conversion while another program holds PITHY.CFG open and lets
// nobody else write it (a node reading it, a virus scanner): held for two seconds, the save goes
// through after waiting, without a question; held for thirty, the program says that another
// program has the file open and asks, and the sysop's y after the other program let go saves the
// session's changes. The holder is the test, which opens the file at a point of the key script
// and lets go of it at a moment of the virtual clock.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/host_files.h"
#include "tests/support/board.h"
#include "tests/support/editor_board.h"
#include "tests/support/held_file_windows.h"
#include "upgrade/upgrade_run.h"

namespace pithy {
namespace {

using testing::bytesOf;
using testing::defaultBoardConfig;
using testing::EditorBoard;
using testing::HeldFile;
using testing::Sharing;
using testing::TempDir;

struct HoldCase {
  const char* name;
  std::uint64_t heldMillis;
  bool asked;
};

class HeldAtTheSave : public ::testing::TestWithParam<HoldCase> {};

// The other program opens PITHY.CFG now and lets go `millis` later; a sysop asked meanwhile
// answers once it has.
void holdFor(std::optional<HeldFile>& held, const std::filesystem::path& file, VirtualClock& clock,
             std::uint64_t millis) {
  held.emplace(file, Sharing::readOnly);
  ASSERT_TRUE(held->held());
  clock.whenReached(clock.now() + millis, [&held] { held->release(); });
}

TEST_P(HeldAtTheSave, PithyCfgWaitsThenAsksAndKeepsTheSession) {
  const HoldCase& c = GetParam();
  EditorBoard board;
  board.writeConfig(defaultBoardConfig());
  std::optional<HeldFile> held;
  bool asked = false;
  std::string why;
  VirtualClock& clock = board.console.clock();
  ScriptedKeys& keys = board.console.keys();
  keys.type("Afoo\r");
  keys.then([&] { holdFor(held, board.dir / "PITHY.CFG", clock, c.heldMillis); });
  keys.type("Qy");
  if (c.asked) {
    keys.then([&] {
      asked = true;
      why = board.console.row(23);
      clock.delay(static_cast<unsigned>(c.heldMillis));  // the sysop looks, and answers later
    });
    keys.type("y");
  }
  EXPECT_EQ(board.run(""), 0);
  EXPECT_EQ(asked, c.asked);
  if (c.asked) {
    EXPECT_EQ(why, " PITHY.CFG was not saved: another program has it open.");
  }
  ConfigRecord edited = defaultBoardConfig();
  edited.ansiPath = "FOO";
  EXPECT_EQ(board.configBytes(), bytesOf(edited));
  EXPECT_EQ(board.console.row(23), " Configuration file saved...");
  EXPECT_EQ(board.dir.names(), std::vector<std::string>{"PITHY.CFG"}) << "nothing is left beside it";
}

TEST_P(HeldAtTheSave, CfgUpdatWaitsThenAsksAndConverts) {
  const HoldCase& c = GetParam();
  TempDir dir;
  dir.write("PITHY.CFG", bytesOf(defaultBoardConfig()).substr(0, legacyConfigRecordSize));
  TestConsole console;
  std::optional<HeldFile> held;
  bool asked = false;
  console.keys().then([&] { holdFor(held, dir / "PITHY.CFG", console.clock(), c.heldMillis); });
  console.keys().type("y");
  if (c.asked) {
    console.keys().then([&] {
      asked = true;
      console.clock().delay(static_cast<unsigned>(c.heldMillis));
    });
    console.keys().type("y");
  }
  const testing::RunResult result = testing::runInBoard(console, dir, "CFGUPDAT", runUpgrade);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(asked, c.asked);
  std::string transcript;
  for (const std::string& line : result.transcript) transcript += line + "\n";
  EXPECT_EQ(transcript.find("PITHY.CFG was not converted: another program has it open.") != std::string::npos,
            c.asked)
      << transcript;
  ConfigRecord converted = defaultBoardConfig();
  converted.fancyScreens = true;
  EXPECT_EQ(dir.read("PITHY.CFG"), bytesOf(converted));
}

INSTANTIATE_TEST_SUITE_P(Table, HeldAtTheSave,
                         ::testing::Values(HoldCase{"ForTwoSeconds", 2000, false},
                                           HoldCase{"ForThirtySeconds", 30000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pithy
