// SPDX-License-Identifier: MIT
// One PITHY run at a time on a board: the board lock itself, a run that waits for it, a run that
// stays locked out (exit code 75, nothing read or changed), a killed run that leaves the board
// unlocked, and many runs started at once, which must leave exactly what as many runs in a row
// leave: on a local folder, and on a network share as a probe loaded into the built PITHY makes
// its folder look (tests/support/lock_probe.cc), where only the lock of PITHY.CFG keeps runs apart.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "common/board_lock.h"
#include "generator/generator_run.h"
#include "tests/support/board.h"
#include "tests/support/bulletins.h"
#include "tests/support/folder_opens.h"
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

#ifdef PITHY_LOCK_PROBE
const char* const lockProbe = PITHY_LOCK_PROBE;
#else
const char* const lockProbe = nullptr;
#endif

// The environment of a run with the lock probe loaded and set as `settings` (NAME=value) say.
std::vector<std::string> probed(std::vector<std::string> settings, const std::string& probe = lockProbe) {
  settings.push_back("LD_PRELOAD=" + probe);
  // A sanitizer build wants its runtime first among the loaded libraries; the probe comes first.
  const char* asan = std::getenv("ASAN_OPTIONS");
  settings.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                     "verify_asan_link_order=0");
  return settings;
}

bool sayUnserialised(const ProgramRun& run) {
  return run.output.find(std::string(unserialisedBoardMessage)) != std::string::npos;
}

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

// A board folder that the run may enter and write but not read cannot be opened to lock. A
// PITHY.CFG that the run may write is locked instead; without one the run goes on unlocked, as it
// did before there was a lock, instead of refusing the board, and the lock says that runs of the
// board are not serialised.
struct UnreadableFolderRow {
  const char* name;
  std::optional<mode_t> configMode;  // none: no PITHY.CFG
  bool held;
};
void PrintTo(const UnreadableFolderRow& row, std::ostream* os) { *os << row.name; }

class FolderThatCannotBeRead : public ::testing::TestWithParam<UnreadableFolderRow> {};

TEST_P(FolderThatCannotBeRead, IsServedLockedThroughPithyCfgOrUnlocked) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to hand the folder to an unprivileged user";
  const UnreadableFolderRow& row = GetParam();
  TempDir dir;
  if (row.configMode) {
    dir.write("PITHY.CFG", std::string(configRecordSize, '\0'));
    ASSERT_EQ(::chmod((dir / "PITHY.CFG").c_str(), *row.configMode), 0);
    testing::giveToUnprivilegedUser(dir / "PITHY.CFG");
  }
  testing::giveToUnprivilegedUser(dir.path());
  ASSERT_EQ(::chmod(dir.path().c_str(), 0300), 0);
  const int code = testing::runUnprivileged([&] {
    CurrentDirectory here(dir.path());
    BoardLock lock;
    if (!lock.acquire(0ms)) return 1;
    if (lock.held() != row.held) return 2;
    if (lock.serialised() != row.held) return 3;
    BoardLock second;
    if (row.held && second.acquire(0ms)) return 4;
    return 0;
  });
  EXPECT_EQ(code, 0) << "1: refused as busy, 2: held is not " << row.held << ", 3: serialised is not "
                     << row.held << ", 4: a second lock was not kept out";
}

INSTANTIATE_TEST_SUITE_P(BoardLock, FolderThatCannotBeRead,
                         ::testing::Values(UnreadableFolderRow{"noPithyCfg", std::nullopt, false},
                                           UnreadableFolderRow{"readOnlyPithyCfg", 0444, false},
                                           UnreadableFolderRow{"writablePithyCfg", 0644, true}),
                         [](const auto& info) { return std::string(info.param.name); });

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
  // Once the run has opened the folder for its lock it waits; the test looks at the board and
  // lets the lock go.
  testing::FolderOpens opens(dir.path());
  bool unchangedWhileWaiting = false;
  testing::ProgramOptions options;
  options.killWhen = [&](int) {
    if (otherRun && opens.opened("")) {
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
  testing::FolderOpens opens(dir.path());
  testing::ProgramOptions options;
  options.killWhen = [&](int) { return opens.opened("PITHY.ASC"); };
  const ProgramRun run = testing::runProgram(PITHY_PROGRAM, dir.path(), options);
  ::close(reader);
  ASSERT_EQ(run.signal, SIGKILL) << "PITHY ended before it was killed: " << run.output;
  CurrentDirectory here(dir.path());
  BoardLock next;
  EXPECT_TRUE(next.acquire(0ms));
}

// Rounds of 24 runs started at once on one board, against a second board where as many runs go
// one after another: after every round both boards hold the same files, byte for byte. On a local
// folder, and with the probe on a folder that looks as one on a share: its flock locks nothing (as
// each run stood on a machine of its own) or fails, so only the lock of PITHY.CFG keeps them apart.
struct RunsAtOnceRow {
  const char* name;
  std::vector<std::string> probeSettings;  // empty: no probe
  int rounds;
};
void PrintTo(const RunsAtOnceRow& row, std::ostream* os) { *os << row.name; }

class RunsStartedAtOnce : public ::testing::TestWithParam<RunsAtOnceRow> {};

TEST_P(RunsStartedAtOnce, LeaveWhatAsManyRunsInARowLeave) {
  constexpr int runsAtOnce = 24;
  const RunsAtOnceRow& row = GetParam();
  testing::ProgramOptions together_options;
  if (!row.probeSettings.empty()) {
    if (lockProbe == nullptr)
      GTEST_SKIP() << "the probe is not built here (a static or cross build cannot load it)";
    together_options.environment = probed(row.probeSettings);
  }
  TempDir together;
  TempDir inARow;
  writeSequentialBoard(together);
  writeSequentialBoard(inARow);
  for (int round = 1; round <= row.rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int i = 0; i < runsAtOnce; ++i) {
      const ProgramRun run = testing::runProgram(PITHY_PROGRAM, inARow.path());
      ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    const std::vector<testing::ProgramJob> jobs(
        runsAtOnce, testing::ProgramJob{PITHY_PROGRAM, together.path(), together_options});
    const std::vector<ProgramRun> runs = testing::runProgramsSideBySide(jobs, runsAtOnce);
    for (const ProgramRun& run : runs) {
      EXPECT_EQ(run.exitCode, 0) << run.output;
      EXPECT_NE(run.output.find("PITHY is Complete!"), std::string::npos) << run.output;
      EXPECT_FALSE(sayUnserialised(run)) << run.output;
    }
    ASSERT_EQ(inARow.read("PITHY.IDX"),
              testing::indexBytes(static_cast<std::int16_t>(round * runsAtOnce + 1)));
    EXPECT_EQ(together.read("PITHY.IDX"), inARow.read("PITHY.IDX"));
    EXPECT_EQ(differingFiles(snapshot(together), snapshot(inARow)), none);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BoardLock, RunsStartedAtOnce,
    ::testing::Values(RunsAtOnceRow{"onALocalFolder", {}, 4},
                      RunsAtOnceRow{"onAnNfsShare", {"PITHY_LOCK_PROBE_SHARE=nfs"}, 2},
                      RunsAtOnceRow{"onAnSmbShare", {"PITHY_LOCK_PROBE_SHARE=smb"}, 2},
                      RunsAtOnceRow{"whereFolderFlockFails", {"PITHY_LOCK_PROBE_FOLDER_FLOCK=EBADF"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// One run on a board with the probe set as a row says: it always does its whole run, and says that
// the runs of the board are not serialised exactly when it holds no lock that every other run
// meets. On a local folder the folder's lock is such a lock, as it always was.
struct UnserialisedRow {
  const char* name;
  std::vector<std::string> probeSettings;
  bool readOnlyConfig;  // PITHY.CFG 0444, the run as the unprivileged user
  bool saysSo;
};
void PrintTo(const UnserialisedRow& row, std::ostream* os) { *os << row.name; }

class UnserialisedRun : public ::testing::TestWithParam<UnserialisedRow> {};

TEST_P(UnserialisedRun, SaysSoInOneLineAndGoesOn) {
  if (lockProbe == nullptr)
    GTEST_SKIP() << "the probe is not built here (a static or cross build cannot load it)";
  const UnserialisedRow& row = GetParam();
  TempDir dir;
  writeSequentialBoard(dir);
  TempDir probeCopy;  // the unprivileged user may not reach the build folder
  testing::ProgramOptions options;
  std::string probe = lockProbe;
  if (row.readOnlyConfig) {
    if (::geteuid() == 0) {
      if (const auto missing = testing::unprivilegedUserMissing()) GTEST_SKIP() << *missing;
      std::filesystem::copy_file(lockProbe, probeCopy / "lock_probe.so");
      probe = (probeCopy / "lock_probe.so").string();
      ASSERT_EQ(::chmod(probe.c_str(), 0755), 0);
      ASSERT_EQ(::chmod(probeCopy.path().c_str(), 0755), 0);
      testing::giveToUnprivilegedUser(dir.path());
      for (const std::string& name : dir.names()) testing::giveToUnprivilegedUser(dir / name);
      options.unprivileged = true;
    }
    ASSERT_EQ(::chmod((dir / "PITHY.CFG").c_str(), 0444), 0);
  }
  options.environment = probed(row.probeSettings, probe);
  const ProgramRun run = testing::runProgram(PITHY_PROGRAM, dir.path(), options);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("PITHY is Complete!"), std::string::npos) << run.output;
  EXPECT_EQ(dir.read("PITHY.IDX"), testing::indexBytes(2));
  EXPECT_EQ(sayUnserialised(run), row.saysSo) << run.output;
  if (row.saysSo) {
    EXPECT_EQ(run.lines().front(), unserialisedBoardMessage) << "the line comes first";
  }
}

INSTANTIATE_TEST_SUITE_P(
    BoardLock, UnserialisedRun,
    ::testing::Values(
        UnserialisedRow{"shareWithPithyCfgLocked", {"PITHY_LOCK_PROBE_SHARE=nfs"}, false, false},
        UnserialisedRow{"shareWithoutLockManager",
                        {"PITHY_LOCK_PROBE_SHARE=nfs", "PITHY_LOCK_PROBE_FILE_LOCK=ENOLCK"},
                        false,
                        true},
        UnserialisedRow{"shareWithReadOnlyPithyCfg", {"PITHY_LOCK_PROBE_SHARE=smb"}, true, true},
        UnserialisedRow{"folderFlockFailsAndNoFileLock",
                        {"PITHY_LOCK_PROBE_FOLDER_FLOCK=ENOLCK", "PITHY_LOCK_PROBE_FILE_LOCK=EINVAL"},
                        false,
                        true},
        UnserialisedRow{"localFolderWithoutFileLock", {"PITHY_LOCK_PROBE_FILE_LOCK=ENOLCK"}, false, false},
        UnserialisedRow{"localFolderWithReadOnlyPithyCfg", {}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A board on a share without PITHY.CFG: the run ends at start-up as always and changes nothing, so
// it has nothing to say about the lock.
TEST(BoardLock, ShareWithoutPithyCfgSaysOnlyThatItIsMissing) {
  if (lockProbe == nullptr)
    GTEST_SKIP() << "the probe is not built here (a static or cross build cannot load it)";
  TempDir dir;
  testing::ProgramOptions options;
  options.environment = probed({"PITHY_LOCK_PROBE_SHARE=nfs"});
  const ProgramRun run = testing::runProgram(PITHY_PROGRAM, dir.path(), options);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(sayUnserialised(run)) << run.output;
  EXPECT_NE(run.output.find("Unable to locate PITHY.CFG!"), std::string::npos) << run.output;
  EXPECT_EQ(dir.names(), none);
}

// A save of PITHYCFG renames a new PITHY.CFG over the old one. A run on a share that waited for
// the old file's lock meanwhile locks the new one when it gets its turn, the file that every later
// run locks: here the test's own lock, taken after the replacement, is kept out while that run
// stands still in the middle of its work (its ASCII bulletin is a named pipe that nobody reads).
TEST(BoardLock, RunThatWaitedWhilePithyCfgWasReplacedLocksTheNewOne) {
  if (lockProbe == nullptr)
    GTEST_SKIP() << "the probe is not built here (a static or cross build cannot load it)";
  TempDir dir;
  writeSequentialBoard(dir);
  std::string longQuote = "*\r\n";
  for (int i = 0; i < 2000; ++i) longQuote += std::string(78, 'q') + "\r\n";
  dir.write("PITHY.BBS", longQuote + "*\r\n");
  ASSERT_EQ(::mkfifo((dir / "PITHY.ASC").c_str(), 0600), 0);
  const int reader = ::open((dir / "PITHY.ASC").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::optional<BoardLock> before{std::in_place};
  {
    CurrentDirectory here(dir.path());
    ASSERT_TRUE(before->acquire(0ms));
  }
  // The run has opened the old PITHY.CFG for its lock (the folder's locks nothing here) when it
  // is replaced; the lock is let go after that.
  testing::FolderOpens opens(dir.path());
  bool keptOut = false;
  bool replaced = false;
  testing::ProgramOptions options;
  options.environment = probed({"PITHY_LOCK_PROBE_SHARE=nfs"});
  options.timeLimitSeconds = 20;
  options.killWhen = [&](int) {
    if (!replaced && opens.opened("PITHY.CFG")) {
      dir.write("PITHY.CFG.new", dir.read("PITHY.CFG"));
      std::filesystem::rename(dir / "PITHY.CFG.new", dir / "PITHY.CFG");
      replaced = true;
      before.reset();
    }
    if (!replaced || !opens.opened("PITHY.ASC")) return false;
    CurrentDirectory here(dir.path());
    BoardLock after;
    keptOut = !after.acquire(0ms);
    return true;
  };
  const ProgramRun run = testing::runProgram(PITHY_PROGRAM, dir.path(), options);
  ::close(reader);
  ASSERT_TRUE(replaced) << run.output;
  ASSERT_EQ(run.signal, SIGKILL) << "PITHY ended before it was killed: " << run.output;
  EXPECT_TRUE(keptOut) << "the run holds the lock of the replaced PITHY.CFG only";
}

}  // namespace
}  // namespace pithy
