// SPDX-License-Identifier: MIT
// PITHY in tmux at exactly 80x25, as a sysop sees it: the framed and the plain screen cell for
// cell and colour for colour as the emulated console holds them at the end of the same run, the
// cursor at column 1 of the line below the last row in use (the framed screen, in use to its last
// row, scrolled up one line for it), and the terminal modes (stty -g) unchanged afterwards.
// Skipped where tmux is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/cp437.h"
#include "common/test_console.h"
#include "generator/generator_run.h"
#include "tests/support/board.h"
#include "tests/support/command_output.h"
#include "tests/support/terminal_model.h"

namespace pithy {
namespace {

using testing::commandOutput;
using testing::TempDir;
using testing::TerminalModel;

bool tmuxInstalled() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

void setUpBoard(const TempDir& dir, bool fancy) {
  ConfigRecord config = testing::defaultBoardConfig();
  config.fancyScreens = fancy;
  testing::writeConfig(dir, config);
  dir.write("PITHY.BBS", "*\r\nThe first quote.\r\n*\r\nThe second quote.\r\n*\r\n");
}

char32_t glyphOf(std::uint8_t code) {
  TerminalModel one(1, 2);
  one.feed(cp437Glyph(code));
  return one.cell(1, 1).glyph;
}

class PithyInTmux : public ::testing::TestWithParam<bool> {};

TEST_P(PithyInTmux, ShowsTheScreenCellForCellAndLeavesTheTerminalAsItWas) {
  if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  const bool fancy = GetParam();

  TempDir expectedDir;
  setUpBoard(expectedDir, fancy);
  TestConsole expected;
  ASSERT_EQ(testing::runInBoard(expected, expectedDir, "PITHY", [](Console& c) { runPithy(c); }).exitCode, 0);

  TempDir dir;
  setUpBoard(dir, fancy);
  dir.write("tmux.conf", "set -g status off\n");
  const std::string socket = (dir / "tmux.sock").string();
  const std::string tmux = "tmux -S " + socket + " -f " + (dir / "tmux.conf").string();
  const std::string script = "stty -g > stty.before; " + std::string(PITHY_PROGRAM) +
                             "; echo $? > pithy.rc; stty -g > stty.after; exec sleep 60";
  ASSERT_EQ(
      std::system(
          (tmux + " new-session -d -x 80 -y 25 -c " + dir.path().string() + " '" + script + "'").c_str()),
      0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!dir.exists("stty.after") && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The last row that shows anything: a glyph, or a background other than black.
  int lastRowInUse = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const std::uint8_t character = expected.character(column, row);
      if ((character != ' ' && character != 0 && character != 0xFF) ||
          (expected.attribute(column, row) & 0x70) != 0)
        lastRowInUse = row;
    }
  }
  const int scrolled = lastRowInUse == 25 ? 1 : 0;
  EXPECT_EQ(scrolled, fancy ? 1 : 0) << "the framed screen reaches the last row, the plain one does not";
  const std::string capture =
      commandOutput(tmux + " capture-pane -p -e -N -S " + std::to_string(-scrolled) + " -E 24");
  const std::string cursor = commandOutput(tmux + " display-message -p '#{cursor_x},#{cursor_y}'");
  const std::string size = commandOutput(tmux + " display-message -p '#{pane_width}x#{pane_height}'");
  std::system((tmux + " kill-server 2>/dev/null").c_str());

  ASSERT_TRUE(dir.exists("stty.after")) << "PITHY did not finish in tmux";
  EXPECT_EQ(size, "80x25\n");
  EXPECT_EQ(dir.read("pithy.rc"), "0\n");
  EXPECT_EQ(dir.read("stty.before"), dir.read("stty.after"));

  // The captured lines, with the SGR sequences tmux puts in, read by the model terminal.
  const TerminalModel shown = testing::modelOfTmuxCapture(capture);
  int mismatches = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const std::uint8_t character = expected.character(column, row);
      const int attribute = expected.attribute(column, row);
      if (shown.cell(row, column).glyph != glyphOf(character) ||
          shown.pcAttribute(row, column) != attribute) {
        if (++mismatches <= 5) {
          ADD_FAILURE() << "row " << row << " column " << column << ": expected byte " << int(character)
                        << " attribute " << attribute << ", tmux shows U+" << std::hex
                        << static_cast<unsigned>(shown.cell(row, column).glyph) << std::dec << " attribute "
                        << shown.pcAttribute(row, column);
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(cursor, "0," + std::to_string(lastRowInUse - scrolled) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Screens, PithyInTmux, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Framed" : "Plain"); });

}  // namespace
}  // namespace pithy
