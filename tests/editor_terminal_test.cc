// PITHYCFG on a real terminal: tmux gives it an 80x25 pseudo-terminal, the test reads the screen
// that tmux shows and types into it, as a sysop at the keyboard would. The menu stands at the
// top-left, a save round trip reaches PITHY.CFG, and the terminal settings are as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/editor_board.h"

namespace pithy {
namespace {

#ifdef PITHYCFG_PROGRAM

using testing::TempDir;

std::string commandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// One tmux session of 80x25 running a shell command in a folder; killed at the end.
class TmuxSession {
 public:
  TmuxSession(const TempDir& dir, const std::string& shellCommand)
      : name_("pithycfg-test-" + std::to_string(::getpid())) {
    const std::string command = "tmux new-session -d -s " + name_ + " -x 80 -y 25 -c '" +
                                dir.path().string() + "' \"" + shellCommand + "\"";
    started_ = std::system(command.c_str()) == 0;
  }
  ~TmuxSession() { (void)!std::system(("tmux kill-session -t " + name_ + " 2>/dev/null").c_str()); }
  bool started() const { return started_; }

  std::string screen() const { return commandOutput("tmux capture-pane -p -t " + name_); }
  void sendKeys(const std::string& keys) const {
    (void)!std::system(("tmux send-keys -t " + name_ + " " + keys).c_str());
  }
  // Waits up to five seconds for the screen to show `text`.
  bool waitForScreen(const std::string& text) const {
    for (int i = 0; i < 100; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string name_;
  bool started_ = false;
};

bool waitForFile(const TempDir& dir, const char* name) {
  for (int i = 0; i < 100; ++i) {
    if (dir.exists(name)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Off until the host console draws on a real terminal; run it with --gtest_also_run_disabled_tests.
TEST(TerminalEditor, DISABLED_ShowsTheMenuTopLeftSavesAndRestoresTheTerminal) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  testing::writeConfig(dir, testing::defaultBoardConfig());
  // The shell notes the terminal settings before and after; `done` tells the test it is over.
  TmuxSession session(dir, "stty -g > before; '" PITHYCFG_PROGRAM
                           "'; echo $? > status; stty -g > after; "
                           "touch done; sleep 60");
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.waitForScreen("Exit without Saving")) << session.screen();
  const std::string menu = session.screen();
  EXPECT_EQ(menu.substr(0, menu.find('\n')), " PITHY Configuration Editor v4.65");
  EXPECT_NE(menu.find("\n ( A ) ANSI Path & FileName     : PITHY.ANS\n"), std::string::npos) << menu;

  session.sendKeys("a n e w . a n s Enter");
  ASSERT_TRUE(session.waitForScreen("ANSI Path & FileName     : NEW.ANS")) << session.screen();
  session.sendKeys("q y");
  ASSERT_TRUE(waitForFile(dir, "done")) << session.screen();
  EXPECT_EQ(dir.read("status"), "0\n");
  EXPECT_EQ(dir.read("before"), dir.read("after")) << "stty -g is unchanged";
  ConfigRecord saved = testing::defaultBoardConfig();
  saved.ansiPath = "NEW.ANS";
  EXPECT_EQ(dir.read("PITHY.CFG"), testing::bytesOf(saved));
}

#endif

}  // namespace
}  // namespace pithy
