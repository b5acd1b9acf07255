// SPDX-License-Identifier: MIT
// PITHYVIEW in tmux at 80x25, as a sysop sees it: the sample board's Avatar bulletin shows the
// page of its ANSI bulletin cell for cell and colour for colour, Tab and Down go to the next file
// and scroll it, Q quits with 0 and the terminal modes (stty -g) are as they were. Skipped where
// tmux is not installed.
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

class ViewerInTmux : public ::testing::Test {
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

  // Every cell of the pane against the page from `topRow`.
  void expectPane(const CallerPage& page, int topRow) const {
    const TerminalModel shown = capture();
    int mismatches = 0;
    for (int row = 1; row <= 25; ++row) {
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

TEST_F(ViewerInTmux, ShowsTheAvatarBulletinAsTheAnsiOneAndLeavesTheTerminalAsItWas) {
  const std::string script =
      "stty -g > stty.before; '" PITHYVIEW_PROGRAM
      "' PITHY.AVT LONG.ANS; echo $? > viewer.rc; stty -g > stty.now; mv stty.now stty.after; exec sleep 60";
  ASSERT_EQ(
      std::system(
          (tmux_ + " new-session -d -x 80 -y 25 -c " + dir_.path().string() + " \"" + script + "\"").c_str()),
      0);
  ASSERT_TRUE(waitForText("Pithy Words Bulletin v4.65")) << commandOutput(tmux_ + " capture-pane -p");
  expectPane(renderDisplayFile(dir_.read("PITHY.ANS"), {CallerTerminalKind::ansiBbs, true}).page, 0);

  std::system((tmux_ + " send-keys Tab Down").c_str());
  ASSERT_TRUE(waitForText("row 25")) << commandOutput(tmux_ + " capture-pane -p");
  expectPane(renderDisplayFile(dir_.read("LONG.ANS"), {}).page, 1);

  std::system((tmux_ + " send-keys q").c_str());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!dir_.exists("stty.after") && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(dir_.exists("stty.after")) << "PITHYVIEW did not end on Q";
  EXPECT_EQ(dir_.read("viewer.rc"), "0\n");
  EXPECT_EQ(dir_.read("stty.before"), dir_.read("stty.after"));
}

}  // namespace
}  // namespace pithy
