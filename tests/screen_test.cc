// SPDX-License-Identifier: MIT
// Direct writes into screen memory, the cursor shape and the file probe.
#include "common/screen.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "common/test_console.h"
#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

// Rows count from 1 and columns from 0, so a start cell is (row - 1) * 80 + column: row 23, column
// 1 gives 22 * 80 + 1 = 1761.
struct VideoCase {
  const char* name;
  std::uint8_t row, column, foreground, background;
  std::string text;
  int firstCell;  // cell index from 0 where the text starts
};

void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class WriteVideoText : public ::testing::TestWithParam<VideoCase> {};

TEST_P(WriteVideoText, StoresTextFromItsCellAndNothingElse) {
  const VideoCase& c = GetParam();
  TestConsole t;
  VideoScreen screen{t.console()};
  // This must be a copy taken ahead of the write, since cells outside the text are compared with
  // it afterwards.
  const Console::ScreenBuffer before = t.console().displayedScreen();
  writeVideoText(screen, c.row, c.column, c.foreground, c.background, c.text);
  const Console::ScreenBuffer& after = t.console().displayedScreen();
  // The background goes into the high four bits: 15 on 1 gives 15 + 16 = 0x1F. A foreground of
  // 0x8A brings bit 7 with it, so on background 0 the expected byte is 0x8A itself.
  const std::uint8_t attribute = static_cast<std::uint8_t>(c.foreground + 16 * c.background);
  // 80 columns by 25 rows make 2000 cells of two bytes, the character at the even offset and its
  // attribute right after it.
  for (int cell = 0; cell < 2000; ++cell) {
    // With an empty text this is false for every cell, so the whole screen must stay as it was.
    const bool inText = cell >= c.firstCell && cell < c.firstCell + static_cast<int>(c.text.size());
    const std::uint8_t wantChar =
        inText ? static_cast<std::uint8_t>(c.text[cell - c.firstCell]) : before[cell * 2];
    const std::uint8_t wantAttr = inText ? attribute : before[cell * 2 + 1];
    ASSERT_EQ(after[cell * 2], wantChar) << "cell " << cell;
    ASSERT_EQ(after[cell * 2 + 1], wantAttr) << "cell " << cell;
  }
  // A direct write leaves the cursor at the top left, which the console counts as column 1, row 1.
  EXPECT_EQ(t.console().cursorColumn(), 1);
  EXPECT_EQ(t.console().cursorRow(), 1);
}

// The ten characters from cell 235 fill 235 to 244 and cross into row 4 at cell 240: text runs on
// through memory and is not cut at the right edge.
INSTANTIATE_TEST_SUITE_P(Cases, WriteVideoText,
                         ::testing::Values(VideoCase{"topLeft", 1, 0, 15, 1, "A", 0},
                                           VideoCase{"secondCell", 1, 1, 7, 0, "abcdefghijklmnopqrstuvwxyz",
                                                     1},
                                           VideoCase{"endsIn79th", 1, 74, 14, 0, "12345", 74},
                                           VideoCase{"lastCell", 25, 79, 10, 0, "Z", 1999},
                                           VideoCase{"runsOnToNextRow", 3, 75, 11, 0, "0123456789", 235},
                                           VideoCase{"blinkForeground", 23, 1, 0x8A, 0, "saved", 1761},
                                           VideoCase{"empty", 5, 5, 15, 1, "", 405}),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the attribute against a literal, independently of the formula in the table test. The
// console's accessors count columns from 1, so column 0 of the write is read back at (1, 1).
TEST(WriteVideoText, TopLeftCellGetsAttribute1F) {
  TestConsole t;
  VideoScreen screen{t.console()};
  writeVideoText(screen, 1, 0, 15, 1, "A");
  EXPECT_EQ(t.character(1, 1), 'A');
  EXPECT_EQ(t.attribute(1, 1), 0x1F);
}

TEST(WriteVideoText, WritesIntoTheNamedSegment) {
  TestConsole t;
  VideoScreen screen{t.console(), Console::monochromeSegment};
  writeVideoText(screen, 1, 0, 15, 0, "M");
  EXPECT_EQ(t.console().screenMemory(Console::monochromeSegment)[0], 'M');
  EXPECT_EQ(t.console().screenMemory(Console::colourSegment)[0], ' ');
}

TEST(CursorShape, VisibleShapeFollowsTheModeAndHidingSetsBitFive) {
  struct Case {
    std::uint8_t mode;
    bool visible;
    std::uint8_t start, end;
  };
  // The hidden shape is the same in both modes, while the visible one depends on the mode set
  // before the call.
  const Case table[] = {{Console::colourTextMode, true, 0x06, 0x07},
                        {Console::monochromeMode, true, 0x0C, 0x0D},
                        {Console::colourTextMode, false, 0x20, 0x00},
                        {Console::monochromeMode, false, 0x20, 0x00}};
  for (const Case& c : table) {
    // A new console for each row keeps the mode and cursor shape of one case out of the next.
    TestConsole t;
    t.console().setVideoMode(c.mode);
    setCursorVisible(t.console(), c.visible);
    EXPECT_EQ(t.console().cursorStart(), c.start);
    EXPECT_EQ(t.console().cursorEnd(), c.end);
    EXPECT_EQ(t.console().cursorHidden(), !c.visible);
    EXPECT_EQ(isMonochrome(t.console()), c.mode == Console::monochromeMode);
  }
}

TEST(FileExists, TrueExactlyForAFileThatOpensForReading) {
  testing::TempDir dir;
  // The names passed to fileExists below are relative, so the test has to run inside the temporary
  // folder.
  testing::CurrentDirectory here(dir.path());
  dir.write("PITHY.CFG", "x");
  dir.write("readonly.txt", "x");
  std::filesystem::permissions(dir / "readonly.txt", std::filesystem::perms(0444));
  std::filesystem::create_directory(dir / "SUB");
  EXPECT_TRUE(fileExists("PITHY.CFG"));
  EXPECT_TRUE(fileExists("readonly.txt"));
  EXPECT_FALSE(fileExists("MISSING.CFG"));
  EXPECT_FALSE(fileExists("NODIR\\PITHY.CFG"));
  // A folder must not count as a file, though POSIX lets a directory be opened read-only.
  EXPECT_FALSE(fileExists("SUB"));
  EXPECT_FALSE(fileExists(""));
}

}  // namespace
}  // namespace pithy
