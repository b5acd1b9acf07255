// SPDX-License-Identifier: MIT
// The terminal keys and the screen they are typed at: the screen hears of every key wait before
// it begins, and the keys read while the screen takes none are dropped, not kept for later.
#include "common/host/posix/terminal_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace pithy {
namespace {

class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Pipe() {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  void type(std::string_view bytes) {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void hangUp() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }
  int readEnd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

std::vector<int> allKeys(TerminalKeys& keys) {
  std::vector<int> got;
  while (const auto key = keys.nextKey()) got.push_back(*key);
  return got;
}

// A screen that shows the notice until its second key wait; then the sysop, seeing the screen,
// types `typedOnceShown` and the input ends.
class NoticeThenScreen : public KeyScreen {
 public:
  NoticeThenScreen(Pipe& pipe, std::string typedOnceShown) : pipe_(pipe), typed_(std::move(typedOnceShown)) {}
  void keyWanted() override {
    if (++waits == 2) {
      shown_ = true;
      pipe_.type(typed_);
      pipe_.hangUp();
    }
  }
  bool takesKeys() override { return shown_; }
  int waits = 0;

 private:
  Pipe& pipe_;
  std::string typed_;
  bool shown_ = false;
};

TEST(TerminalKeys, DropTheKeysReadWhileTheScreenTakesNone) {
  Pipe pipe;
  NoticeThenScreen screen(pipe, "\x1b[Cc");
  TerminalKeys keys(pipe.readEnd(), &screen);
  pipe.type("ab");  // typed under the notice
  EXPECT_EQ(allKeys(keys), (std::vector<int>{0, 77, 'c'}));
}

// Keys typed ahead while the screen was in view are the sysop's answers: a notice that comes
// later does not take them back.
TEST(TerminalKeys, KeepTheKeysReadWhileTheScreenTookThemAndTellItOfEachWait) {
  class SetScreen : public KeyScreen {
   public:
    void keyWanted() override { ++waits; }
    bool takesKeys() override { return takes; }
    bool takes = true;
    int waits = 0;
  } screen;
  Pipe pipe;
  TerminalKeys keys(pipe.readEnd(), &screen);
  pipe.type("ab");
  EXPECT_EQ(keys.nextKey(), std::optional<std::uint8_t>('a'));
  EXPECT_EQ(screen.waits, 1);
  screen.takes = false;
  EXPECT_EQ(keys.nextKey(), std::optional<std::uint8_t>('b'));
  pipe.hangUp();
  EXPECT_EQ(keys.nextKey(), std::nullopt);
  EXPECT_EQ(screen.waits, 2);
}

// A program's quit keys pass while the screen shows the notice, and only they; a change of the
// rows shown comes as the window-change key before the next key.
TEST(TerminalKeys, TheQuitKeysPassTheNoticeAndAWindowChangeIsAKey) {
  class NoticeScreen : public KeyScreen {
   public:
    explicit NoticeScreen(Pipe& pipe) : pipe_(pipe) {}
    void keyWanted() override {
      if (++waits == 2) pipe_.hangUp();
    }
    bool takesKeys() override { return false; }
    bool takesKeyAnyway(std::uint8_t key) override { return key == 'q' || key == 27; }
    bool takeWindowChange() override { return waits == 1 && !told && (told = true); }
    int waits = 0;
    bool told = false;

   private:
    Pipe& pipe_;
  };
  Pipe pipe;
  NoticeScreen screen(pipe);
  TerminalKeys keys(pipe.readEnd(), &screen);
  pipe.type("a\x1b[Bq x\x1bQ");
  EXPECT_EQ(allKeys(keys), (std::vector<int>{0, Console::windowChangedScanCode, 'q', 27}));
}

}  // namespace
}  // namespace pithy
