// SPDX-License-Identifier: MIT
// The findings about tonight's run that need a POSIX host, held against the run: pipes, sockets
// and devices as bulletins, and the board's user, the owner of the board folder, whose runs meet
// what a run as root left behind. The check runs as the test (root in CI), and so does PITHY in
// the first table; in the second, PITHY is the built program run as the unprivileged user nobody,
// who owns the board folder, as the board's cron runs it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "common/run_start.h"
#include "tests/support/foretold_run.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/unprivileged.h"

namespace pithy {
namespace {

using testing::CheckerBoard;
using testing::endsWith;
using testing::ForetoldCase;
using testing::PithyOutcome;
using testing::publishes;

// Applies the change to the board's config in memory and then writes the whole record out, so
// PITHY.CFG and board.config agree. Fields that the change leaves alone keep the values they had.
void setConfig(CheckerBoard& board, const std::function<void(ConfigRecord&)>& change) {
  change(board.config);
  board.writeConfig(board.config);
}

// A socket where a bulletin should be, as a program that listens there leaves one.
void makeSocket(const std::filesystem::path& path) {
  // A failed socket() gives -1, which bind() below refuses, so the ASSERT there covers this call
  // too.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // Braces zero the whole address, so the name copied into sun_path is followed by a zero byte.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  // Strictly less, so that a zero byte still fits after the name: with the 108 bytes Linux has
  // here, a path may have 107 characters.
  ASSERT_LT(name.size(), sizeof address.sun_path);
  std::copy(name.begin(), name.end(), address.sun_path);
  // bind() is what makes the file. Closing the descriptor afterwards leaves the name in the
  // folder, so the check and the run both meet a socket on which nothing listens.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// Rows of this fixture run PITHY as the test's own user. GoogleTest ties a table to its fixture
// class, so the rows that need a second user have a fixture of their own below.
class ForetoldOnPosix : public ::testing::TestWithParam<ForetoldCase> {};

// Makes the board wrong, lets PITHYCHK foretell the run, and only then runs PITHY. The check has
// to come first, because the run itself changes the board, for example by making PITHY.IDX.
TEST_P(ForetoldOnPosix, AsPithyThenDoes) {
  const ForetoldCase& c = GetParam();
  CheckerBoard board;
  c.makeBoard(board);
  const testing::CheckerRun check = board.check();
  // Taken in a statement of its own: C++ leaves the order of a call's arguments open, so inside
  // the call below it might be read after PITHY has run.
  const std::vector<std::string> before = testing::filesARunWrites(board);
  testing::expectForetold(board, c, check, before, testing::runPithyOnTestConsole(board));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ForetoldOnPosix, ::testing::Values(
    ForetoldCase{"namedPipe", [](CheckerBoard& b) { ::mkfifo((b.dir / "PITHY.ANS").c_str(), 0644); }, Mark::error,
        "ANSI bulletin PITHY.ANS = {dir}PITHY.ANS: a named pipe, not a file; PITHY opens it without waiting and ends "
        "with Runtime error 5 unless a program is reading the pipe just then (that program gets the bulletin, and no "
        "file is kept). Remove it, or enter another path in PITHYCFG (A).",
        endsWith(5, "Runtime error 5 (access denied: PITHY.ANS = {dir}PITHY.ANS)", true)},
    ForetoldCase{"namedPipeAsTheIndex", [](CheckerBoard& b) { ::mkfifo((b.dir / "PITHY.IDX").c_str(), 0644); },
        Mark::error, "PITHY.IDX = {dir}PITHY.IDX: a named pipe, not a file; PITHY ends with Runtime error 5, as it "
        "cannot keep the next quote's number in it. Remove it.",
        endsWith(5, "Runtime error 5 (access denied: PITHY.IDX = {dir}PITHY.IDX)", false)},
    ForetoldCase{"socket", [](CheckerBoard& b) { makeSocket(b.dir / "PITHY.ASC"); }, Mark::error,
        "ASCII bulletin PITHY.ASC = {dir}PITHY.ASC: a socket, not a file; PITHY ends with Runtime error 5. Remove it, "
        "or enter another path in PITHYCFG (B).",
        endsWith(5, "Runtime error 5 (access denied: PITHY.ASC = {dir}PITHY.ASC)", true)},
    ForetoldCase{"device", [](CheckerBoard& b) { setConfig(b, [](ConfigRecord& c) { c.avatarPath = "/dev/null"; }); },
        Mark::warning, "Avatar bulletin /dev/null = /dev/null: a device, not a file; PITHY writes into it and nothing "
        "is kept. Leave it so if that is meant, or enter another path in PITHYCFG (C).",
        publishes("First quote.", 2)}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The board folder and its files belong to nobody, the board's user; `asRoot` names the files a
// sysop's run as root made or changed.
void giveBoardToNobody(const CheckerBoard& board) {
  // Changing a folder's owner does not reach its contents, so each file is handed over by name as
  // well.
  testing::giveToUnprivilegedUser(board.dir.path());
  for (const std::string& name : board.dir.names()) testing::giveToUnprivilegedUser(board.dir / name);
  ::chmod(board.dir.path().c_str(), 0755);
}

// Takes one file back for root after the handover. The mode decides what nobody can still do with
// it: 0644 leaves reading but not writing, 0600 leaves neither.
void giveToRoot(const CheckerBoard& board, const char* name, mode_t mode) {
  (void)!::chown((board.dir / name).c_str(), 0, 0);
  ::chmod((board.dir / name).c_str(), mode);
}

// PITHY run by the board's cron, as nobody.
testing::PithyRun runPithyAsNobody(const CheckerBoard& board) {
  testing::ProgramOptions options;
  options.unprivileged = true;
  // Bounds the run, so that a PITHY that hangs fails its row instead of holding up the suite.
  options.timeLimitSeconds = 60;
  const testing::ProgramRun program = testing::runProgram(PITHY_PROGRAM, board.dir.path(), options);
  // Copies the exit code and the printed lines into the type the console run returns, so both
  // tables can hand their result to the same expectForetold.
  testing::PithyRun run;
  run.exitCode = program.exitCode;
  run.lines = program.lines();
  return run;
}

class ForetoldForTheBoardsUser : public ::testing::TestWithParam<ForetoldCase> {};

// Here the check and the run have different users: PITHYCHK runs inside this root process and must
// judge by nobody's rights, while PITHY really runs as nobody. A check that went by its own rights
// would find nothing wrong, as root may read and write these files whatever their mode.
TEST_P(ForetoldForTheBoardsUser, AsPithyThenDoes) {
  // Only root can give files to another user, and the Rights line expected below names root as the
  // one who checks.
  if (::geteuid() != 0) GTEST_SKIP() << "the check runs as root, the board's runs as nobody";
  if (const auto why = testing::unprivilegedUserMissing()) GTEST_SKIP() << *why;
  const ForetoldCase& c = GetParam();
  CheckerBoard board;
  // Has to come before makeBoard. The rows put root's files on the board, and a later handover
  // would give those to nobody too and undo what the row sets up.
  giveBoardToNobody(board);
  c.makeBoard(board);
  const testing::CheckerRun check = board.check();
  // The same line is due for every row, so it is expected here and not in the table. EXPECT lets
  // the run still be compared when the line is absent.
  EXPECT_NE(std::find(check.lines.begin(), check.lines.end(),
                      testing::inBoard(board,
                                       "ok      Rights: PITHYCHK runs as user root, but the board folder "
                                       "{folder} belongs to user nobody, as whom its runs should run; the "
                                       "lines below tell what user nobody may do.")),
            check.lines.end())
      << "PITHYCHK says whose rights it checked";
  const std::vector<std::string> before = testing::filesARunWrites(board);
  testing::expectForetold(board, c, check, before, runPithyAsNobody(board));
}

// A run as root: the files it makes are root's, 0644.
void runAsRoot(CheckerBoard& board) { ASSERT_EQ(testing::runPithyOnTestConsole(board).exitCode, 0); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ForetoldForTheBoardsUser, ::testing::Values(
    ForetoldCase{"afterARunAsRoot", runAsRoot, Mark::error,
        "ANSI bulletin PITHY.ANS = {dir}PITHY.ANS: root's file, which user nobody may not write; PITHY run as user "
        "nobody ends with Runtime error 5. Give it to user nobody: chown nobody:{group} {dir}PITHY.ANS.",
        endsWith(5, "Runtime error 5 (access denied: PITHY.ANS = {dir}PITHY.ANS)", false)},
    ForetoldCase{"indexOfRoot", [](CheckerBoard& b) {
          // A sound index holding 2, low byte first, so that nothing but its owner stands in the
          // run's way.
          b.dir.write("PITHY.IDX", testing::hexBytes("02 00"));
          // The file is root's already, as this process wrote it; setting the mode keeps the row
          // independent of the umask. Under umask 077 it would be 0600, which nobody could not
          // even read.
          giveToRoot(b, "PITHY.IDX", 0644); }, Mark::error,
        "Run: tonight's run ends with Runtime error 5 (access denied: PITHY.IDX = {dir}PITHY.IDX) before it changes "
        "any file; last night's bulletins stay.",
        endsWith(5, "Runtime error 5 (access denied: PITHY.IDX = {dir}PITHY.IDX)", false)},
    ForetoldCase{"indexUnreadable", [](CheckerBoard& b) {
          // Written by root after the board was handed over, so this file needs a handover of its
          // own.
          b.dir.write("PITHY.IDX", testing::hexBytes("02 00"));
          // Mode 0200 lets the owner write but not read. Nobody must be that owner: were the file
          // still root's, nobody could not write it either, and the run would not get as far as
          // replacing the 2 with 1.
          testing::giveToUnprivilegedUser(b.dir / "PITHY.IDX");
          ::chmod((b.dir / "PITHY.IDX").c_str(), 0200); }, Mark::error,
        "PITHY.IDX: user nobody may not read it; tonight's run writes 1 into it and then cannot read it back: Runtime "
        "error 5 (access denied: PITHY.IDX = {dir}PITHY.IDX). Let user nobody read it: chmod u+r {dir}PITHY.IDX.",
        endsWith(5, "Runtime error 5 (access denied: PITHY.IDX = {dir}PITHY.IDX)", true)},
    ForetoldCase{"quoteFileOfRoot", [](CheckerBoard& b) { giveToRoot(b, "PITHY.BBS", 0600); }, Mark::error,
        "Quote file .\\PITHY.BBS = {dir}PITHY.BBS: root's file, which user nobody may not read; PITHY run as user "
        "nobody stops with \"Unable to locate PITHY.BBS!\". Give it to user nobody: chown nobody:{group} "
        "{dir}PITHY.BBS.", [] {
          // A lambda called on the spot, as a row needs an expression here. Only the last line is
          // set; the other fields keep their defaults.
          PithyOutcome outcome;
          outcome.lastLine = std::string(quoteFileMissingMessage);
          return outcome;
        }()},
    ForetoldCase{"configOfRoot", [](CheckerBoard& b) { giveToRoot(b, "PITHY.CFG", 0644); }, Mark::warning,
        "PITHY.CFG: root's file, which user nobody may not write; PITHY only reads it, but PITHYCFG and PITHYCHK --fix "
        "run as user nobody end with Runtime error 5. Give it to user nobody: chown nobody:{group} {dir}PITHY.CFG.",
        publishes("First quote.", 2)}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A board folder of the board's user and group (setgid, group-writable), and a sysop in that group
// who sets the next quote: PITHY.IDX keeps its owner, group and bits, and the board's user's next
// run shows that quote.
TEST(NextQuote, FromASysopInTheBoardsGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make up the board's users";
  if (const auto why = testing::unprivilegedUserMissing()) GTEST_SKIP() << *why;
  constexpr unsigned boardGroup = 64110;
  const testing::HostUser boardsUser{64111, boardGroup, {}};
  // The sysop's own group is 64113, so the right to write comes only through the extra group
  // 64110. Neither owner nor root, this user shows what group membership alone allows.
  const testing::HostUser sysop{64112, 64113, {boardGroup}};
  for (const testing::HostUser& user : {boardsUser, sysop}) {
    // Tries each user with a function that does nothing. In a container that does not map these
    // ids, the test is skipped here rather than failing later for a reason unrelated to PITHYCHK.
    if (testing::runAs(user, [] { return 0; }) != 0) GTEST_SKIP() << "root cannot become uid " << user.uid;
  }
  CheckerBoard board;
  board.dir.write("PITHY.IDX", testing::hexBytes("01 00"));
  // The names are listed after PITHY.IDX was written, so it is among them. Mode 0664 is what lets
  // the sysop's group write it.
  for (const std::string& name : board.dir.names()) {
    ASSERT_EQ(::chown((board.dir / name).c_str(), boardsUser.uid, boardGroup), 0);
    ::chmod((board.dir / name).c_str(), 0664);
  }
  ASSERT_EQ(::chown(board.dir.path().c_str(), boardsUser.uid, boardGroup), 0);
  ::chmod(board.dir.path().c_str(), 02775);
  // Read after the owner and modes are set and before PITHYCHK runs: owner 64111, group 64110,
  // mode 0664.
  struct stat before {};
  ::stat((board.dir / "PITHY.IDX").c_str(), &before);

  testing::ProgramOptions options;
  options.arguments = {"--next", "3"};
  options.user = sysop;
  options.timeLimitSeconds = 60;
  const testing::ProgramRun next = testing::runProgram(PITHYCHK_PROGRAM, board.dir.path(), options);
  EXPECT_EQ(next.exitCode, 0) << next.output;
  // Stops the test here if nothing was printed, since front() on an empty vector is undefined.
  ASSERT_FALSE(next.lines().empty());
  EXPECT_EQ(
      next.lines().front(),
      "fixed   PITHY.IDX: holds 3 now (the 2 bytes 03 00; it held 1); the next run shows quote 3: \"Third "
      "quote.\".");
  // The expected text names both users by number, where the table above has "user nobody". The
  // search ends at the comma, so the rest of the line is left unchecked.
  EXPECT_NE(next.output.find("ok      Rights: PITHYCHK runs as user 64112, but the board folder " +
                             board.dir.path().string() + " belongs to user 64111,"),
            std::string::npos)
      << next.output;
  EXPECT_EQ(board.dir.read("PITHY.IDX"), testing::hexBytes("03 00"));
  struct stat after {};
  ::stat((board.dir / "PITHY.IDX").c_str(), &after);
  // The owner is the telling field. A new file put in place of the old one would belong to 64112,
  // though the setgid folder could still give it the right group.
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);

  // The options are used again for PITHY, so --next 3 has to go; the time limit stays.
  options.arguments.clear();
  options.user = boardsUser;
  const testing::ProgramRun run = testing::runProgram(PITHY_PROGRAM, board.dir.path(), options);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Searching Quote file for Quote #3."), std::string::npos) << run.output;
  // The line ends on both sides make this match a whole line of the bulletin.
  EXPECT_NE(board.dir.read("PITHY.ASC").find("\r\nThird quote.\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pithy
