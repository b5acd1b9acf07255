// SPDX-License-Identifier: MIT
// PITHYCHK --fix on a POSIX host: backup names that are symbolic links are passed over and what
// they point to is never written; the built program run as an ordinary user on files it may not
// write changes nothing and says which file and what to do; a sysop of the board's group fixes a
// shared board and the board's user still reads every file; and a fix held up inside its commit
// while PITHYCFG saves keeps the save.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "checker/findings.h"
#include "common/config_record.h"
#include "tests/support/checker_board.h"
#include "tests/support/folder_opens.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace pithy {
namespace {

using testing::CheckerBoard;
using testing::CheckerRun;
using testing::HostUser;
using testing::ProgramRun;

namespace fs = std::filesystem;

// A quote file as a Linux editor saves it in UTF-8, which --fix rewrites.
const std::string utf8Quotes = "*\nCaf\xC3\xA9 \xE2\x80\x94 au lait.\n*\nSecond.\n*\n";
const std::string fixedQuotes = "*\r\nCaf\x82 -- au lait.\r\n*\r\nSecond.\r\n*\r\n";

TEST(CheckerFixPosix, PassesOverBackupNamesThatAreLinksAndNeverWritesWhereTheyPoint) {
  CheckerBoard board;
  board.dir.write("PITHY.BBS", utf8Quotes);
  fs::create_directory(board.dir / "elsewhere");
  board.dir.write("elsewhere/passwd", "root:x:0:0\n");
  fs::create_symlink("elsewhere/passwd", board.dir / "PITHY.BAK");
  fs::create_symlink("nowhere", board.dir / "pithy.b01");  // a link that leads nowhere, in other case
  const CheckerRun run = board.check({"--fix"});
  EXPECT_TRUE(run.lineStartingWith("fixed   PITHY.BBS").ends_with("; the old file is PITHY.B02 beside it."))
      << run.lineStartingWith("fixed   PITHY.BBS");
  EXPECT_EQ(board.dir.read("elsewhere/passwd"), "root:x:0:0\n");
  EXPECT_TRUE(fs::is_symlink(board.dir / "PITHY.BAK"));
  EXPECT_EQ(fs::read_symlink(board.dir / "PITHY.BAK"), "elsewhere/passwd");
  EXPECT_TRUE(fs::is_symlink(board.dir / "pithy.b01"));
  EXPECT_FALSE(fs::exists(board.dir / "nowhere"));
  EXPECT_EQ(board.dir.read("PITHY.B02"), utf8Quotes);
  EXPECT_EQ(board.dir.read("PITHY.BBS"), fixedQuotes);
}

struct NobodyCase {
  const char* name;
  std::function<void(const CheckerBoard&)> makeUnwritable;
  std::string line;  // "{dir}" the board folder with its closing slash, "{folder}" without
};

void PrintTo(const NobodyCase& c, std::ostream* os) { *os << c.name; }

class CheckerFixAsNobody : public ::testing::TestWithParam<NobodyCase> {};

// The board belongs to nobody, who runs the built program, so that the bits the case sets decide.
TEST_P(CheckerFixAsNobody, ChangesNothingAndSaysWhichFileAndWhatToDo) {
  if (const auto why = testing::unprivilegedUserMissing()) GTEST_SKIP() << *why;
  const NobodyCase& c = GetParam();
  CheckerBoard board;
  board.config.quoteCount = 9;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", utf8Quotes);
  testing::giveToUnprivilegedUser(board.dir.path());
  for (const std::string& name : board.dir.names()) testing::giveToUnprivilegedUser(board.dir / name);
  c.makeUnwritable(board);
  const std::vector<std::string> names = board.dir.names();
  const std::string config = board.dir.read("PITHY.CFG");
  testing::ProgramOptions options;
  options.arguments = {"--fix"};
  options.unprivileged = true;
  options.timeLimitSeconds = 30;
  const ProgramRun run = testing::runProgram(PITHYCHK_PROGRAM, board.dir.path(), options);
  ::chmod(board.dir.path().c_str(), 0755);
  const std::string expected = testing::inBoard(board, c.line);
  ASSERT_FALSE(run.lines().empty()) << run.output;
  EXPECT_EQ(run.lines().front(), expected) << run.output;
  EXPECT_EQ(run.exitCode, 5) << run.output;
  EXPECT_EQ(board.dir.read("PITHY.BBS"), utf8Quotes);
  EXPECT_EQ(board.dir.read("PITHY.CFG"), config);
  EXPECT_EQ(board.dir.names(), names);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Permissions, CheckerFixAsNobody, ::testing::Values(
    NobodyCase{"folderTakesNoNewFile", [](const CheckerBoard& b) { ::chmod(b.dir.path().c_str(), 0555); },
        "error   PITHY.BAK = {dir}PITHY.BAK: its folder {folder} takes no new file from this user, so --fix cannot "
        "keep the old quote file there (Runtime error 5); nothing was changed. Run PITHYCHK --fix as the board's "
        "user, or let this user create files in that folder."},
    NobodyCase{"readOnlyQuoteFile", [](const CheckerBoard& b) { ::chmod((b.dir / "PITHY.BBS").c_str(), 0444); },
        "error   PITHY.BBS = {dir}PITHY.BBS: read-only, so --fix cannot write it (Runtime error 5); nothing was "
        "changed. Make it writable (chmod u+w {dir}PITHY.BBS) and run PITHYCHK --fix again."},
    NobodyCase{"quoteFileOfAnotherUser", [](const CheckerBoard& b) {
          (void)!::chown((b.dir / "PITHY.BBS").c_str(), 0, 0);
          ::chmod((b.dir / "PITHY.BBS").c_str(), 0644); },
        "error   PITHY.BBS = {dir}PITHY.BBS: this user may not write it, so --fix cannot replace it (Runtime error "
        "5); nothing was changed. Run PITHYCHK --fix as the board's user, or let this user write it."},
    NobodyCase{"configOfAnotherUser", [](const CheckerBoard& b) {
          (void)!::chown((b.dir / "PITHY.CFG").c_str(), 0, 0);
          ::chmod((b.dir / "PITHY.CFG").c_str(), 0644); },
        "error   PITHY.CFG = {dir}PITHY.CFG: this user may not write it, so --fix cannot replace it (Runtime error "
        "5); nothing was changed. Run PITHYCHK --fix as the board's user, or let this user write it."}));
// clang-format on

// The board's folder belongs to the board's user and group, set-group-ID, its files writable by
// the group; the sysop, a member of the group, runs --fix. Each file keeps its owner, group and
// bits, and the backup belongs to the board's group, so that the board's user reads it too.
TEST(CheckerFixPosix, ASysopOfTheBoardsGroupFixesASharedBoard) {
  if (const auto why = testing::unprivilegedUserMissing()) GTEST_SKIP() << *why;
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make up the board's users";
  constexpr unsigned boardGroup = 64110;
  const HostUser boardUser{64111, boardGroup, {}};
  const HostUser sysop{64112, 64113, {boardGroup}};
  if (testing::runAs(sysop, [] { return 0; }) != 0) GTEST_SKIP() << "root cannot become the sysop here";
  CheckerBoard board;
  board.config.quoteCount = 9;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", utf8Quotes);
  // The quotes are for the board's group only.
  const std::map<std::string, mode_t> modes = {{"PITHY.BBS", 0660}, {"PITHY.CFG", 0664}};
  for (const auto& [name, mode] : modes) {
    ASSERT_EQ(::chown((board.dir / name).c_str(), boardUser.uid, boardGroup), 0);
    ASSERT_EQ(::chmod((board.dir / name).c_str(), mode), 0);
  }
  ASSERT_EQ(::chown(board.dir.path().c_str(), boardUser.uid, boardGroup), 0);
  ASSERT_EQ(::chmod(board.dir.path().c_str(), 02775), 0);
  testing::ProgramOptions options;
  options.arguments = {"--fix"};
  options.user = sysop;
  options.timeLimitSeconds = 30;
  const ProgramRun run = testing::runProgram(PITHYCHK_PROGRAM, board.dir.path(), options);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(board.dir.read("PITHY.BBS"), fixedQuotes);
  EXPECT_EQ(board.dir.read("PITHY.BAK"), utf8Quotes);
  for (const auto& [name, mode] : modes) {
    struct stat st {};
    ASSERT_EQ(::stat((board.dir / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, boardUser.uid) << name;
    EXPECT_EQ(st.st_gid, boardGroup) << name;
    EXPECT_EQ(st.st_mode & 07777, mode) << name;
  }
  struct stat backup {};
  ASSERT_EQ(::stat((board.dir / "PITHY.BAK").c_str(), &backup), 0);
  EXPECT_EQ(backup.st_gid, boardGroup);
  EXPECT_NE(backup.st_mode & S_IRGRP, 0u) << "the board's group reads the backup";
  EXPECT_EQ(backup.st_mode & S_IROTH, 0u) << "no more than the quote file let others read";
  ::chmod(board.dir.path().c_str(), 0755);
}

// A child process with its standard input on a pipe that the test writes when it chooses, its
// output in a file; the test waits for its end.
class Child {
 public:
  Child(const std::vector<std::string>& command, const fs::path& folder, const fs::path& output) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[0], STDIN_FILENO);
      const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      std::vector<char*> argv;
      for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[0]);
    input_ = fds[1];
  }
  ~Child() {
    closeInput();
    if (pid_ > 0 && exitCode_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  void type(std::string_view keys) const { (void)!::write(input_, keys.data(), keys.size()); }
  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  // The exit code, waiting at most `limit` for it; -1 when the child did not end in time.
  int wait(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (exitCode_ < 0 && std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exitCode_;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int exitCode_ = -1;
};

// strace, where it may trace a child here (a container may forbid ptrace).
bool straceWorks() { return std::system("strace -f -o /dev/null true >/dev/null 2>&1") == 0; }

bool hiddenNewQuoteFileStands(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".PITHY.BBS.new-")) return true;
  }
  return false;
}

// The fix is held inside its commit: strace delays its first rename, that of the new quote file,
// which it makes once the backup, the quote file and PITHY.CFG are ready and the count is merged
// into the record. The test sends PITHYCFG its keys only when the fix stands right there (its new
// quote file has its hidden name beside the old one). The save must wait for the fix, and comes
// after it: PITHY.CFG ends as the sysop saved it, whatever the timing. The fix starts only once
// PITHYCFG has opened PITHY.CFG to load it, so that the editor holds the record from before the
// fix however slowly it starts.
TEST(CheckerFixPosix, AFixRacingAPithycfgSaveKeepsTheSave) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace a program here";
  CheckerBoard board;
  board.config.quoteCount = 9;
  board.config.randomPick = false;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", utf8Quotes);
  const testing::TempDir logs;
  testing::FolderOpens opens(board.dir.path());
  Child editor({PITHYCFG_PROGRAM}, board.dir.path(), logs / "editor.txt");
  ASSERT_TRUE(opens.opened("PITHY.CFG", std::chrono::minutes(2))) << testing::readFile(logs / "editor.txt");
  // LeakSanitizer cannot work under ptrace: a sanitized build leaves leaks to its other tests here.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string sanitizer =
      std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
  Child fix({"env", sanitizer, "strace", "-f", "-o", "/dev/null", "-e", "trace=/^rename", "-e",
             "inject=/^rename:delay_enter=1500000:when=1", PITHYCHK_PROGRAM, "--fix"},
            board.dir.path(), logs / "fix.txt");
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!hiddenNewQuoteFileStands(board.dir.path()) && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(hiddenNewQuoteFileStands(board.dir.path())) << testing::readFile(logs / "fix.txt");
  editor.type("EYQy");  // random mode: yes; save: yes
  editor.closeInput();
  EXPECT_EQ(fix.wait(std::chrono::seconds(30)), 0) << testing::readFile(logs / "fix.txt");
  EXPECT_EQ(editor.wait(std::chrono::seconds(90)), 0) << testing::readFile(logs / "editor.txt");
  EXPECT_EQ(board.dir.read("PITHY.BBS"), fixedQuotes);
  ConfigRecord saved = board.config;
  saved.randomPick = true;  // the count is the one the editor loaded: the save came last
  const ConfigBytes bytes = encodeConfigRecord(saved);
  EXPECT_EQ(board.dir.read("PITHY.CFG"), std::string(bytes.begin(), bytes.end()))
      << testing::readFile(logs / "fix.txt") << testing::readFile(logs / "editor.txt");
}

}  // namespace
}  // namespace pithy
