// SPDX-License-Identifier: MIT
// The small-window notice cut into lines for a window narrower than the notice: a sentence a
// line where it fits, each line shorter than the window is wide, cut at spaces, a word longer
// than that cut itself.
#include "common/small_screen_notice.h"

#include <gtest/gtest.h>

namespace pithy {
namespace {

struct NoticeCase {
  int columns;
  int rows;
  std::vector<std::string> lines;
};

class SmallScreenNoticeLines : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(SmallScreenNoticeLines, FitInsideTheWindow) {
  const NoticeCase& c = GetParam();
  EXPECT_EQ(smallScreenNoticeLines(c.columns, c.rows), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, SmallScreenNoticeLines,
    ::testing::Values(
        NoticeCase{79, 24, {"This window is 79x24; it needs 80x25.", "Make it larger to go on."}},
        NoticeCase{20, 10, {"This window is", "20x10; it needs", "80x25.", "Make it larger to", "go on."}},
        NoticeCase{6,
                   3,
                   {"This", "windo", "w is", "6x3;", "it", "needs", "80x25", ".", "Make", "it", "large",
                    "r to", "go", "on."}}),
    [](const auto& info) { return std::to_string(info.param.columns) + "Columns"; });

}  // namespace
}  // namespace pithy
