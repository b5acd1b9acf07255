// SPDX-License-Identifier: MIT
// PITHYCFG on a real terminal: tmux gives it an 80x25 pseudo-terminal, the test reads the screen
// that tmux shows and types into it, as a sysop at the keyboard would. The menu stands at the
// top-left, a save round trip reaches PITHY.CFG and the last message stays readable above the
// shell's next output, Ctrl-C leaves without saving, a resize draws the menu again, an 80x24
// terminal shows all of the menu (it draws on rows 1 to 24), a 60x20 terminal shows the
// small-window notice and drops the keys until it is made larger, and the terminal settings
// (stty -g) are as before every time. Skipped where tmux is not installed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/command_output.h"
#include "tests/support/editor_board.h"

namespace pithy {
namespace {

#ifdef PITHYCFG_PROGRAM

using testing::commandOutput;
using testing::TempDir;

bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 100; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// PITHYCFG in its own tmux session (80x25 unless a test says otherwise), on a board with the
// default PITHY.CFG. The shell around it notes the terminal settings before and after and the
// exit status, and writes "Next output" as the next program would; `done` says that the editor
// has ended.
class EditorInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    testing::writeConfig(dir_, testing::defaultBoardConfig());
    // The backslash keeps $? from the shell that starts tmux; the one inside tmux expands it.
    const std::string shell =
        "stty -g > before; '" PITHYCFG_PROGRAM
        "'; echo \\$? > status; echo Next output; stty -g > after; touch done; sleep 60";
    ASSERT_EQ(std::system(("tmux new-session -d -s " + session_ + " -x " + std::to_string(columns_) + " -y " +
                           std::to_string(rows_) + " -c '" + dir_.path().string() + "' \"" + shell + "\"")
                              .c_str()),
              0);
    ASSERT_TRUE(screenShows(columns_ >= 80 && rows_ >= 24 ? "Exit without Saving" : "it needs 80x24"))
        << screen();
  }
  void TearDown() override {
    (void)!std::system(("tmux kill-session -t " + session_ + " 2>/dev/null").c_str());
  }

  std::string screen() const { return commandOutput("tmux capture-pane -p -t " + session_); }
  std::vector<std::string> screenLines() const {
    std::vector<std::string> lines;
    const std::string all = screen();
    for (std::size_t at = 0; at < all.size();) {
      const std::size_t end = all.find('\n', at);
      lines.push_back(all.substr(at, end - at));
      at = end == std::string::npos ? all.size() : end + 1;
    }
    return lines;
  }
  bool screenShows(const std::string& text) const {
    return eventually([&] { return screen().find(text) != std::string::npos; });
  }
  void sendKeys(const std::string& keys) const {
    (void)!std::system(("tmux send-keys -t " + session_ + " " + keys).c_str());
  }
  void resize(int columns, int rows) const {
    (void)!std::system(("tmux resize-window -t " + session_ + " -x " + std::to_string(columns) + " -y " +
                        std::to_string(rows))
                           .c_str());
  }
  // Waits for the editor to end; its exit status, with the terminal settings checked unchanged.
  std::string finish() const {
    EXPECT_TRUE(eventually([&] { return dir_.exists("done"); })) << screen();
    EXPECT_EQ(dir_.read("before"), dir_.read("after")) << "stty -g is unchanged";
    return dir_.read("status");
  }

  int columns_ = 80;
  int rows_ = 25;
  TempDir dir_;
  std::string session_ = "pithycfg-test-" + std::to_string(::getpid());
};

TEST_F(EditorInTmux, ShowsTheMenuTopLeftAndSaves) {
  const std::vector<std::string> lines = screenLines();
  ASSERT_GE(lines.size(), 21u);
  EXPECT_EQ(lines[0], " PITHY Configuration Editor v4.65");
  EXPECT_EQ(lines[3], " ( A ) ANSI Path & FileName     : PITHY.ANS");
  EXPECT_EQ(lines[20], " ( X ) Exit without Saving");
  sendKeys("a n e w . a n s Enter");
  ASSERT_TRUE(screenShows("ANSI Path & FileName     : NEW.ANS")) << screen();
  sendKeys("q y");
  EXPECT_EQ(finish(), "0\n");
  ConfigRecord saved = testing::defaultBoardConfig();
  saved.ansiPath = "NEW.ANS";
  EXPECT_EQ(dir_.read("PITHY.CFG"), testing::bytesOf(saved));
  // The last message still reads so, and the next output starts at column 1 below it.
  ASSERT_TRUE(screenShows("Next output")) << screen();
  const std::vector<std::string> after = screenLines();
  ASSERT_GE(after.size(), 24u);
  EXPECT_EQ(after[0], " PITHY Configuration Editor v4.65");
  EXPECT_EQ(after[22], " Configuration file saved...");
  EXPECT_EQ(after[23], "Next output");
}

TEST_F(EditorInTmux, CtrlCLeavesWithoutSaving) {
  sendKeys("a n e w");
  ASSERT_TRUE(screenShows("ANSI Path & FileName     : NEW")) << screen();
  sendKeys("C-c");
  EXPECT_EQ(finish(), "130\n");
  EXPECT_EQ(dir_.read("PITHY.CFG"), testing::bytesOf(testing::defaultBoardConfig()));
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"PITHY.CFG", "after", "before", "done", "status"}));
}

TEST_F(EditorInTmux, ResizeDrawsTheMenuAgainAtTheTopLeft) {
  resize(100, 30);
  ASSERT_TRUE(eventually([&] { return screenLines().size() >= 30; })) << screen();
  sendKeys("e");
  // The redraw after the resize and the choice may reach tmux in either order on a busy machine:
  // what counts is the screen they leave.
  const bool redrawn = eventually([&] {
    const std::vector<std::string> lines = screenLines();
    return lines.size() >= 8 && lines[0] == " PITHY Configuration Editor v4.65" &&
           lines[7] == " ( E ) Use Random Quote Picking : Yes or No";
  });
  EXPECT_TRUE(redrawn) << screen();
  sendKeys("y x y");
  EXPECT_EQ(finish(), "0\n");
}

// 80x24, most terminals' size: the menu and its messages are on rows 1 to 24, so all of it shows,
// the second message row included, and the next output comes below the last message.
class EditorInEightyByTwentyFour : public EditorInTmux {
 protected:
  EditorInEightyByTwentyFour() { rows_ = 24; }
};

TEST_F(EditorInEightyByTwentyFour, ShowsTheWholeMenuWithItsMessagesAndSaves) {
  std::vector<std::string> lines = screenLines();
  ASSERT_EQ(lines.size(), 24u) << screen();
  EXPECT_EQ(lines[0], " PITHY Configuration Editor v4.65");
  EXPECT_EQ(lines[3], " ( A ) ANSI Path & FileName     : PITHY.ANS");
  EXPECT_EQ(lines[20], " ( X ) Exit without Saving");
  EXPECT_EQ(screen().find("it needs"), std::string::npos) << screen();
  sendKeys("d n o w h e r e Enter");
  ASSERT_TRUE(screenShows("Press any key to continue...")) << screen();
  lines = screenLines();
  ASSERT_EQ(lines.size(), 24u) << screen();
  EXPECT_EQ(lines[22], " NOWHERE\\PITHY.BBS Does NOT Exist!");
  EXPECT_EQ(lines[23], " Press any key to continue...");
  EXPECT_EQ(lines[0], " PITHY Configuration Editor v4.65");
  sendKeys("Space");
  ASSERT_TRUE(eventually([&] { return screen().find("Press any key") == std::string::npos; })) << screen();
  sendKeys("q y");
  EXPECT_EQ(finish(), "0\n");
  ASSERT_TRUE(screenShows("Next output")) << screen();
  // The shell's line feed after "Next output" scrolls the full terminal up by one.
  lines = screenLines();
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], " Everything the daily bulletins need, on one screen");
  EXPECT_EQ(lines[21], " Configuration file saved...");
  EXPECT_EQ(lines[22], "Next output");
}

class EditorInSmallTmux : public EditorInTmux {
 protected:
  EditorInSmallTmux() {
    columns_ = 60;
    rows_ = 20;
  }
};

TEST_F(EditorInSmallTmux, ShowsTheNoticeDropsTheKeysAndDrawsTheMenuOnceLargeEnough) {
  EXPECT_TRUE(screenShows("This window is 60x20; it needs 80x24.")) << screen();
  EXPECT_EQ(screen().find("PITHY Configuration Editor"), std::string::npos) << screen();
  sendKeys("a n e w Enter q y");  // would change and save the ANSI path, were they taken
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(dir_.exists("done"));
  resize(80, 25);
  const bool redrawn = eventually([&] {
    const std::vector<std::string> lines = screenLines();
    return lines.size() >= 21 && lines[0] == " PITHY Configuration Editor v4.65" &&
           lines[3] == " ( A ) ANSI Path & FileName     : PITHY.ANS" &&
           lines[20] == " ( X ) Exit without Saving";
  });
  EXPECT_TRUE(redrawn) << screen();
  EXPECT_EQ(screen().find("it needs"), std::string::npos) << screen();
  sendKeys("x y");
  EXPECT_EQ(finish(), "0\n");
  EXPECT_EQ(dir_.read("PITHY.CFG"), testing::bytesOf(testing::defaultBoardConfig()));
}

#endif

}  // namespace
}  // namespace pithy
