// SPDX-License-Identifier: MIT
// Keys from a script or a file, decoded the same on every host: each line end is one Enter,
// whichever a text file has (CR LF from Notepad, LF from a Linux editor or printf, a lone CR),
// also when the input comes in pieces that cut a CR LF in two.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/pipe_keys.h"

namespace pithy {
namespace {

// Gives the input in the pieces a test names, one piece a read, then ends.
class PiecesKeys : public PipeKeyDecoder {
 public:
  explicit PiecesKeys(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}

 private:
  std::optional<std::size_t> readInput(std::span<std::uint8_t> bytes, int) override {
    if (next_ == pieces_.size()) return std::nullopt;
    const std::string& piece = pieces_[next_++];
    const std::size_t count = std::min(piece.size(), bytes.size());
    std::copy_n(piece.begin(), count, bytes.begin());
    return count;
  }
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
};

std::vector<int> keysOf(std::vector<std::string> pieces) {
  PiecesKeys keys(std::move(pieces));
  std::vector<int> got;
  while (const auto key = keys.nextKey()) got.push_back(*key);
  return got;
}

struct LineEndCase {
  const char* name;
  std::vector<std::string> pieces;
  std::vector<int> keys;
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class PipeLineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(PipeLineEnds, AreOneEnterEach) { EXPECT_EQ(keysOf(GetParam().pieces), GetParam().keys); }

INSTANTIATE_TEST_SUITE_P(
    Ends, PipeLineEnds,
    ::testing::Values(LineEndCase{"CarriageReturnLineFeed", {"a\r\nb\r\n"}, {'a', 13, 'b', 13}},
                      LineEndCase{"LineFeed", {"a\nb\n"}, {'a', 13, 'b', 13}},
                      LineEndCase{"CarriageReturn", {"a\rb\r"}, {'a', 13, 'b', 13}},
                      LineEndCase{"CarriageReturnLineFeedCutBetweenReads", {"a\r", "\nb"}, {'a', 13, 'b'}},
                      LineEndCase{"EmptyLinesOfEachKind", {"\r\n\r\n\n\n\r\r"}, {13, 13, 13, 13, 13, 13}},
                      LineEndCase{"LineFeedThenCarriageReturn", {"\n\r"}, {13, 13}},
                      LineEndCase{"CarriageReturnBeforeAnArrow", {"\r\x1b[C\n"}, {13, 0, 77, 13}},
                      LineEndCase{"LineFeedAfterAnArrow", {"\x1b[D\r", "\n"}, {0, 75, 13}}),
    [](const auto& info) { return std::string(info.param.name); });

// The lines A, C:\BBS\TEXT\NEW.ANS and Qy of a file saved in Notepad: the path is typed whole
// into the entry that A opens, and Q y follow, with nothing between them taken as a command.
TEST(PipeKeys, NotepadLinesTypeTheirTextAndOneEnterEach) {
  std::vector<int> expected{'A', 13};
  for (const char c : std::string_view("C:\\BBS\\TEXT\\NEW.ANS")) expected.push_back(c);
  expected.insert(expected.end(), {13, 'Q', 'y', 13});
  EXPECT_EQ(keysOf({"A\r\nC:\\BBS\\TEXT\\NEW.ANS\r\nQy\r\n"}), expected);
}

}  // namespace
}  // namespace pithy
