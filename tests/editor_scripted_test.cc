// SPDX-License-Identifier: MIT
// PITHYCFG run as a script runs it: keys from a pipe, standard output not a terminal. The final
// screen comes out as 25 lines of UTF-8 text, and input that ends early saves nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "tests/support/editor_board.h"

namespace pithy {
namespace {

#ifdef PITHYCFG_PROGRAM

using testing::bytesOf;
using testing::defaultBoardConfig;
using testing::TempDir;

struct ScriptRun {
  int exitCode = -1;
  std::vector<std::string> lines;
};

// Runs PITHYCFG in `dir` with `keys` on its standard input, printf-style as a sysop writes them.
ScriptRun runScript(const TempDir& dir, const std::string& keys) {
  const std::string command = "cd '" + dir.path().string() + "' && printf '" + keys +
                              "' | '" PITHYCFG_PROGRAM "' > screen.txt 2> errors.txt";
  ScriptRun run;
  const int status = std::system(command.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream screen(dir.read("screen.txt"));
  for (std::string line; std::getline(screen, line);) run.lines.push_back(line);
  std::filesystem::remove(dir / "screen.txt");
  std::filesystem::remove(dir / "errors.txt");
  return run;
}

TEST(ScriptedEditor, RescanAndSavePrintsTheFinalScreen) {
  TempDir dir;
  ConfigRecord config = defaultBoardConfig();
  config.promptText =
      "Appuyez sur Entr\x82"
      "e";
  testing::writeConfig(dir, config);
  dir.write("PITHY.BBS", "*\r\nOne.\r\n*\r\nTwo.\r\n*\r\n");
  const ScriptRun run = runScript(dir, "R\\nQy");
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.lines.size(), 25u);
  EXPECT_EQ(run.lines[0], " PITHY Configuration Editor v4.65");
  EXPECT_EQ(run.lines[9], " ( G ) Prompt String            : Appuyez sur Entr\u00e9e");
  EXPECT_EQ(run.lines[22], " Configuration file saved...");
  EXPECT_EQ(run.lines[24], "");
  config.quoteCount = 3;
  EXPECT_EQ(dir.read("PITHY.CFG"), bytesOf(config));
}

TEST(ScriptedEditor, InputThatEndsEarlySavesNothingAndExitsWithOne) {
  TempDir dir;
  testing::writeConfig(dir, defaultBoardConfig());
  dir.write("PITHY.BBS", "*\r\n*\r\n");
  const ScriptRun run = runScript(dir, "R\\nAnew.ans\\nQ");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(dir.read("PITHY.CFG"), bytesOf(defaultBoardConfig()));
}

#endif

}  // namespace
}  // namespace pithy
