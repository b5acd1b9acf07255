// SPDX-License-Identifier: MIT
// The built PITHYVIEW run as a sysop runs it, its standard output a pipe: the sample board's
// bulletins after a run of PITHY as text, ANSI and HTML, tonight's bulletins before the run, the
// page written whole or not at all (a full device, a reader gone, a full disk under --output),
// and the exit codes.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "tests/support/board.h"
#include "tests/support/bulletins.h"

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "viewer/viewer_run.h"

namespace pithy {
namespace {

using testing::ProgramOptions;
using testing::ProgramRun;
using testing::TempDir;

// Runs the built viewer with `dir` as its folder, so bare file names and PITHY.CFG are looked up
// there. The limit of 20 seconds covers a viewer that would wait instead of ending.
ProgramRun runViewer(const TempDir& dir, std::vector<std::string> arguments) {
  ProgramOptions options;
  options.arguments = std::move(arguments);
  options.timeLimitSeconds = 20;
  return testing::runProgram(PITHYVIEW_PROGRAM, dir.path(), options);
}

// Each test gets a new fixture and so a board of its own, on which PITHY has run once; a test may
// change that board without touching another's.
class ViewerOnTheSampleBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"PITHY.CFG", "PITHY.BBS"}) {
      std::filesystem::copy_file(std::filesystem::path(PITHY_EXAMPLES_DIR) / name, board_ / name);
    }
    // This run writes the bulletins the tests read. A failed ASSERT in SetUp keeps the test body
    // from running at all.
    ASSERT_EQ(testing::runProgram(PITHY_PROGRAM, board_.path()).exitCode, 0);
  }
  TempDir board_;
};

TEST_F(ViewerOnTheSampleBoard, TheAvatarBulletinReadsAsTheAnsiOne) {
  const ProgramRun avatar = runViewer(board_, {"--text", "PITHY.AVT"});
  const ProgramRun ansi = runViewer(board_, {"--text", "PITHY.ANS"});
  EXPECT_EQ(avatar.exitCode, 0);
  EXPECT_EQ(avatar.output, ansi.output);
  // Two empty outputs would also be equal, so the page's title line has to be there as well.
  EXPECT_NE(avatar.output.find("\n▐│ Pithy Words Bulletin v4.65"), std::string::npos) << avatar.output;
  EXPECT_EQ(runViewer(board_, {"PITHY.AVT"}).output, avatar.output) << "a pipe gets the text without asking";
}

TEST_F(ViewerOnTheSampleBoard, WithoutFilesTheThreeBulletinsOfPithyCfgInTurn) {
  const ProgramRun run = runViewer(board_, {});
  EXPECT_EQ(run.exitCode, 0);
  // The first header stands at the very start of the output; the later two are searched for with a
  // line end before them, because they follow another page.
  const std::size_t ansi = run.output.find("==> PITHY.ANS <==\n");
  const std::size_t ascii = run.output.find("\n==> PITHY.ASC <==\n");
  const std::size_t avatar = run.output.find("\n==> PITHY.AVT <==\n");
  EXPECT_EQ(ansi, 0u) << run.output;
  EXPECT_LT(ansi, ascii);
  EXPECT_LT(ascii, avatar);
  // npos is the largest size_t, so a missing third header would pass the comparison above it. A
  // missing second one fails there already.
  EXPECT_NE(avatar, std::string::npos);
}

TEST_F(ViewerOnTheSampleBoard, AnsiEndsInAResetAndHtmlIsOnePage) {
  const ProgramRun ansi = runViewer(board_, {"--ansi", "PITHY.AVT"});
  EXPECT_EQ(ansi.exitCode, 0);
  EXPECT_EQ(ansi.output.substr(ansi.output.size() - 5), "\x1b[0m\n");
  // Bright white on blue, attribute 0x1F: foreground 15 gives 9 and hue 7, and PC blue 1 becomes
  // ANSI blue 4, hence 97 and 44.
  EXPECT_NE(ansi.output.find("\x1b[0;97;44mPithy Words Bulletin v4.65"), std::string::npos);
  const ProgramRun html = runViewer(board_, {"--html", "PITHY.ANS"});
  EXPECT_EQ(html.exitCode, 0);
  // rfind from position 0 can match only at the start, so this is a starts-with check.
  EXPECT_EQ(html.output.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(html.output.find("<title>PITHY.ANS</title>"), std::string::npos);
}

// Every file of a folder and its bytes.
std::map<std::string, std::string> folderContents(const TempDir& dir) {
  // Two such maps are equal only when the names and the bytes both agree, so a file added, removed
  // or rewritten shows up; times and modes are not compared.
  std::map<std::string, std::string> contents;
  for (const std::string& name : dir.names()) contents[name] = dir.read(name);
  return contents;
}

// The order matters: the forecast is taken first, the real run then starts from the same unchanged
// board, and only after it are the written bulletins viewed and compared with the forecast.
TEST_F(ViewerOnTheSampleBoard, TonightsBulletinsAreThoseTheNextRunWritesAndNothingChanges) {
  const std::map<std::string, std::string> before = folderContents(board_);
  const ProgramRun tonight = runViewer(board_, {"--tonight", "--text"});
  EXPECT_EQ(tonight.exitCode, 0) << tonight.output;
  EXPECT_EQ(folderContents(board_), before) << "no file of the board changes";
  EXPECT_NE(tonight.output.find("==> PITHY.AVT <=="), std::string::npos) << tonight.output;
  ASSERT_EQ(testing::runProgram(PITHY_PROGRAM, board_.path()).exitCode, 0);
  const ProgramRun after = runViewer(board_, {"--text"});
  EXPECT_EQ(tonight.output, after.output) << "each page as the run writes it";
  // Without this the equal pages would prove little: a run that changed nothing would leave the
  // old bulletins to be compared.
  EXPECT_NE(folderContents(board_), before) << "the run itself moved on";
}

TEST_F(ViewerOnTheSampleBoard, TonightsRandomBulletinsAreOneDrawOfSeveral) {
  // Only randomPick differs from the sample configuration. The record is read and written back
  // whole, and its quoteCount serves for the expected text below.
  ConfigRecord config = testing::readConfig(board_ / "PITHY.CFG");
  config.randomPick = 1;
  testing::writeConfig(board_, config);
  const ProgramRun tonight = runViewer(board_, {"--tonight", "--text"});
  EXPECT_EQ(tonight.exitCode, 0) << tonight.output;
  EXPECT_NE(tonight.output.find("==> PITHY.ANS <== tonight at random: quote "), std::string::npos)
      << tonight.output;
  EXPECT_NE(tonight.output.find(", one of " + std::to_string(config.quoteCount - 1) + "\n"),
            std::string::npos)
      << tonight.output;
}

TEST(ViewerTonight, SaysWhereTheRunWouldStop) {
  TempDir dir;
  const ProgramRun run = runViewer(dir, {"--tonight"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(
      run.output,
      "PITHYVIEW: tonight's run of PITHY would stop at its start: Unable to locate PITHY.CFG!  Please fix "
      "and try again!\n");
}

// A page is written whole or not at all: a write that fails says so, naming where it went, and
// ends non-zero; a reader that quits while nobody watches is no pager.
class ViewerOutputFailure : public ::testing::Test {
 protected:
  // The text alone of these rows, without colour codes, is 79,890 bytes, more than a 64 KiB pipe
  // or the 64 KiB disk below can take. A short page could fit whole into the pipe's buffer, and
  // the viewer would never notice that its reader had gone.
  void SetUp() override {
    std::string rows;
    for (int row = 0; row < 9000; ++row)
      rows += "\x1b[1;3" + std::to_string(row % 7) + "mrow " + std::to_string(row) + "\r\n";
    dir_.write("LONG.ANS", rows);
  }
  // bash by name, because PIPESTATUS is not in every sh. The time limit covers the whole command
  // line, not the viewer alone.
  ProgramRun shell(const std::string& command) const {
    ProgramOptions options;
    options.arguments = {"-c", command};
    options.timeLimitSeconds = 20;
    return testing::runProgram("/bin/bash", dir_.path(), options);
  }
  const std::string viewer = PITHYVIEW_PROGRAM;
  TempDir dir_;
};

TEST_F(ViewerOutputFailure, AFullDeviceIsAMessageAndExit74) {
  // Every write to /dev/full fails with "No space left on device". Standard output is redirected,
  // so the message comes by standard error, which run.output holds too. The echo makes the
  // viewer's exit code visible, since the shell itself ends with that of echo.
  const ProgramRun run = shell("'" + viewer + "' --text LONG.ANS > /dev/full; echo \"rc=$?\"");
  EXPECT_EQ(run.output, "PITHYVIEW: standard output cannot be written: No space left on device\nrc=74\n");
}

TEST_F(ViewerOutputFailure, AReaderThatGoesIsAMessageAndExit74) {
  // $? would be the exit code of head; PIPESTATUS[0] is the viewer's. A viewer killed by SIGPIPE
  // would show 141 and no message.
  const ProgramRun run =
      shell("'" + viewer + "' --html LONG.ANS | head -c 10 > /dev/null; echo \"rc=${PIPESTATUS[0]}\"");
  EXPECT_EQ(run.output, "PITHYVIEW: standard output cannot be written: Broken pipe\nrc=74\n");
}

TEST_F(ViewerOutputFailure, OutputReplacesTheFileWholeKeepingItsMode) {
  dir_.write("today.html", "yesterday's page");
  // 0640 is not what a new file gets under the common umask 022 (0644), so a replacement that
  // failed to carry the mode over would be noticed.
  ASSERT_EQ(::chmod((dir_ / "today.html").c_str(), 0640), 0);
  const ProgramRun run = shell("'" + viewer + "' --html --output today.html LONG.ANS; echo \"rc=$?\"");
  EXPECT_EQ(run.output, "rc=0\n");
  EXPECT_EQ(dir_.read("today.html"), shell("'" + viewer + "' --html LONG.ANS").output);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "today.html").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"LONG.ANS", "today.html"})) << "nothing left beside it";
}

// On a full disk (a small tmpfs of the test's own, filled) the old page stays whole.
TEST_F(ViewerOutputFailure, AFullDiskLeavesTheOldFileWhole) {
  std::filesystem::create_directory(dir_ / "DISK");
  const std::string disk = (dir_ / "DISK").string();
  // The message goes to dir_, outside the small disk: the parent has to read it later, and that
  // disk is full and seen by the child alone.
  const std::string command = "cd '" + dir_.path().string() + "' && '" + viewer + "' --html --output '" +
                              disk + "/today.html' LONG.ANS 2>'" + dir_.path().string() + "/message'";
  // Output still buffered here would be copied into the child and could come out twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves by _exit on every path, so it runs none of the test process's destructors or
  // exit handlers.
  if (child == 0) {
    // The order counts: a mount namespace of its own first, then every mount in it made private,
    // and only then the tmpfs, which therefore never appears on the host. 125 tells the parent
    // that one of these steps was refused.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("pithy-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
      ::_exit(125);
    }
    // Written before the disk is filled, while there is still room for it.
    testing::writeFile(std::filesystem::path(disk) / "today.html", "yesterday's page");
    std::FILE* fill = std::fopen((disk + "/FILL").c_str(), "wb");
    const std::string block(4096, 'f');
    // The flush after each block makes a full disk show at once instead of staying in the stdio
    // buffer. With 4 KiB pages the disk has 16 blocks: one for the old page, 15 for FILL, and the
    // next one ends the loop.
    while (fill != nullptr && std::fwrite(block.data(), 1, block.size(), fill) == block.size() &&
           std::fflush(fill) == 0) {
    }
    if (fill != nullptr) std::fclose(fill);
    // The viewer's own exit code is passed on only if both checks below hold; 121 and 122 go
    // before it, and 120 stands for a command that did not exit normally.
    const int status = std::system(command.c_str());
    // Checked here in the child, because the tmpfs does not exist for the parent.
    const bool whole = testing::readFile(std::filesystem::path(disk) / "today.html") == "yesterday's page";
    // The two entries are today.html and FILL; a temporary file left behind would be a third.
    const bool alone = std::distance(std::filesystem::directory_iterator(disk), {}) == 2;
    ::umount(disk.c_str());
    ::_exit(!whole ? 121 : !alone ? 122 : WIFEXITED(status) ? WEXITSTATUS(status) : 120);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 125) GTEST_SKIP() << "no mounts of its own for a process here";
  EXPECT_EQ(WEXITSTATUS(status), 74) << "121: the old file changed, 122: something was left beside it";
  EXPECT_EQ(dir_.read("message").rfind(
                "PITHYVIEW: Runtime error 101 (write failed, disk full: " + disk + "/today.html)\n", 0),
            0u)
      << "[" << dir_.read("message") << "]";
}

// A host name is the host's text (UTF-8 here), never taken for code page 437; the file's own name
// is the one it has on the disk, whatever case the sysop typed.
TEST(ViewerNames, InTheHostsEncodingAndTheFilesOwnCase) {
  constexpr CallerTerminalSetup ansiBbs{CallerTerminalKind::ansiBbs, false};
  // Read as code page 437, the two UTF-8 bytes of é (C3 A9) would come out as ├⌐.
  const std::vector<ViewedFile> files = {viewedBytes("café.ans", "1", ansiBbs),
                                         viewedBytes("ünï.avt", "2", ansiBbs)};
  EXPECT_EQ(pagesForOutput(OutputForm::text, files), "==> café.ans <==\n1\n\n==> ünï.avt <==\n2\n");
  EXPECT_NE(pagesForOutput(OutputForm::html, std::span(files).first(1)).find("<h1>café.ans</h1>"),
            std::string::npos);
  TempDir dir;
  dir.write("Art.Ans", "x");
  // The file is asked for by a bare name, so its folder has to be the current one. Declared after
  // dir, this object is destroyed before it.
  testing::CurrentDirectory here(dir.path());
  const ViewedFile file = loadViewedFile({"ART.ANS", ansiBbs});
  EXPECT_EQ(file.ownName, "Art.Ans");
  EXPECT_EQ(file.shownName, "ART.ANS");
}

struct ExitCase {
  const char* name;
  std::vector<std::string> arguments;
  // True puts PITHY.CFG and PITHY.BBS in the folder but does not run PITHY, so the bulletins are
  // named and still absent.
  bool inBoard;
  int exitCode;
  // Only the beginning is compared, so a case can leave out what follows, such as the rest of the
  // help text.
  std::string outputStart;
};

// GoogleTest prints a parameter with this operator when a case fails; without it the message would
// show the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ExitCase& c) { return out << c.name; }

class ViewerExitCodes : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ViewerExitCodes, SaySoAndEnd) {
  const ExitCase& c = GetParam();
  TempDir dir;
  if (c.inBoard) {
    for (const char* name : {"PITHY.CFG", "PITHY.BBS"}) {
      std::filesystem::copy_file(std::filesystem::path(PITHY_EXAMPLES_DIR) / name, dir / name);
    }
  }
  const ProgramRun run = runViewer(dir, c.arguments);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  EXPECT_EQ(run.output.substr(0, c.outputStart.size()), c.outputStart);
}

// BulletinsNotWrittenYet and NoPithyCfg give the same empty command line and differ only in
// inBoard: both end with 2, but with different messages. No name generator is passed, so the tests
// are numbered by their place in this list.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerExitCodes,
    ::testing::Values(
        ExitCase{"Help",
                 {"--help"},
                 false,
                 0,
                 "Usage: PITHYVIEW [--text | --ansi | --html] [OPTION...] [FILE...]\n"},
        ExitCase{"Version", {"--version"}, false, 0, "PITHYVIEW 4.65\n"},
        ExitCase{"UnknownOption",
                 {"--bogus", "PITHY.ANS"},
                 true,
                 64,
                 "PITHYVIEW: unknown option --bogus\nUsage: PITHYVIEW [--text | --ansi | --html] [OPTION...] "
                 "[FILE...]\n"},
        ExitCase{"TwoForms",
                 {"--text", "--html"},
                 true,
                 64,
                 "PITHYVIEW: --text, --ansi and --html go one at a time\n"},
        ExitCase{"AMissingFile",
                 {"--text", "MISSING.ANS"},
                 false,
                 2,
                 "PITHYVIEW: Runtime error 2 (file not found: MISSING.ANS"},
        ExitCase{
            "BulletinsNotWrittenYet", {}, true, 2, "PITHYVIEW: Runtime error 2 (file not found: PITHY.ANS"},
        ExitCase{
            "NoPithyCfg",
            {},
            false,
            2,
            "PITHYVIEW: no FILE was named, and there is no PITHY.CFG in this folder to name the bulletins\n"},
        ExitCase{"AFolder", {"."}, false, 2, "PITHYVIEW: Runtime error"}));

}  // namespace
}  // namespace pithy
