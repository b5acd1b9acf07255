// SPDX-License-Identifier: MIT
// One PITHY run at a time on a board: the board lock itself, a run that waits for it, a run that
// stays locked out (exit code 75, nothing read or changed), a killed run that leaves the board
// unlocked, and many runs started at once, which must leave exactly what as many runs in a row
// leave.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "common/board_lock.h"
#include "generator/generator_run.h"
#include "tests/support/board.h"
#include "tests/support/bulletins.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace pithy {
namespace {

using namespace std::chrono_literals;
using testing::CurrentDirectory;
using testing::ProgramRun;
using testing::TempDir;

constexpr int quotesOnBoard = 100;

// A board in sequential mode whose quote count never resets the sequence within the test: one
// hundred one-line quotes, each naming its number, and PITHY.IDX at 1.
void writeSequentialBoard(const TempDir& dir) {
  ConfigRecord config = testing::readConfig(std::filesystem::path(PITHY_EXAMPLES_DIR) / "PITHY.CFG");
  config.randomPick = false;
  config.quoteCount = quotesOnBoard + 1;
  testing::writeConfig(dir, config);
  std::string quotes;
  for (int i = 1; i <= quotesOnBoard; ++i) quotes += "*\r\nQuote number " + std::to_string(i) + ".\r\n";
  dir.write("PITHY.BBS", quotes + "*\r\n");
  dir.write("PITHY.IDX", testing::indexBytes(1));
}

// Every file of the board with its bytes.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const TempDir& dir) {
  Snapshot files;
  for (const std::string& name : dir.names()) files[name] = dir.read(name);
  return files;
}

// The names of the files that differ between two snapshots, or stand in only one of them.
std::vector<std::string> differingFiles(const Snapshot& a, const Snapshot& b) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : a) {
    if (!b.contains(name) || b.at(name) != bytes) names.push_back(name);
  }
  for (const auto& [name, bytes] : b) {
    if (!a.contains(name)) names.push_back(name);
  }
  return names;
}

const std::vector<std::string> none;

TEST(BoardLock, OneHolderPerFolderAndNoFileInTheFolder) {
  TempDir board;
  TempDir other;
  writeSequentialBoard(board);
  const auto before = snapshot(board);
  CurrentDirectory here(board.path());
  std::optional<BoardLock> first{std::in_place};
  ASSERT_TRUE(first->acquire(0ms));
  EXPECT_TRUE(first->held());
  BoardLock second;
  EXPECT_FALSE(second.acquire(30ms)) << "the board is busy while the first holds it";
  EXPECT_FALSE(second.held());
  {
    CurrentDirectory there(other.path());
    BoardLock elsewhere;
    EXPECT_TRUE(elsewhere.acquire(0ms)) << "another board is not busy";
  }
  EXPECT_EQ(differingFiles(snapshot(board), before), none) << "the lock adds no file to the board";
  first.reset();
  EXPECT_TRUE(second.acquire(0ms)) << "free again once the first lets go";
}

// A board folder that the run may enter and write but not read cannot be opened to lock: the run
// goes on unlocked there, as it did before there was a lock, instead of refusing the board.
TEST(BoardLock, FolderThatCannotBeReadIsServedUnlocked) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to hand the folder to an unprivileged user";
  TempDir dir;
  testing::giveToUnprivilegedUser(dir.path());
  ASSERT_EQ(::chmod(dir.path().c_str(), 0300), 0);
  const int code = testing::runUnprivileged([&] {
    CurrentDirectory here(dir.path());
    BoardLock lock;
    if (!lock.acquire(0ms)) return 1;
    return lock.held() ? 2 : 0;
  });
  EXPECT_EQ(code, 0) << "1: refused as busy, 2: locked after all";
}

TEST(BoardLock, RunThatStaysLockedOutEndsWithBusyAndChangesNothing) {
  TempDir dir;
  writeSequentialBoard(dir);
  dir.write("PITHY.ANS", "yesterday's bulletin\r\n");
  const auto before = snapshot(dir);
  CurrentDirectory here(dir.path());
  BoardLock otherRun;
  ASSERT_TRUE(otherRun.acquire(0ms));
  TestConsole t;
  const testing::RunResult result =
      testing::runInBoard(t, dir, "PITHY", [](Console& c) { runPithy(c, 50ms); });
  EXPECT_EQ(result.exitCode, exitBoardBusy);
  EXPECT_EQ(result.transcript, std::vector<std::string>{std::string(boardBusyMessage)});
  EXPECT_EQ(differingFiles(snapshot(dir), before), none);
}

// The built PITHY started while the test holds the lock: it waits, touching nothing, and does
// its whole run as soon as the lock is let go.
TEST(BoardLock, RunWaitsForTheLockAndThenDoesItsRun) {
  TempDir dir;
  writeSequentialBoard(dir);
  const auto before = snapshot(dir);
  std::optional<BoardLock> otherRun{std::in_place};
  {
    CurrentDirectory here(dir.path());
    ASSERT_TRUE(otherRun->acquire(0ms));
  }
  const auto start = std::chrono::steady_clock::now();
  bool unchangedWhileWaiting = false;
  testing::ProgramOptions options;
  options.killWhen = [&](int) {
    if (otherRun && std::chrono::steady_clock::now() - start > 300ms) {
      unchangedWhileWaiting = snapshot(dir) == before;
      otherRun.reset();
    }
    return false;
  };
  const ProgramRun run = testing::runProgram(PITHY_PROGRAM, dir.path(), options);
  EXPECT_TRUE(unchangedWhileWaiting);
  EXPECT_FALSE(otherRun.has_value()) << "PITHY ended while the lock was held: " << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("PITHY is Complete!"), std::string::npos) << run.output;
  EXPECT_EQ(dir.read("PITHY.IDX"), testing::indexBytes(2));
}

// The ASCII bulletin is a named pipe that the test opens and never reads, and the quote is longer
// than a pipe holds, so PITHY stops in the middle of its run, holding the lock, until it is killed.
TEST(BoardLock, KilledRunLeavesTheBoardUnlocked) {
  TempDir dir;
  writeSequentialBoard(dir);
  std::string longQuote = "*\r\n";
  for (int i = 0; i < 2000; ++i) longQuote += std::string(78, 'q') + "\r\n";
  dir.write("PITHY.BBS", longQuote + "*\r\n");
  ASSERT_EQ(::mkfifo((dir / "PITHY.ASC").c_str(), 0600), 0);
  const int reader = ::open((dir / "PITHY.ASC").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  testing::ProgramOptions options;
  options.killWhen = [](int pid) { return testing::readPosition(pid, "/PITHY.ASC").has_value(); };
  const ProgramRun run = testing::runProgram(PITHY_PROGRAM, dir.path(), options);
  ::close(reader);
  ASSERT_EQ(run.signal, SIGKILL) << "PITHY ended before it was killed: " << run.output;
  CurrentDirectory here(dir.path());
  BoardLock next;
  EXPECT_TRUE(next.acquire(0ms));
}

// Rounds of 24 runs started at once on one board, against a second board where as many runs go
// one after another: after every round both boards hold the same files, byte for byte.
TEST(BoardLock, RunsStartedAtOnceLeaveWhatAsManyRunsInARowLeave) {
  constexpr int runsAtOnce = 24;
  constexpr int rounds = 4;
  TempDir together;
  TempDir inARow;
  writeSequentialBoard(together);
  writeSequentialBoard(inARow);
  for (int round = 1; round <= rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int i = 0; i < runsAtOnce; ++i) {
      const ProgramRun run = testing::runProgram(PITHY_PROGRAM, inARow.path());
      ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    const std::vector<testing::ProgramJob> jobs(runsAtOnce,
                                                testing::ProgramJob{PITHY_PROGRAM, together.path(), {}});
    const std::vector<ProgramRun> runs = testing::runProgramsSideBySide(jobs, runsAtOnce);
    for (const ProgramRun& run : runs) {
      EXPECT_EQ(run.exitCode, 0) << run.output;
      EXPECT_NE(run.output.find("PITHY is Complete!"), std::string::npos) << run.output;
    }
    ASSERT_EQ(inARow.read("PITHY.IDX"),
              testing::indexBytes(static_cast<std::int16_t>(round * runsAtOnce + 1)));
    EXPECT_EQ(together.read("PITHY.IDX"), inARow.read("PITHY.IDX"));
    EXPECT_EQ(differingFiles(snapshot(together), snapshot(inARow)), none);
  }
}

}  // namespace
}  // namespace pithy
