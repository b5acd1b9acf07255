// SPDX-License-Identifier: MIT
// The small-window notice cut into lines for a window narrower than the notice: a sentence a
// line where it fits, each line shorter than the window is wide, cut at spaces, a word longer
// than that cut itself. It names the size that the program needs: the whole 80x25 screen unless
// the program draws on less.
#include "common/small_screen_notice.h"

#include <gtest/gtest.h>

namespace pithy {
namespace {

struct NoticeCase {
  int columns;
  int rows;
  std::vector<std::string> lines;
  ScreenNeed needed = wholeScreen;
};

class SmallScreenNoticeLines : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(SmallScreenNoticeLines, FitInsideTheWindow) {
  const NoticeCase& c = GetParam();
  EXPECT_EQ(smallScreenNoticeLines(c.columns, c.rows, c.needed), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, SmallScreenNoticeLines,
    ::testing::Values(
        NoticeCase{79, 24, {"This window is 79x24; it needs 80x25.", "Make it larger to go on."}},
        NoticeCase{79, 23, {"This window is 79x23; it needs 80x24.", "Make it larger to go on."}, {80, 24}},
        NoticeCase{20, 10, {"This window is", "20x10; it needs", "80x25.", "Make it larger to", "go on."}},
        NoticeCase{6,
                   3,
                   {"This", "windo", "w is", "6x3;", "it", "needs", "80x25", ".", "Make", "it", "large",
                    "r to", "go", "on."}}),
    [](const auto& info) {
      return std::to_string(info.param.columns) + "Columns" + std::to_string(info.param.needed.rows) +
             "RowsNeeded";
    });

}  // namespace
}  // namespace pithy
