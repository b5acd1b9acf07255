// SPDX-License-Identifier: MIT
// The emulated console: output rules inside the window, scrolling, window and cursor rules,
// colours, keys and the random generator.
#include "common/console.h"

#include <gtest/gtest.h>

#include "common/test_console.h"

namespace pithy {
namespace {

// The start is given relative to the window, but the expected cursor and cells are in screen
// coordinates. In a window starting at column 6, row 8, a start of 4, 1 is screen cell 9, 8.
struct OutputCase {
  const char* name;
  Console::Window window;
  int startColumn, startRow;  // inside the window, from 1
  std::string_view text;
  int endColumn, endRow;                                    // screen column and row of the cursor afterwards
  std::vector<std::pair<std::pair<int, int>, char>> cells;  // screen cells that must hold a char
};

// Without this, googletest would describe a failing case by its raw bytes.
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class ConsoleOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ConsoleOutput, PutsTextAndCursorWhereTheRulesSay) {
  const OutputCase& c = GetParam();
  TestConsole t;
  Console& console = t.console();
  console.setWindow(c.window.left, c.window.top, c.window.right, c.window.bottom);
  // Has to follow setWindow, which moves the cursor to the window's first cell and decides what
  // the coordinates are relative to.
  console.moveCursor(c.startColumn, c.startRow);
  console.writeText(c.text);
  EXPECT_EQ(console.cursorColumn(), c.endColumn);
  EXPECT_EQ(console.cursorRow(), c.endRow);
  for (const auto& [position, ch] : c.cells) {
    EXPECT_EQ(t.character(position.first, position.second), static_cast<std::uint8_t>(ch))
        << "cell " << position.first << "," << position.second;
  }
}

// Two cases traced: wrapAtWindowEdge starts at screen column 9, puts a and b in 9 and 10, the last
// column, and c in column 6 of the next row. In lastCellOfScreenWrapsAndScrolls the Q goes into
// 80, 25; the cursor wraps at once, the screen scrolls, and the Q ends up on row 24. The name of
// each case becomes part of its test name, so names must be unique and contain only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConsoleOutput,
    ::testing::Values(
        OutputCase{"plain", {1, 1, 80, 25}, 1, 1, "Hi", 3, 1, {{{1, 1}, 'H'}, {{2, 1}, 'i'}}},
        OutputCase{"wrapAtWindowEdge",
                   {6, 8, 10, 12},
                   4,
                   1,
                   "abc",
                   7,
                   9,
                   {{{9, 8}, 'a'}, {{10, 8}, 'b'}, {{6, 9}, 'c'}}},
        OutputCase{
            "crGoesToWindowStart", {6, 8, 20, 12}, 5, 2, "ab\rX", 7, 9, {{{6, 9}, 'X'}, {{11, 9}, 'b'}}},
        OutputCase{"lfKeepsColumn", {6, 8, 20, 12}, 3, 1, "ab\nc", 11, 9, {{{10, 9}, 'c'}}},
        OutputCase{"bsStopsAtFirstColumn", {6, 8, 20, 12}, 2, 1, "\b\b\bZ", 7, 8, {{{6, 8}, 'Z'}}},
        OutputCase{"bsDoesNotErase", {1, 1, 80, 25}, 1, 1, "12\b\b", 1, 1, {{{1, 1}, '1'}, {{2, 1}, '2'}}},
        OutputCase{"belMovesNothing", {1, 1, 80, 25}, 1, 1, "a\ab", 3, 1, {{{2, 1}, 'b'}}},
        OutputCase{"lastCellOfScreenWrapsAndScrolls", {1, 1, 80, 25}, 80, 25, "Q", 1, 25, {{{80, 24}, 'Q'}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Console, LineFeedOnLastWindowLineScrollsOnlyTheWindow) {
  TestConsole t;
  Console& console = t.console();
  console.writeText("outside");  // row 1, outside the window below
  console.setWindow(3, 5, 12, 7);
  console.setTextAttribute(0x1F);
  console.writeLine("one");
  console.writeLine("two");
  // The window has three rows, 5 to 7. The line end after "three" is written on row 7 and scrolls
  // "one" out, which leaves row 7 blank for "four".
  console.writeLine("three");
  console.writeText("four");
  EXPECT_EQ(t.text(3, 5, 3), "two");
  EXPECT_EQ(t.text(3, 6, 5), "three");
  EXPECT_EQ(t.text(3, 7, 4), "four");
  EXPECT_EQ(t.row(1), "outside");
  // The new line is blank in the current attribute; cells beside the window are untouched.
  EXPECT_EQ(t.attribute(12, 7), 0x1F);
  EXPECT_EQ(t.attribute(13, 7), Console::startAttribute);
}

TEST(Console, SetWindowIgnoresImpossibleWindows) {
  // In order: right before left, bottom above top, left 0, right 81, top 0 and bottom 26. None has
  // 5 as its left or 20 as its bottom, so the two checks below notice any of them being accepted,
  // even in part.
  const Console::Window bad[] = {{10, 5, 9, 8},  {1, 9, 80, 8},  {0, 1, 80, 25},
                                 {1, 1, 81, 25}, {1, 0, 80, 25}, {1, 1, 80, 26}};
  for (const auto& w : bad) {
    TestConsole t;
    t.console().setWindow(5, 5, 20, 20);
    t.console().setWindow(w.left, w.top, w.right, w.bottom);
    const Console::Window now = t.console().window();
    EXPECT_EQ(now.left, 5);
    EXPECT_EQ(now.bottom, 20);
  }
}

TEST(Console, MoveCursorIsRelativeToTheWindowAndIgnoredOutsideIt) {
  TestConsole t;
  Console& console = t.console();
  // 68 columns by 10 rows. Column 69, row 11 and column 0 below are each just outside, and the
  // cursor stays where the last valid move put it.
  console.setWindow(6, 8, 73, 17);
  EXPECT_EQ(console.cursorColumn(), 6);
  EXPECT_EQ(console.cursorRow(), 8);
  console.moveCursor(2, 3);
  EXPECT_EQ(console.cursorColumn(), 7);
  EXPECT_EQ(console.cursorRow(), 10);
  console.moveCursor(69, 1);
  console.moveCursor(1, 11);
  console.moveCursor(0, 1);
  EXPECT_EQ(console.cursorColumn(), 7);
  EXPECT_EQ(console.cursorRow(), 10);
}

TEST(Console, ClearWindowBlanksInTheCurrentAttribute) {
  TestConsole t;
  Console& console = t.console();
  console.writeText("xxxxxxxxxx");
  console.setWindow(2, 1, 4, 2);
  console.setTextAttribute(0x4F);
  console.clearWindow();
  EXPECT_EQ(t.row(1), "x   xxxxxx");
  // Row 2 was never written, so its attribute shows that clearing fills the whole window and not
  // just cells with text. Column 5 is the first one to the right of the window.
  EXPECT_EQ(t.attribute(2, 2), 0x4F);
  EXPECT_EQ(t.attribute(5, 2), Console::startAttribute);
  EXPECT_EQ(console.cursorColumn(), 2);
  EXPECT_EQ(console.cursorRow(), 1);
}

TEST(Console, TextColourAndBackground) {
  struct Case {
    std::uint8_t before;
    bool foreground;
    unsigned colour;
    std::uint8_t after;
  };
  // Text colour replaces the low four bits and sets blink, 0x80, only for colours above 15: 17 on
  // 0x10 gives 0x91, while 3 on 0x9F clears blink and gives 0x13. Background uses the low three
  // bits of the colour and keeps blink: 9 on 0x8F becomes 1 and gives 0x9F.
  const Case table[] = {
      {0x17, true, 14, 0x1E}, {0x9F, true, 3, 0x13},  {0x10, true, 17, 0x91}, {0x1F, true, 31, 0x9F},
      {0x1F, false, 4, 0x4F}, {0x8F, false, 9, 0x9F}, {0x07, false, 7, 0x77},
  };
  for (const Case& c : table) {
    TestConsole t;
    t.console().setTextAttribute(c.before);
    if (c.foreground) {
      t.console().textColour(c.colour);
    } else {
      t.console().textBackground(c.colour);
    }
    EXPECT_EQ(t.console().textAttribute(), c.after) << int(c.before) << " " << c.colour;
  }
}

TEST(Console, StartUpTakesTheAttributeUnderTheCursorWithoutBlink) {
  TestConsole t;
  Console& console = t.console();
  console.setTextAttribute(0x9E);
  console.writeText("a");
  // Back onto the a, since startUp takes the attribute of the cell under the cursor. 0x9E without
  // the blink bit 0x80 is 0x1E.
  console.moveCursor(1, 1);
  console.setVideoMode(0x13);
  console.startUp();
  EXPECT_EQ(console.textAttribute(), 0x1E);
  EXPECT_EQ(console.videoMode(), Console::colourTextMode);
  // Monochrome is a mode that startUp keeps, whereas 0x13 above was replaced by the colour text
  // mode.
  console.setVideoMode(Console::monochromeMode);
  console.startUp();
  EXPECT_EQ(console.videoMode(), Console::monochromeMode);
}

TEST(Console, OutputGoesToTheBufferTheModeShows) {
  TestConsole t;
  t.console().setVideoMode(Console::monochromeMode);
  t.console().writeText("M");
  // Index 0 is the character of the top left cell. The colour buffer must still hold its blank, so
  // the text went to one buffer only.
  EXPECT_EQ(t.console().screenMemory(Console::monochromeSegment)[0], 'M');
  EXPECT_EQ(t.console().screenMemory(Console::colourSegment)[0], ' ');
}

TEST(Console, KeysAndTheirEnd) {
  TestConsole t;
  t.keys().type("a\r");
  // An extended key takes two reads, first 0 and then its code. Once the typed keys are used up,
  // readKey throws and does not wait, so a test cannot hang on a missing key.
  t.keys().typeExtended(75);
  EXPECT_EQ(t.console().readKey(), 'a');
  EXPECT_EQ(t.console().readKey(), 13);
  EXPECT_EQ(t.console().readKey(), 0);
  EXPECT_EQ(t.console().readKey(), 75);
  EXPECT_THROW(t.console().readKey(), KeyInputEnded);
}

TEST(Console, BellToneAndDelayAreRecordedOnTheVirtualClock) {
  TestConsole t;
  t.console().writeText("\a");
  t.console().toneOn(1000);
  t.console().delay(500);
  t.console().toneOff();
  // The last number is the virtual time at which an event starts. The delay is therefore stamped
  // 0, and only the tone's end falls at 500.
  const std::vector<ConsoleEvent> expected = {{ConsoleEvent::Kind::bell, 0, 0},
                                              {ConsoleEvent::Kind::toneOn, 1000, 0},
                                              {ConsoleEvent::Kind::delay, 500, 0},
                                              {ConsoleEvent::Kind::toneOff, 0, 500}};
  EXPECT_EQ(t.events(), expected);
}

TEST(Console, RandomStaysInRangeAndFollowsItsSeed) {
  TestConsole a, b;
  a.clock().setSeedMaterial({1'700'000'000'123'456'789ull, {7, 9}});
  b.clock().setSeedMaterial({1'700'000'000'123'456'789ull, {7, 9}});
  a.console().seedRandom();
  b.console().seedRandom();
  // Asked of a alone: if a range of 0 drew a number from the generator, a would be one step ahead
  // of b and the comparison in the loop would fail.
  EXPECT_EQ(a.console().random(0), 0u);
  std::vector<int> seen(7, 0);
  for (int i = 0; i < 7000; ++i) {
    const unsigned r = a.console().random(7);
    ASSERT_LT(r, 7u);
    ++seen[r];
    ASSERT_EQ(r, b.console().random(7));
  }
  // 1000 of each number are expected, with a standard deviation of about 29, so 800 is almost
  // seven deviations below.
  for (int count : seen) EXPECT_GT(count, 800);
}

// Pearson's statistic of counts that should be equal.
double chiSquare(const std::vector<int>& counts, double expected) {
  double sum = 0;
  // With 200 expected, a number drawn 220 times adds 400 / 200 = 2.
  for (int count : counts) sum += (count - expected) * (count - expected) / expected;
  return sum;
}

// Each run seeds once and draws once. Over runs that start a hundredth of a second apart (a
// scheduler's nights, the host's random bits all alike), or whose host random bits alone differ,
// every number is drawn equally often. The seeds are fixed, so the statistic is too: the bound,
// about five standard deviations above its mean of 199, is generous, and the test never flakes.
TEST(Console, TheDrawOfEachRunIsUniformOverRuns) {
  constexpr unsigned quotes = 200;
  constexpr int runs = 40000;
  // By clock, the time moves on by 10,000,000 ns a run and the host bits stay zero; otherwise the
  // time stands still and the run number is the first host word. Each source of seed material is
  // thus tested without help from the other.
  const auto seedOfRun = [](int run, bool byClock) -> SeedMaterial {
    const auto r = static_cast<std::uint64_t>(run);
    if (byClock) return {1'717'200'300'000'000'000ull + r * 10'000'000ull, {}};
    return {1'717'200'300'000'000'000ull, {r, 0}};
  };
  for (bool byClock : {true, false}) {
    TestConsole t;
    std::vector<int> counts(quotes, 0);
    for (int run = 0; run < runs; ++run) {
      t.clock().setSeedMaterial(seedOfRun(run, byClock));
      // Seeding anew before every draw makes this a test of the first number after a seed; a long
      // sequence from one seed would say nothing about runs that draw once.
      t.console().seedRandom();
      ++counts[t.console().random(quotes)];
    }
    EXPECT_LT(chiSquare(counts, double{runs} / quotes), 300.0) << (byClock ? "by clock" : "by host bits");
  }
}

TEST(Console, FitsOnCursorLine) {
  TestConsole t;
  t.console().setWindow(1, 1, 10, 5);
  // Columns 6 to 10 are five cells, but a fifth character would fill the last one and wrap the
  // cursor to the next line, so only four fit.
  t.console().moveCursor(6, 1);
  EXPECT_TRUE(t.console().fitsOnCursorLine(4));
  EXPECT_FALSE(t.console().fitsOnCursorLine(5));
}

}  // namespace
}  // namespace pithy
