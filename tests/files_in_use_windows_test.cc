// SPDX-License-Identifier: MIT
// The programs on Windows while another program holds one of the board's files open, as a node
// showing a bulletin or the sysop's viewer does: a run writes all of its files, or, where one
// cannot be written, none, and its last line names the file in use. PITHYCFG's save and
// CFGUPDAT's upgrade of PITHY.CFG alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_run.h"
#include "generator/generator_run.h"
#include "tests/support/board.h"
#include "tests/support/editor_board.h"
#include "tests/support/held_file_windows.h"
#include "tests/support/hex_bytes.h"
#include "upgrade/upgrade_run.h"

namespace pithy {
namespace {

using testing::HeldFile;
using testing::RunResult;
using testing::Sharing;
using testing::TempDir;

constexpr std::string_view twoQuotes = "*\r\nFirst quote.\r\n  -- One\r\n*\r\nSecond quote.\r\n*\r\n";
const char* const runFiles[] = {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT", "PITHY.IDX"};

// A board on the morning after a run: last night's bulletins, and quote 2 is next.
void writeBoard(const TempDir& dir) {
  testing::writeConfig(dir, testing::defaultBoardConfig());
  dir.write("PITHY.BBS", twoQuotes);
  dir.write("PITHY.IDX", testing::hexBytes("02 00"));
  dir.write("PITHY.ANS", "last night's ANSI bulletin\r\n");
  dir.write("PITHY.ASC", "last night's ASCII bulletin\r\n");
  dir.write("PITHY.AVT", "last night's Avatar bulletin\r\n");
}

RunResult runPithyIn(const TempDir& dir) {
  TestConsole console;
  return testing::runInBoard(console, dir, "PITHY", [](Console& c) { runPithy(c); });
}

std::string lastLine(const RunResult& result) {
  return result.transcript.empty() ? std::string() : result.transcript.back();
}

class HeldDuringTheRun : public ::testing::TestWithParam<const char*> {};

// The held file gets tonight's contents in place, and the others are replaced as always: the
// board ends as a run with nobody holding anything leaves it.
TEST_P(HeldDuringTheRun, ByAReaderTheRunWritesAllOfItsFiles) {
  const char* const heldName = GetParam();
  TempDir unheld, dir;
  writeBoard(unheld);
  writeBoard(dir);
  ASSERT_EQ(runPithyIn(unheld).exitCode, 0);
  HeldFile reader(dir / heldName, Sharing::likeFopenRead);
  ASSERT_TRUE(reader.held());
  const RunResult result = runPithyIn(dir);
  EXPECT_EQ(result.exitCode, 0) << lastLine(result);
  EXPECT_EQ(lastLine(result), "PITHY is Complete!");
  for (const char* name : runFiles) EXPECT_EQ(dir.read(name), unheld.read(name)) << name;
  EXPECT_EQ(reader.contents(), unheld.read(heldName)) << "the reader's own file has tonight's contents";
  EXPECT_EQ(dir.names(), unheld.names()) << "nothing is left beside the files";
}

// A program that lets nobody else write the file: the run ends before any file changes.
TEST_P(HeldDuringTheRun, ByAProgramThatLetsNobodyWriteItTheRunChangesNothing) {
  const char* const heldName = GetParam();
  TempDir dir;
  writeBoard(dir);
  std::vector<std::string> before;
  for (const char* name : runFiles) before.push_back(dir.read(name));
  const std::vector<std::string> names = dir.names();
  HeldFile owner(dir / heldName, Sharing::readOnly);
  ASSERT_TRUE(owner.held());
  const RunResult result = runPithyIn(dir);
  EXPECT_EQ(result.exitCode, errorAccessDenied);
  const std::string line = lastLine(result);
  const std::string start = std::string("Runtime error 5 (access denied: ").append(heldName).append(" = ");
  const std::string end = std::string("\\").append(heldName).append("; another program has it open)");
  EXPECT_EQ(line.substr(0, start.size()), start) << line;
  EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << line;
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(dir.read(runFiles[i]), before[i]) << runFiles[i];
  EXPECT_EQ(dir.names(), names) << "nothing is left beside the files";
}

INSTANTIATE_TEST_SUITE_P(Table, HeldDuringTheRun, ::testing::ValuesIn(runFiles), [](const auto& info) {
  std::string name(info.param);
  name.erase(name.find('.'), 1);
  return name;
});

TEST(HeldWhileSaving, PithyCfgSavesIntoTheFileThatAReaderHolds) {
  testing::EditorBoard board;
  board.writeConfig(testing::defaultBoardConfig());
  HeldFile reader(board.dir / "PITHY.CFG", Sharing::likeFopenRead);
  ASSERT_TRUE(reader.held());
  EXPECT_EQ(board.run("Afoo\rQy"), 0);
  ConfigRecord edited = testing::defaultBoardConfig();
  edited.ansiPath = "FOO";
  EXPECT_EQ(board.configBytes(), testing::bytesOf(edited));
  EXPECT_EQ(reader.contents(), testing::bytesOf(edited));
  EXPECT_EQ(board.dir.names(), std::vector<std::string>{"PITHY.CFG"});
}

// PITHYCFG opens PITHY.CFG for writing as it starts: a program that lets nobody write it is found
// there, before the sysop has typed anything.
TEST(HeldWhileSaving, PithyCfgSaysThatAConfigThatNobodyMayWriteIsInUse) {
  testing::EditorBoard board;
  board.writeConfig(testing::defaultBoardConfig());
  HeldFile owner(board.dir / "PITHY.CFG", Sharing::readOnly);
  ASSERT_TRUE(owner.held());
  EXPECT_EQ(board.run("Afoo\rQy"), errorAccessDenied);
  std::string report;
  for (int row = 1; row <= 25 && !board.console.row(row).empty(); ++row) report += board.console.row(row);
  EXPECT_EQ(report.rfind("Runtime error 5 (access denied: PITHY.CFG = ", 0), 0u) << report;
  EXPECT_NE(report.find("; another program has it open)"), std::string::npos) << report;
  EXPECT_EQ(board.configBytes(), testing::bytesOf(testing::defaultBoardConfig()));
}

TEST(HeldWhileSaving, CfgUpdatConvertsTheFileThatAReaderHolds) {
  TempDir dir;
  const std::string legacy =
      testing::bytesOf(testing::defaultBoardConfig()).substr(0, legacyConfigRecordSize);
  dir.write("PITHY.CFG", legacy);
  HeldFile reader(dir / "PITHY.CFG", Sharing::likeFopenRead);
  ASSERT_TRUE(reader.held());
  TestConsole console;
  console.keys().type("y");
  const RunResult result = testing::runInBoard(console, dir, "CFGUPDAT", runUpgrade);
  EXPECT_EQ(result.exitCode, 0) << lastLine(result);
  // The default settings, and fancy screens, which a 4.60 file did not have, on.
  const std::string converted = testing::bytesOf(testing::defaultBoardConfig());
  EXPECT_EQ(dir.read("PITHY.CFG"), converted);
  EXPECT_EQ(reader.contents(), converted);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"PITHY.CFG"});
}

}  // namespace
}  // namespace pithy
