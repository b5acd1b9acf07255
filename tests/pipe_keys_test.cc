// SPDX-License-Identifier: MIT
// Keys from a pipe: bytes as keys, line feed as Enter, the two arrows, a lone Escape, and the end
// of input, which ends a program waiting for a key with exit code 1 and no busy waiting.
#include "common/host/posix/pipe_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/host_console.h"
#include "common/test_console.h"

namespace pithy {
namespace {

// Owns both descriptors and only lends the read end out, so a test declares its Pipe before the
// PipeKeys that reads from it.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Pipe() {
    closeWriteEnd();
    ::close(fds_[0]);
  }
  int readEnd() const { return fds_[0]; }
  void write(std::string_view bytes) {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWriteEnd() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    // The -1 marks the end as closed, so a test may close it early and the destructor's second
    // call does nothing.
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

struct PipeCase {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class PipeInput : public ::testing::TestWithParam<PipeCase> {};

TEST_P(PipeInput, GivesEachByteAsAKeyUntilTheEnd) {
  const PipeCase& c = GetParam();
  Pipe pipe;
  pipe.write(c.bytes);
  // Closing before reading lets the loop below finish: with the write end open, nextKey would wait
  // for more after the last byte.
  pipe.closeWriteEnd();
  PipeKeys keys(pipe.readEnd());
  std::vector<int> got;
  while (const auto key = keys.nextKey()) got.push_back(*key);
  EXPECT_EQ(got, c.keys);
  EXPECT_EQ(keys.nextKey(), std::nullopt);  // and stays ended
}

// An arrow gives two keys, 0 and then 77 (ESC [ C) or 75 (ESC [ D). ESC [ A is no such sequence
// and gives its three bytes, as does the cut-off ESC [ at the end its two.
INSTANTIATE_TEST_SUITE_P(
    Keys, PipeInput,
    ::testing::Values(
        PipeCase{"Bytes", "y\r\x7f\x08", {'y', 13, 127, 8}}, PipeCase{"LineFeedIsEnter", "n\n", {'n', 13}},
        PipeCase{"Arrows", "\x1b[C\x1b[D", {0, 77, 0, 75}},
        PipeCase{"ZeroAndScanCodeAsTheyCome", std::string("\0K", 2), {0, 'K'}},
        PipeCase{"EscapeAtTheEnd", "a\x1b", {'a', 27}}, PipeCase{"EscapeBeforeAKey", "\x1bq", {27, 'q'}},
        PipeCase{"OtherSequenceIsItsBytes", "\x1b[A\x1b[", {27, '[', 'A', 27, '['}},
        PipeCase{"EscapeBeforeArrow", "\x1b\x1b[D\n", {27, 0, 75, 13}}, PipeCase{"Nothing", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PipeKeys, LoneEscapeComesAfterAShortWaitWhileThePipeStaysOpen) {
  Pipe pipe;
  pipe.write("\x1b");
  PipeKeys keys(pipe.readEnd());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(keys.nextKey(), std::optional<std::uint8_t>(27));
  // The pipe is still open, so no end of input settles the Escape; only the passing of time can,
  // and the limit bounds it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  pipe.write("x");
  EXPECT_EQ(keys.nextKey(), std::optional<std::uint8_t>('x'));
}

TEST(PipeKeys, WaitsForANonBlockingPipeInsteadOfEndingOrSpinning) {
  Pipe pipe;
  ASSERT_EQ(::fcntl(pipe.readEnd(), F_SETFL, O_NONBLOCK), 0);
  PipeKeys keys(pipe.readEnd());
  pipe.write("k");
  EXPECT_EQ(keys.nextKey(), std::optional<std::uint8_t>('k'));
  // A drained pipe without a writer reads as 0 bytes, not as EAGAIN, so this is the end and not a
  // pause.
  pipe.closeWriteEnd();
  EXPECT_EQ(keys.nextKey(), std::nullopt);
}

TEST(PipeKeys, EndOfInputEndsAProgramWaitingForAKeyWithExitCodeOne) {
  Pipe pipe;
  pipe.write("y");
  pipe.closeWriteEnd();
  PipeKeys keys(pipe.readEnd());
  class Quiet : public Presenter {
  } presenter;
  VirtualClock clock;
  Console console(presenter, keys, clock);
  std::vector<int> got;
  const auto start = std::chrono::steady_clock::now();
  const int code = runGuarded(console, "CFGUPDAT", [&] {
    // The loop has no exit of its own: what readKey does at the end of input leaves it, and
    // runGuarded turns that into the code.
    for (;;) got.push_back(console.readKey());
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(got, std::vector<int>{'y'});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace pithy
