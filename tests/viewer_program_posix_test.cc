// SPDX-License-Identifier: MIT
// The built PITHYVIEW run as a sysop runs it, its standard output a pipe: the sample board's
// bulletins after a run of PITHY as text, ANSI and HTML, and the exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

using testing::ProgramOptions;
using testing::ProgramRun;
using testing::TempDir;

ProgramRun runViewer(const TempDir& dir, std::vector<std::string> arguments) {
  ProgramOptions options;
  options.arguments = std::move(arguments);
  options.timeLimitSeconds = 20;
  return testing::runProgram(PITHYVIEW_PROGRAM, dir.path(), options);
}

class ViewerOnTheSampleBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"PITHY.CFG", "PITHY.BBS"}) {
      std::filesystem::copy_file(std::filesystem::path(PITHY_EXAMPLES_DIR) / name, board_ / name);
    }
    ASSERT_EQ(testing::runProgram(PITHY_PROGRAM, board_.path()).exitCode, 0);
  }
  TempDir board_;
};

TEST_F(ViewerOnTheSampleBoard, TheAvatarBulletinReadsAsTheAnsiOne) {
  const ProgramRun avatar = runViewer(board_, {"--text", "PITHY.AVT"});
  const ProgramRun ansi = runViewer(board_, {"--text", "PITHY.ANS"});
  EXPECT_EQ(avatar.exitCode, 0);
  EXPECT_EQ(avatar.output, ansi.output);
  EXPECT_NE(avatar.output.find("\n▐│ Pithy Words Bulletin v4.65"), std::string::npos) << avatar.output;
  EXPECT_EQ(runViewer(board_, {"PITHY.AVT"}).output, avatar.output) << "a pipe gets the text without asking";
}

TEST_F(ViewerOnTheSampleBoard, WithoutFilesTheThreeBulletinsOfPithyCfgInTurn) {
  const ProgramRun run = runViewer(board_, {});
  EXPECT_EQ(run.exitCode, 0);
  const std::size_t ansi = run.output.find("==> PITHY.ANS <==\n");
  const std::size_t ascii = run.output.find("\n==> PITHY.ASC <==\n");
  const std::size_t avatar = run.output.find("\n==> PITHY.AVT <==\n");
  EXPECT_EQ(ansi, 0u) << run.output;
  EXPECT_LT(ansi, ascii);
  EXPECT_LT(ascii, avatar);
  EXPECT_NE(avatar, std::string::npos);
}

TEST_F(ViewerOnTheSampleBoard, AnsiEndsInAResetAndHtmlIsOnePage) {
  const ProgramRun ansi = runViewer(board_, {"--ansi", "PITHY.AVT"});
  EXPECT_EQ(ansi.exitCode, 0);
  EXPECT_EQ(ansi.output.substr(ansi.output.size() - 5), "\x1b[0m\n");
  EXPECT_NE(ansi.output.find("\x1b[0;97;44mPithy Words Bulletin v4.65"), std::string::npos);
  const ProgramRun html = runViewer(board_, {"--html", "PITHY.ANS"});
  EXPECT_EQ(html.exitCode, 0);
  EXPECT_EQ(html.output.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(html.output.find("<title>PITHY.ANS</title>"), std::string::npos);
}

struct ExitCase {
  const char* name;
  std::vector<std::string> arguments;
  bool inBoard;
  int exitCode;
  std::string outputStart;
};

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

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerExitCodes,
    ::testing::Values(
        ExitCase{"Help", {"--help"}, false, 0, "Usage: PITHYVIEW [--text | --ansi | --html] [OPTION...] [FILE...]\n"},
        ExitCase{"Version", {"--version"}, false, 0, "PITHYVIEW 4.65\n"},
        ExitCase{
            "UnknownOption",
            {"--bogus", "PITHY.ANS"},
            true,
            64,
            "PITHYVIEW: unknown option --bogus\nUsage: PITHYVIEW [--text | --ansi | --html] [OPTION...] [FILE...]\n"},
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
