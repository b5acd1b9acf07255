// SPDX-License-Identifier: MIT
// --help and --version answer and end with 0 without touching the board: in an empty folder no
// PITHY.CFG is created, in a board folder no bulletin, PITHY.IDX or PITHY.CFG changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

using testing::ProgramOptions;
using testing::ProgramRun;
using testing::TempDir;

// Names and bytes go into one map, so a single comparison of two snapshots shows a file that was
// created, removed or changed.
std::map<std::string, std::string> folderContents(const TempDir& dir) {
  std::map<std::string, std::string> contents;
  for (const std::string& name : dir.names()) contents[name] = dir.read(name);
  return contents;
}

// The path comes from a macro of the build, while the name is what the program must call itself in
// its usage, version and manual lines.
struct HelpCase {
  const char* program;
  const char* name;
};

const HelpCase programs[] = {
    {PITHY_PROGRAM, "PITHY"},         {PITHYCFG_PROGRAM, "PITHYCFG"}, {CFGUPDAT_PROGRAM, "CFGUPDAT"},
#ifdef PITHYVIEW_PROGRAM
    {PITHYVIEW_PROGRAM, "PITHYVIEW"},
#endif
#ifdef PITHYCHK_PROGRAM
    {PITHYCHK_PROGRAM, "PITHYCHK"},
#endif
};

// Each program is asked in an empty folder and in a board folder. The snapshot is taken once,
// before the first question, so a change made by one of the three runs also fails the comparisons
// after it.
TEST(ProgramHelp, HelpAndVersionAnswerAndTouchNothing) {
  for (const HelpCase& c : programs) {
    for (const bool inBoard : {false, true}) {
      TempDir dir;
      if (inBoard) {
        for (const char* file : {"PITHY.CFG", "PITHY.BBS"}) {
          std::filesystem::copy_file(std::filesystem::path(PITHY_EXAMPLES_DIR) / file, dir / file);
        }
        // The length is given because the text holds a zero byte: without the 2, the string would
        // end after \x05 and the file would be one byte long.
        dir.write("PITHY.IDX", std::string("\x05\x00", 2));
        dir.write("PITHY.ANS", "yesterday");
      }
      const auto before = folderContents(dir);
      struct Ask {
        std::vector<std::string> arguments;
        std::string answerStart;
      };
      // The third question puts another word first, so --help has to be found behind it and not
      // just as the first argument.
      const Ask asks[] = {
          {{"--help"}, std::string("Usage: ") + c.name},
          {{"--version"}, std::string(c.name) + " 4.65\n"},
          {{"NIGHTLY", "--help"}, std::string("Usage: ") + c.name},
      };
      for (const Ask& ask : asks) {
        ProgramOptions options;
        options.arguments = ask.arguments;
        options.timeLimitSeconds = 10;
        const ProgramRun run = testing::runProgram(c.program, dir.path(), options);
        EXPECT_EQ(run.exitCode, 0) << c.name << " " << ask.arguments.back();
        // Searching backwards from position 0 can match only at position 0, so this tests how the
        // output begins; a usage line after some other output fails.
        EXPECT_EQ(run.output.rfind(ask.answerStart, 0), 0u) << run.output;
        EXPECT_EQ(folderContents(dir), before)
            << c.name << " " << ask.arguments.back() << " in a board: " << inBoard;
      }
    }
  }
}

TEST(ProgramHelp, HelpNamesTheFilesTheExitCodesAndTheManual) {
  for (const HelpCase& c : programs) {
    TempDir dir;
    ProgramOptions options;
    options.arguments = {"--help"};
    const ProgramRun run = testing::runProgram(c.program, dir.path(), options);
    for (const std::string& expected :
         {std::string("PITHY.CFG"), std::string("Exit codes:"), std::string("Manual: man ") + c.name}) {
      EXPECT_NE(run.output.find(expected), std::string::npos) << c.name << " lacks " << expected;
    }
  }
}

// The help in this host's words, whole in an 80-column terminal: no line wider than 79 columns,
// the shell and schedulers of a POSIX host, and none of the Windows words.
TEST(ProgramHelp, HelpFitsEightyColumnsAndSpeaksOfThisHost) {
  for (const HelpCase& c : programs) {
    TempDir dir;
    ProgramOptions options;
    options.arguments = {"--help"};
    const ProgramRun run = testing::runProgram(c.program, dir.path(), options);
    // The limit counts bytes, so a character stored in several bytes would use up more than one of
    // the 79.
    for (const std::string& line : run.lines()) EXPECT_LE(line.size(), 79u) << c.name << ": " << line;
    // These are plain, case-sensitive searches, so "cmd" inside a longer word would fail too.
    for (const char* windowsWord :
         {"Task Scheduler", "cmd", "C:\\", ".exe", "%ERRORLEVEL%", "/?", "Ctrl-Break"}) {
      EXPECT_EQ(run.output.find(windowsWord), std::string::npos) << c.name << " speaks of " << windowsWord;
    }
  }
  // The doubled backslash puts a backslash and an n into the expected text: the help must show the
  // sequence as it is typed for printf, not a line break.
  const std::pair<const char*, const char*> hostWords[] = {
      {PITHY_PROGRAM, "cron, a systemd timer"},
      {PITHY_PROGRAM, "PITHYCHK --after-run --quiet --log pithy.log"},
      {PITHYCFG_PROGRAM, "printf 'R\\nQy' | PITHYCFG"},
      {CFGUPDAT_PROGRAM, "printf y | CFGUPDAT"},
      {PITHY_PROGRAM, "ended by a hang-up, Ctrl-C or a request to stop"},
  };
  for (const auto& [program, words] : hostWords) {
    ProgramOptions options;
    options.arguments = {"--help"};
    TempDir dir;
    const ProgramRun run = testing::runProgram(program, dir.path(), options);
    EXPECT_NE(run.output.find(words), std::string::npos) << program << " lacks " << words;
  }
}

// Arguments that board events pass out of habit are ignored, as they always were.
TEST(ProgramHelp, OtherArgumentsAreIgnored) {
  TempDir dir;
  for (const char* file : {"PITHY.CFG", "PITHY.BBS"}) {
    std::filesystem::copy_file(std::filesystem::path(PITHY_EXAMPLES_DIR) / file, dir / file);
  }
  ProgramOptions options;
  options.arguments = {"/N", "1", "-q"};
  const ProgramRun run = testing::runProgram(PITHY_PROGRAM, dir.path(), options);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // Only the configuration and the quotes were copied in, so this file can exist only if the run
  // went on and wrote it.
  EXPECT_TRUE(dir.exists("PITHY.ANS"));
}

}  // namespace
}  // namespace pithy
