// SPDX-License-Identifier: MIT
// PITHYCFG run as a script runs it: keys from a pipe or a file, standard output not a terminal.
// The final screen comes out as 25 lines of UTF-8 text, input that ends early saves nothing, and
// a file's line ends are one Enter each, CR LF included.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <tuple>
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

// Keys from a file of lines (PITHYCFG < keys.txt) are the keys typed, a line end where Enter is
// pressed: a file saved with CR LF (Notepad) does what the same lines with LF do, and a lone CR
// is an Enter too. The last script's "X" is the key that goes on after a refused folder; were
// CR and LF two Enters, the LF would go on there and X would leave without saving.
struct KeysFileCase {
  const char* name;
  std::vector<std::string> lines;
  std::function<void(ConfigRecord&)> change;
};

struct LineEndCase {
  const char* name;
  std::string lineEnd;
};

void PrintTo(const KeysFileCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class KeysFile : public ::testing::TestWithParam<std::tuple<KeysFileCase, LineEndCase>> {};

TEST_P(KeysFile, SavesWhatTheKeysTypeWhateverTheLineEnds) {
  const auto& [script, end] = GetParam();
  TempDir dir;
  testing::writeConfig(dir, defaultBoardConfig());
  dir.write("PITHY.BBS", "*\r\nOne.\r\n*\r\nTwo.\r\n*\r\n");
  std::string keys;
  for (const std::string& line : script.lines) keys += line + end.lineEnd;
  dir.write("keys.txt", keys);
  const std::string command =
      "cd '" + dir.path().string() + "' && '" PITHYCFG_PROGRAM "' < keys.txt > screen.txt 2> errors.txt";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0)
      << dir.read("screen.txt") << dir.read("errors.txt");
  ConfigRecord expected = defaultBoardConfig();
  script.change(expected);
  EXPECT_EQ(dir.read("PITHY.CFG"), bytesOf(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, KeysFile,
    ::testing::Combine(
        ::testing::Values(KeysFileCase{"PathTypedIntoItsEntry",
                                       {"AC:\\BBS\\TEXT\\NEW.ANS", "Qy"},
                                       [](ConfigRecord& c) { c.ansiPath = "C:\\BBS\\TEXT\\NEW.ANS"; }},
                          KeysFileCase{"PathPastedWithItsQuoteMarks",
                                       {"A\"C:\\BBS\\TEXT\\NEW.ANS\"", "Qy"},
                                       [](ConfigRecord& c) { c.ansiPath = "C:\\BBS\\TEXT\\NEW.ANS"; }},
                          KeysFileCase{
                              "RescanThenSave", {"R", "Qy"}, [](ConfigRecord& c) { c.quoteCount = 3; }},
                          KeysFileCase{"KeyToGoOnAfterARefusedFolder",
                                       {"DNOWHERE", "X", "EyQy"},
                                       [](ConfigRecord& c) { c.randomPick = true; }}),
        ::testing::Values(LineEndCase{"CrLf", "\r\n"}, LineEndCase{"Lf", "\n"}, LineEndCase{"Cr", "\r"})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

#endif

}  // namespace
}  // namespace pithy
