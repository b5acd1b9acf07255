// SPDX-License-Identifier: MIT
// PITHYVIEW in tmux at 80x24 (what most ssh clients open), 80x25 and 80x30, as a sysop sees it:
// the sample board's Avatar bulletin shows the page of its ANSI bulletin cell for cell and colour
// for colour, as many rows as fit, a status line below them where a row is to spare; Tab and Down
// go to the next file and scroll it, Q quits with 0 and the terminal modes (stty -a) are as they
// were. Skipped where tmux is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/caller_terminal.h"
#include "common/cp437.h"
#include "tests/support/command_output.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_model.h"

namespace pithy {
namespace {

using testing::commandOutput;
using testing::TempDir;
using testing::TerminalModel;

char32_t glyphOf(std::uint8_t code) {
  TerminalModel one(1, 2);
  one.feed(cp437Glyph(code));
  return one.cell(1, 1).glyph;
}

class ViewerInTmux : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    for (const char* name : {"PITHY.CFG", "PITHY.BBS"}) {
      std::filesystem::copy_file(std::filesystem::path(PITHY_EXAMPLES_DIR) / name, dir_ / name);
    }
    ASSERT_EQ(testing::runProgram(PITHY_PROGRAM, dir_.path()).exitCode, 0);
    std::string numbered;
    for (int row = 0; row < 40; ++row) numbered.append("row ").append(std::to_string(row)).append("\r\n");
    dir_.write("LONG.ANS", numbered);
    dir_.write("tmux.conf", "set -g status off\n");
    tmux_ = "tmux -S " + (dir_ / "tmux.sock").string() + " -f " + (dir_ / "tmux.conf").string();
  }
  void TearDown() override {
    if (!tmux_.empty()) std::system((tmux_ + " kill-server 2>/dev/null").c_str());
  }

  // The pane as the model terminal reads tmux's capture.
  TerminalModel capture() const {
    return testing::modelOfTmuxCapture(commandOutput(tmux_ + " capture-pane -p -e -N"));
  }

  // Waits until the pane's first `rows` rows show `text` somewhere; false after 20 seconds.
  bool waitForText(const std::string& text) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      if (commandOutput(tmux_ + " capture-pane -p").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Every cell of the pane's first `rows` rows against the page from `topRow`.
  void expectPane(const CallerPage& page, int topRow, int rows) const {
    const TerminalModel shown = capture();
    int mismatches = 0;
    for (int row = 1; row <= rows; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const PageCell expected = page.cell(topRow + row - 1, column - 1);
        const int attribute = shown.pcAttribute(row, column);
        const PageCell seen{
            static_cast<std::uint8_t>(
                shown.cell(row, column).glyph == glyphOf(expected.character) ? expected.character : '?'),
            static_cast<std::uint8_t>(attribute < 0 ? 0x07 : attribute)};
        if (!looksTheSame(seen, expected) && ++mismatches <= 5) {
          ADD_FAILURE() << "row " << row << " column " << column << ": expected byte "
                        << int(expected.character) << " attribute " << int(expected.attribute)
                        << ", tmux shows U+" << std::hex
                        << static_cast<unsigned>(shown.cell(row, column).glyph) << std::dec << " attribute "
                        << attribute;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }

  TempDir dir_;
  std::string tmux_;
};

TEST_P(ViewerInTmux, ShowsTheAvatarBulletinAsTheAnsiOneAndLeavesTheTerminalAsItWas) {
  const int windowRows = GetParam();
  const int rowsShown = std::min(windowRows, 25);
  const std::string script =
      "stty -a > stty.before; '" PITHYVIEW_PROGRAM
      "' PITHY.AVT LONG.ANS; echo $? > viewer.rc; stty -a > stty.now; mv stty.now stty.after; exec sleep 60";
  ASSERT_EQ(std::system((tmux_ + " new-session -d -x 80 -y " + std::to_string(windowRows) + " -c " +
                         dir_.path().string() + " \"" + script + "\"")
                            .c_str()),
            0);
  ASSERT_TRUE(waitForText("Pithy Words Bulletin v4.65")) << commandOutput(tmux_ + " capture-pane -p");
  // The board's pause code after the prompt is the board's, not shown.
  expectPane(renderDisplayFile(dir_.read("PITHY.ANS"), {CallerTerminalKind::ansiBbs, true}).page, 0,
             rowsShown);
  const std::string first = commandOutput(tmux_ + " capture-pane -p");
  EXPECT_EQ(first.find("\xe2\x98\xba"), std::string::npos) << "no ☺ on the screen";
  if (windowRows > 25) {
    EXPECT_NE(first.find(" PITHY.AVT  rows 1-10 of 10  AVT/0+  pause at row 10  file 1 of 2, Tab  Q quits"),
              std::string::npos)
        << first;
  }

  std::system((tmux_ + " send-keys Tab Down").c_str());
  ASSERT_TRUE(waitForText("row " + std::to_string(rowsShown))) << commandOutput(tmux_ + " capture-pane -p");
  expectPane(renderDisplayFile(dir_.read("LONG.ANS"), {}).page, 1, rowsShown);
  std::system((tmux_ + " send-keys NPage").c_str());
  ASSERT_TRUE(waitForText("row 39")) << commandOutput(tmux_ + " capture-pane -p");
  expectPane(renderDisplayFile(dir_.read("LONG.ANS"), {}).page, std::min(1 + rowsShown, 40 - rowsShown),
             rowsShown);

  std::system((tmux_ + " send-keys q").c_str());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!dir_.exists("stty.after") && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(dir_.exists("stty.after")) << "PITHYVIEW did not end on Q";
  EXPECT_EQ(dir_.read("viewer.rc"), "0\n");
  EXPECT_EQ(dir_.read("stty.before"), dir_.read("stty.after"));
}

INSTANTIATE_TEST_SUITE_P(WindowRows, ViewerInTmux, ::testing::Values(24, 25, 30),
                         [](const auto& info) { return "EightyBy" + std::to_string(info.param); });

}  // namespace
}  // namespace pithy
