// SPDX-License-Identifier: MIT
// The built programs started as schedulers, daemons and shells start jobs: with a signal ignored
// (nohup's SIGHUP, the SIGINT of a script's background job), with standard descriptors closed,
// and with a log reader that has gone away (PITHY | true). Each run goes on to its own end, with
// its own exit code and clean files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/board_lock.h"
#include "tests/support/board.h"
#include "tests/support/bulletins.h"
#include "tests/support/editor_board.h"
#include "tests/support/folder_opens.h"
#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

#if defined(PITHY_PROGRAM) && defined(PITHYCFG_PROGRAM)

using namespace std::chrono_literals;
using testing::TempDir;

constexpr std::string_view oneQuote = "*\r\nThe only quote.\r\n*\r\n";

// How the child starts, as the starting program leaves it.
struct Start {
  std::vector<int> ignoredSignals = {};
  std::vector<int> closedDescriptors = {};
  bool logReaderGone = false;  // standard output and error: a pipe whose reader has closed it
  std::string keys = {};       // standard input, unless closed; it ends after these bytes
};

class StartedProgram {
 public:
  StartedProgram(const std::string& program, const TempDir& dir, const Start& start) : opens_(dir.path()) {
    int keys[2];
    int log[2];
    EXPECT_EQ(::pipe2(keys, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(log, O_CLOEXEC), 0);
    if (start.logReaderGone) ::close(log[0]);
    ::signal(SIGPIPE, SIG_IGN);  // a program that ends before it reads its keys must not end the test
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::signal(SIGPIPE, SIG_DFL);  // as a shell starts a program
      for (const int signalNumber : start.ignoredSignals) ::signal(signalNumber, SIG_IGN);
      ::dup2(keys[0], STDIN_FILENO);
      ::dup2(log[1], STDOUT_FILENO);
      ::dup2(log[1], STDERR_FILENO);
      for (const int fd : start.closedDescriptors) ::close(fd);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      exec_.execFailed();
      ::_exit(127);
    }
    exec_.forked();
    ::close(keys[0]);
    ::close(log[1]);
    if (!start.logReaderGone) log_ = log[0];
    (void)!::write(keys[1], start.keys.data(), start.keys.size());
    ::close(keys[1]);
  }
  ~StartedProgram() {
    if (!exitCode_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (log_ >= 0) ::close(log_);
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  // True once the program waits for the board: its exec has happened (before it, the child is
  // still the test's fork, which holds the test's signal handling) and it has opened the board
  // folder for the lock, which it takes after its console has started, signal handlers included.
  // The limits only bound a failure: under an emulator on a busy machine the start is slow.
  bool waitsForTheBoard() {
    return exec_.execHappened(std::chrono::minutes(2)) && opens_.opened("", std::chrono::minutes(2));
  }
  void signal(int signalNumber) const { ::kill(pid_, signalNumber); }
  // The exit code, or 128 + the signal that ended it; -1 after 30 seconds.
  int exitCode() {
    for (auto end = std::chrono::steady_clock::now() + 30s; !exitCode_;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else if (std::chrono::steady_clock::now() > end) {
        return -1;
      } else {
        drainLog();
        std::this_thread::sleep_for(2ms);
      }
    }
    return *exitCode_;
  }

 private:
  void drainLog() {
    char buffer[4096];
    if (log_ >= 0 && ::fcntl(log_, F_SETFL, O_NONBLOCK) == 0) {
      while (::read(log_, buffer, sizeof buffer) > 0) {
      }
    }
  }
  testing::FolderOpens opens_;  // watched before the fork
  testing::ExecNotice exec_;
  pid_t pid_ = -1;
  int log_ = -1;
  std::optional<int> exitCode_;
};

void writeBoard(const TempDir& dir, bool randomPick) {
  ConfigRecord config = testing::defaultBoardConfig();
  config.randomPick = randomPick;  // the default count, far above the file's: a stale count
  testing::writeConfig(dir, config);
  dir.write("PITHY.BBS", oneQuote);
}

bool holdsTheQuote(const TempDir& dir) {
  for (const char* bulletin : {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT"}) {
    if (!dir.exists(bulletin) || dir.read(bulletin).find("The only quote.") == std::string::npos)
      return false;
  }
  return true;
}

struct IgnoredCase {
  const char* name;
  int signalNumber;
};

void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.name; }

class StartedWithASignalIgnored : public ::testing::TestWithParam<IgnoredCase> {};

// The run waits for the board lock, which the test holds, and gets the signal meanwhile, once its
// handlers for the other signals are in place: it must go on to the end of its run.
TEST_P(StartedWithASignalIgnored, PithyGoesOnToTheEndOfItsRun) {
  TempDir dir;
  writeBoard(dir, false);
  std::optional<BoardLock> otherRun{std::in_place};
  {
    testing::CurrentDirectory here(dir.path());
    ASSERT_TRUE(otherRun->acquire(0ms));
  }
  StartedProgram run(PITHY_PROGRAM, dir, Start{.ignoredSignals = {GetParam().signalNumber}});
  ASSERT_TRUE(run.waitsForTheBoard()) << "PITHY does not wait for the board";
  // A signal that the program ignores is dropped when it is sent; one that it catches would be
  // handled before its wait for the lock goes on, so the lock may be let go at once.
  run.signal(GetParam().signalNumber);
  otherRun.reset();
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_TRUE(holdsTheQuote(dir));
  EXPECT_EQ(dir.read("PITHY.IDX"), testing::indexBytes(2));
}

INSTANTIATE_TEST_SUITE_P(Signals, StartedWithASignalIgnored,
                         ::testing::Values(IgnoredCase{"HangUpUnderNohup", SIGHUP},
                                           IgnoredCase{"InterruptOfAScriptsBackgroundJob", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// In random mode with a stale count the run writes its most lines: none may reach a bulletin
// through a descriptor number that a closed standard one left free. (The run takes a second: its
// two error lines each sound their tone.)
struct ClosedCase {
  const char* name;
  std::vector<int> closed;
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class StartedWithDescriptorsClosed : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(StartedWithDescriptorsClosed, PithyWritesNoConsoleLineIntoTheBulletins) {
  TempDir dir;
  writeBoard(dir, true);
  const std::string config = dir.read("PITHY.CFG");
  StartedProgram run(PITHY_PROGRAM, dir, Start{.closedDescriptors = GetParam().closed});
  EXPECT_EQ(run.exitCode(), 0);
  for (const char* bulletin : {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT"}) {
    const std::string bytes = dir.read(bulletin);
    for (const char* line : {"Preparing PITHY", "Random Quote Mode", "Please Rescan", "PITHY is Complete"}) {
      EXPECT_EQ(bytes.find(line), std::string::npos) << bulletin << " holds \"" << line << "\"";
    }
  }
  EXPECT_EQ(dir.read("PITHY.CFG"), config);
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"PITHY.ANS", "PITHY.ASC", "PITHY.AVT", "PITHY.BBS", "PITHY.CFG"}));
}

INSTANTIATE_TEST_SUITE_P(Descriptors, StartedWithDescriptorsClosed,
                         ::testing::Values(ClosedCase{"AllThree", {0, 1, 2}},
                                           ClosedCase{"InputAndOutput", {0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The reader of the log has gone before the first line (PITHY | true; head -1 after its line):
// the log stops and the run goes on; the exit code is the run's own, as are its files.
TEST(StartedWithTheLogReaderGone, PithyFinishesItsRunWithExitCodeZero) {
  TempDir dir;
  writeBoard(dir, false);
  StartedProgram run(PITHY_PROGRAM, dir, Start{.logReaderGone = true, .keys = ""});
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_TRUE(holdsTheQuote(dir));
  EXPECT_EQ(dir.read("PITHY.IDX"), testing::indexBytes(2));
}

TEST(StartedWithTheLogReaderGone, PithycfgSavesAndEndsWithZeroAfterItsLastScreen) {
  TempDir dir;
  writeBoard(dir, false);
  StartedProgram run(PITHYCFG_PROGRAM, dir, Start{.logReaderGone = true, .keys = "EyQy"});
  EXPECT_EQ(run.exitCode(), 0);
  ConfigRecord saved = testing::defaultBoardConfig();
  saved.randomPick = true;
  EXPECT_EQ(dir.read("PITHY.CFG"), testing::bytesOf(saved));
}

#endif

}  // namespace
}  // namespace pithy
