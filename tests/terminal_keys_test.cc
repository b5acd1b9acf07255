// The terminal keys and the screen they are typed at: the screen hears of every key wait before
// it begins, and a key typed while the screen takes none is dropped, not kept for later.
#include "common/host/posix/terminal_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace pithy {
namespace {

// Takes keys only after `refusals` keys were offered to it.
class CountingScreen : public KeyScreen {
 public:
  explicit CountingScreen(int refusals) : refusals_(refusals) {}
  void keyWanted() override { ++waits; }
  bool takesKeys() override { return offered++ >= refusals_; }
  int waits = 0;
  int offered = 0;

 private:
  int refusals_;
};

class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Pipe() {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  void type(std::string_view bytes) { ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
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

TEST(TerminalKeys, DropsTheKeysTheScreenDoesNotTake) {
  Pipe pipe;
  CountingScreen screen(2);
  TerminalKeys keys(pipe.readEnd(), &screen);
  pipe.type("ab\x1b[Cc");  // a, b dropped; Right and c taken
  pipe.hangUp();
  EXPECT_EQ(allKeys(keys), (std::vector<int>{0, 77, 'c'}));
  EXPECT_GE(screen.waits, 1);
}

TEST(TerminalKeys, TellTheScreenBeforeEveryWait) {
  Pipe pipe;
  CountingScreen screen(0);
  TerminalKeys keys(pipe.readEnd(), &screen);
  pipe.type("x");
  EXPECT_EQ(keys.nextKey(), std::optional<std::uint8_t>('x'));
  EXPECT_EQ(screen.waits, 1);
  pipe.type("y");
  EXPECT_EQ(keys.nextKey(), std::optional<std::uint8_t>('y'));
  EXPECT_EQ(screen.waits, 2);
}

}  // namespace
}  // namespace pithy
