// SPDX-License-Identifier: MIT
// PITHYCHK on a POSIX host: what the permission bits let the user who runs the check do (run as
// the unprivileged user nobody, as root ignores them), symbolic and hard links, devices and pipes
// as bulletins, and the built program as a sysop and a monitoring check run it: its exit status,
// its headless lines in UTF-8, and a --fix after which the built PITHY publishes a real quote.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "checker/findings.h"
#include "common/cp437.h"
#include "tests/support/checker_board.h"
#include "tests/support/program_run.h"
#include "tests/support/unprivileged.h"

namespace pithy {
namespace {

using testing::CheckerBoard;
using testing::CheckerRun;
using testing::ProgramRun;

namespace fs = std::filesystem;

// Each case spoils a fresh board in one way and pins one complete line of the checker's output,
// together with the exit status of the whole run. A PosixCase goes through makeWrong, a run of the
// checker and expectedLine, which fills in the board's paths, to expectFinding, which looks the
// line up. The permission cases run the built program as another user, so owners and bits have to
// be in place before it starts. The CheckerProgram tests use no table: they start the program
// through runChecker and look at its status, its output and the files on the board.
struct PosixCase {
  const char* name;
  std::function<void(CheckerBoard&)> makeWrong;
  Mark mark;
  std::string line;  // "{dir}" the board folder with its closing slash, "{folder}" without
  // The status of the whole run, not of this one line: a case may expect an ok line and still 2,
  // because other bulletins on the same board fail.
  int exitStatus;
};

// GoogleTest finds this by the type of its argument and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const PosixCase& c, std::ostream* os) { *os << c.name; }

// Fills in {folder} here and leaves {dir} and {group} to inBoard. The result is in PC characters,
// so a caller that compares it with the program's UTF-8 output has to convert it first.
std::string expectedLine(const CheckerBoard& board, const PosixCase& c) {
  std::string line = c.line;
  const std::string folder = board.folder();
  // The search starts from the front again after each replacement, so it ends only because the
  // folder's path does not itself contain {folder}. The 8 is the length of that placeholder.
  for (std::size_t at; (at = line.find("{folder}")) != std::string::npos;) {
    // Cuts off the closing slash, so that /tmp/b/ becomes /tmp/b, the form the messages use when
    // they name the folder or put it in a chmod command.
    line.replace(at, 8, folder.substr(0, folder.size() - 1));
  }
  return std::string(markText(c.mark)) + testing::inBoard(board, line);
}

void expectFinding(const std::vector<std::string>& lines, int exitCode, const std::string& expected,
                   int exitStatus) {
  // The line must match in every character, advice included. Other findings on the same board are
  // not looked at, so a case describes only its own.
  EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  EXPECT_EQ(exitCode, exitStatus);
  // HasFailure covers the whole running test, not just the two checks above. Each line is then
  // added as a failure of its own, so that the report shows everything the checker said.
  if (::testing::Test::HasFailure()) {
    for (const std::string& line : lines) ADD_FAILURE() << line;
  }
}

// The board and its files belong to nobody, so that the bits the case sets decide.
void giveBoardToNobody(const CheckerBoard& board) {
  testing::giveToUnprivilegedUser(board.dir.path());
  // The names are listed now, so a file that makeWrong writes later is not covered: it keeps the
  // test's own user as its owner until the case hands it on.
  for (const std::string& name : board.dir.names()) testing::giveToUnprivilegedUser(board.dir / name);
  ::chmod(board.dir.path().c_str(), 0755);
}

// An empty name means the board folder itself. The folder's bits decide whether files can be made
// or replaced in it, a file's own bits whether it can be read or written in place.
void setMode(const CheckerBoard& board, const char* name, mode_t mode) {
  ::chmod(name[0] ? (board.dir / name).c_str() : board.dir.path().c_str(), mode);
}

// Owner and group 0 can only be set with root's privilege. The ! makes use of the call's result,
// because GCC's unused-result warning is not silenced by a cast to void alone.
void giveToRoot(const CheckerBoard& board, const char* name) {
  (void)!::chown((board.dir / name).c_str(), 0, 0);
}

class CheckerAsNobody : public ::testing::TestWithParam<PosixCase> {};

TEST_P(CheckerAsNobody, SaysWhatThisUserMayDo) {
  if (const auto why = testing::unprivilegedUserMissing()) GTEST_SKIP() << *why;
  const PosixCase& c = GetParam();
  CheckerBoard board;
  // Must come before makeWrong: done afterwards, it would take back the files a case gave to root
  // and reset a folder the case had set to 0555.
  giveBoardToNobody(board);
  c.makeWrong(board);
  testing::ProgramOptions options;
  options.unprivileged = true;
  options.timeLimitSeconds = 30;
  // The folder's bits are put back to 0755 only after this call, since the read-only cases need
  // 0555 for as long as the program is looking.
  const ProgramRun run = testing::runProgram(PITHYCHK_PROGRAM, board.dir.path(), options);
  ::chmod(board.dir.path().c_str(), 0755);
  std::vector<std::string> lines;
  for (const std::string& line : run.lines()) lines.push_back(line);
  // The program writes UTF-8; the expected text is in PC characters.
  expectFinding(lines, run.exitCode, cp437ToUtf8(expectedLine(board, c)), c.exitStatus);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Permissions, CheckerAsNobody, ::testing::Values(
    PosixCase{"readOnlyFolderNoBulletinYet", [](CheckerBoard& b) { setMode(b, "", 0555); }, Mark::error,
        "ANSI bulletin PITHY.ANS = {dir}PITHY.ANS: its folder {folder} takes no new file from user nobody; PITHY run as "
        "user nobody ends with Runtime error 5. Let user nobody write there (chmod u+w {folder}), or enter another "
        "path in PITHYCFG (A).", 2},
    PosixCase{"readOnlyFolderWritableBulletin", [](CheckerBoard& b) {
          b.dir.write("PITHY.ASC", "yesterday");
          // The file was written after the board changed hands, so it needs its own handover;
          // otherwise nobody could not write it and the finding would be an error instead of ok.
          testing::giveToUnprivilegedUser(b.dir / "PITHY.ASC");
          // The folder is closed last, once the bulletin exists. The ANSI and Avatar bulletins
          // have no file yet and can get none in a 0555 folder, which is why the run ends with 2
          // although this line is ok.
          setMode(b, "", 0555); }, Mark::ok,
        "ASCII bulletin PITHY.ASC = {dir}PITHY.ASC: written in place, as its folder takes no new file.", 2},
    PosixCase{"readOnlyFolderBulletinOfAnother", [](CheckerBoard& b) {
          b.dir.write("PITHY.AVT", "yesterday");
          // Sets the bits outright so that the umask has no say: with 0644 only the owner may
          // write, and after giveToRoot that is no longer nobody.
          setMode(b, "PITHY.AVT", 0644);
          giveToRoot(b, "PITHY.AVT");
          setMode(b, "", 0555); }, Mark::error,
        "Avatar bulletin PITHY.AVT = {dir}PITHY.AVT: neither it nor its folder {folder} may be written by user nobody; "
        "PITHY run as user nobody ends with Runtime error 5. Let user nobody write there (chmod u+w {folder}), or "
        "enter another path in PITHYCFG (C).", 2},
    PosixCase{"bulletinOfAnother", [](CheckerBoard& b) {
          // Here the folder stays open to nobody, so the file's owner and bits alone cause the
          // error, and the advice is chown rather than the chmod of the case before.
          b.dir.write("PITHY.ANS", "yesterday");
          setMode(b, "PITHY.ANS", 0644);
          giveToRoot(b, "PITHY.ANS"); }, Mark::error,
        "ANSI bulletin PITHY.ANS = {dir}PITHY.ANS: root's file, which user nobody may not write; PITHY run as user "
        "nobody ends with Runtime error 5. Give it to user nobody: chown nobody:{group} {dir}PITHY.ANS.", 2},
    PosixCase{"quoteFileUnreadable", [](CheckerBoard& b) { setMode(b, "PITHY.BBS", 0200); }, Mark::error,
        "Quote file .\\PITHY.BBS = {dir}PITHY.BBS: user nobody may not read it; PITHY run as user nobody stops with "
        "\"Unable to locate PITHY.BBS!\". Let user nobody read it: chmod u+r {dir}PITHY.BBS.", 2},
    PosixCase{"configUnreadable", [](CheckerBoard& b) { setMode(b, "PITHY.CFG", 0200); }, Mark::error,
        "PITHY.CFG: user nobody may not read it; PITHY run as user nobody stops with \"Unable to locate PITHY.CFG!\" "
        "and PITHYCFG ends with Runtime error 5. Let user nobody read it: chmod u+r {dir}PITHY.CFG.", 2},
    PosixCase{"configOfAnother", [](CheckerBoard& b) { giveToRoot(b, "PITHY.CFG"); setMode(b, "PITHY.CFG", 0644); },
        Mark::warning, "PITHY.CFG: root's file, which user nobody may not write; PITHY only reads it, but PITHYCFG and "
        "PITHYCHK --fix run as user nobody end with Runtime error 5. Give it to user nobody: chown nobody:{group} "
        "{dir}PITHY.CFG.", 1}));
// clang-format on

class CheckerLinks : public ::testing::TestWithParam<PosixCase> {};

TEST_P(CheckerLinks, SaysWhatARunWrites) {
  const PosixCase& c = GetParam();
  CheckerBoard board;
  c.makeWrong(board);
  // Runs without the change of user, and both sides are compared as they are, with no conversion
  // to UTF-8.
  const CheckerRun run = board.check();
  expectFinding(run.lines, run.exitCode, expectedLine(board, c), c.exitStatus);
}

// The path has to reach PITHY.CFG on disk; a change to board.config alone would leave the file as
// it was.
void setAnsiPath(CheckerBoard& board, const std::string& path) {
  board.config.ansiPath = path;
  board.writeConfig(board.config);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Links, CheckerLinks, ::testing::Values(
    PosixCase{"symbolicLink", [](CheckerBoard& b) {
          fs::create_directory(b.dir / "real");
          b.dir.write("real/ansi.txt", "yesterday");
          // A relative target is resolved from the folder that holds the link, not from the
          // current one, hence {dir}real/ansi.txt in the expected line.
          fs::create_symlink("real/ansi.txt", b.dir / "PITHY.ANS"); }, Mark::ok,
        "ANSI bulletin PITHY.ANS = {dir}PITHY.ANS, a symbolic link to {dir}real/ansi.txt: PITHY may replace it.", 0},
    PosixCase{"danglingLink", [](CheckerBoard& b) { fs::create_symlink("gone.ans", b.dir / "PITHY.ANS"); }, Mark::warning,
        "ANSI bulletin PITHY.ANS = {dir}PITHY.ANS, a symbolic link to {dir}gone.ans: the file it points to does not "
        "exist yet; PITHY makes it. Check that the link points where it should.", 1},
    PosixCase{"linkIntoAMissingFolder", [](CheckerBoard& b) { fs::create_symlink("gone/x.ans", b.dir / "PITHY.ANS"); },
        Mark::error, "ANSI bulletin PITHY.ANS = {dir}PITHY.ANS, a symbolic link to {dir}gone/x.ans: its folder "
        "{dir}gone does not exist; PITHY ends with Runtime error 3. Make the folder, or enter another path in "
        "PITHYCFG (A).", 2},
    PosixCase{"hardLink", [](CheckerBoard& b) {
          b.dir.write("PITHY.ASC", "yesterday");
          // Both names now refer to one file with a link count of 2, the number the message gives.
          fs::create_hard_link(b.dir / "PITHY.ASC", b.dir / "menu.asc"); }, Mark::ok,
        "ASCII bulletin PITHY.ASC = {dir}PITHY.ASC: PITHY may replace it; it has 2 names, all of which get it.", 0},
    PosixCase{"linkToAnotherBulletin", [](CheckerBoard& b) {
          b.dir.write("PITHY.ASC", "yesterday");
          // PITHY.AVT now leads to PITHY.ASC, so two bulletins with different paths share one
          // file, and the finding names both letters, B and C.
          fs::create_symlink("PITHY.ASC", b.dir / "PITHY.AVT"); }, Mark::error,
        "ASCII bulletin and Avatar bulletin land on one file, {dir}PITHY.ASC; the one put in place last replaces the "
        "other. The two paths are two names of one file (a symbolic link); remove the name {dir}PITHY.AVT so that "
        "PITHY makes a file of its own there, or enter another path in PITHYCFG (B, C).", 2},
    PosixCase{"device", [](CheckerBoard& b) { setAnsiPath(b, "/dev/null"); }, Mark::warning,
        "ANSI bulletin /dev/null = /dev/null: a device, not a file; PITHY writes into it and nothing is kept. Leave it "
        "so if that is meant, or enter another path in PITHYCFG (A).", 1},
    PosixCase{"pipe", [](CheckerBoard& b) { ::mkfifo((b.dir / "PITHY.ANS").c_str(), 0644); }, Mark::error,
        "ANSI bulletin PITHY.ANS = {dir}PITHY.ANS: a named pipe, not a file; PITHY opens it without waiting and ends "
        "with Runtime error 5 unless a program is reading the pipe just then (that program gets the bulletin, and no "
        "file is kept). Remove it, or enter another path in PITHYCFG (A).", 2}));
// clang-format on

ProgramRun runChecker(const CheckerBoard& board, std::vector<std::string> arguments = {}) {
  testing::ProgramOptions options;
  options.arguments = std::move(arguments);
  options.timeLimitSeconds = 30;
  return testing::runProgram(PITHYCHK_PROGRAM, board.dir.path(), options);
}

TEST(CheckerProgram, SaysTheSampleBoardIsWellWithExitStatus0) {
  CheckerBoard board;
  for (const char* name : {"PITHY.CFG", "PITHY.BBS"}) {
    board.dir.write(name, testing::readFile(fs::path(PITHY_EXAMPLES_DIR) / name));
  }
  const ProgramRun run = runChecker(board);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_FALSE(run.lines().empty());
  EXPECT_EQ(run.lines().back(), "PITHYCHK: all is well.");
  // A check without --fix must leave the folder as it found it: no index, bulletin or temporary
  // file may appear beside these two.
  EXPECT_EQ(board.dir.names(), (std::vector<std::string>{"PITHY.BBS", "PITHY.CFG"}));
}

// One board gets worse step by step. The count of 3 stays in place when the prompt placement
// becomes 9, so the last run also shows that an error outranks a warning.
TEST(CheckerProgram, ExitStatusIsAMonitoringChecks) {
  CheckerBoard board;
  EXPECT_EQ(runChecker(board).exitCode, 0);
  board.config.quoteCount = 3;
  board.writeConfig(board.config);
  EXPECT_EQ(runChecker(board).exitCode, 1);
  board.config.promptPlacement = 9;
  board.writeConfig(board.config);
  EXPECT_EQ(runChecker(board).exitCode, 2);
  // The board would still give 2, but a wrong argument is answered first, with a status of its own
  // and a single line without findings.
  const ProgramRun wrong = runChecker(board, {"-x"});
  EXPECT_EQ(wrong.exitCode, 64);
  EXPECT_EQ(wrong.lines(),
            (std::vector<std::string>{
                "PITHYCHK: unknown argument \"-x\"; it takes --fix, --next N, --after-run, --help and "
                "--version, in a board folder."}));
  const ProgramRun help = runChecker(board, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.output.starts_with(
      "Usage: PITHYCHK [--fix | --next N | --after-run [--max-age HOURS] [--log FILE]\n"
      "                [--quiet]]\n"))
      << help.output;
  EXPECT_TRUE(runChecker(board, {"--version"}).output.starts_with("PITHYCHK 4.65\n"));
}

TEST(CheckerProgram, WritesItsLinesInUtf8) {
  CheckerBoard board;
  // In code page 437 the bytes 82 and 8A are e acute and e grave; the output must carry them as C3
  // A9 and C3 A8.
  board.dir.write("PITHY.BBS", "*\r\nCaf\x82 cr\x8Ame.\r\n*\r\n");
  board.config.quoteCount = 2;
  board.writeConfig(board.config);
  const ProgramRun run = runChecker(board);
  EXPECT_NE(run.output.find("shows quote 1: \"Caf\xC3\xA9 cr\xC3\xA8me.\"\n"), std::string::npos)
      << run.output;
}

TEST(CheckerProgram, AfterFixThePithyProgramPublishesARealQuote) {
  CheckerBoard board;
  board.config.quoteCount = 4200;
  board.writeConfig(board.config);
  // Combines a byte-order mark, UTF-8 text, bare line feeds, a missing last separator and, from
  // above, a count far too high, all of which one --fix has to settle.
  board.dir.write("PITHY.BBS", "\xEF\xBB\xBF*\n\xE2\x80\x9CNa\xC3\xAFve\xE2\x80\x9D, said he.\n*\nSecond.\n");
  EXPECT_EQ(runChecker(board).exitCode, 2);
  const ProgramRun fix = runChecker(board, {"--fix"});
  EXPECT_EQ(fix.exitCode, 0) << fix.output;
  EXPECT_EQ(fix.lines().back(), "PITHYCHK: all is well.") << fix.output;
  // A second, plain check reads the repaired files afresh, so the verdict does not rest on what
  // --fix said of its own work.
  EXPECT_EQ(runChecker(board).exitCode, 0);
  const ProgramRun pithy = testing::runProgram(PITHY_PROGRAM, board.dir.path());
  EXPECT_EQ(pithy.exitCode, 0) << pithy.output;
  // The curly quotes have become plain ones, the UTF-8 pair C3 AF the single byte 8B, and the line
  // feed CR LF.
  EXPECT_NE(board.dir.read("PITHY.ASC").find("\"Na\x8Bve\", said he.\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pithy
