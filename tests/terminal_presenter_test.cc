// SPDX-License-Identifier: MIT
// The terminal presenter, read back through a model terminal: glyphs, colours, line mode, the
// last cell, smaller and larger terminals, the cursor, frame pacing, bells and the restore.
#include "common/host/posix/terminal_presenter.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/small_screen_notice.h"
#include "common/test_console.h"
#include "tests/support/terminal_model.h"

namespace pithy {
namespace {

using testing::TerminalModel;

// Two views of the same output: `take` hands out what was written since the last take and empties
// the buffer, while the byte and write counts run on. A test can therefore drain the sink again
// and again and still measure the whole run, and an empty `take` means that nothing was sent since
// the one before.
class CaptureSink : public ByteSink {
 public:
  void write(std::string_view bytes) override {
    pending_ += bytes;
    total_ += bytes.size();
    ++writes_;
  }
  std::string take() { return std::exchange(pending_, {}); }
  std::size_t totalBytes() const { return total_; }
  int writes() const { return writes_; }

 private:
  std::string pending_;
  std::size_t total_ = 0;
  int writes_ = 0;
};

// Time stands still until a test changes `now`, so frame pacing depends on the steps a test makes
// and not on how fast the machine runs it.
class SetClock : public MonotonicClock {
 public:
  std::uint64_t nowMillis() override { return now; }
  std::uint64_t now = 1000;
};

// Changing `current` alone does not announce a new size: the test must also set `resized`. The two
// `take` methods clear their flag as they return it, so one setting is reported once, as one
// signal would be.
class SetWindow : public TerminalWindow {
 public:
  SetWindow(int rows, int columns) : current{rows, columns} {}
  TerminalSize size() override { return current; }
  bool takeResized() override { return std::exchange(resized, false); }
  bool takeHandedBack() override { return std::exchange(handedBack, false); }
  bool inForeground() override { return foreground; }
  TerminalSize current;
  bool resized = false;
  bool handedBack = false;
  bool foreground = true;
};

// A console shown by a terminal presenter on a model terminal of the given size.
struct Rig {
  // The window and the model terminal are built from the same numbers but are not linked
  // afterwards. The window is what the presenter is told, the model is what its bytes act on, so a
  // test that resizes has to change both. Rows come first here, while `ScreenNeed` and
  // `moveCursor` take the column first.
  explicit Rig(int rows = 25, int columns = 80, ScreenNeed needed = wholeScreen)
      : window(rows, columns),
        presenter(sink, clock, window, exitState, {}, needed),
        console(presenter, keys, time),
        terminal(rows, columns) {
    console.startUp();
  }
  // Everything sent so far, read by the model terminal.
  std::string show() {
    // The flush sends what frame pacing still holds back, so the model is up to date whatever the
    // clock says. Tests about what is sent without a flush read the sink themselves instead of
    // calling this.
    presenter.flush();
    std::string bytes = sink.take();
    terminal.feed(bytes);
    return bytes;
  }
  void fillScreen(std::uint8_t character, std::uint8_t attribute) {
    std::vector<std::uint8_t> cells;
    // Screen memory holds two bytes a cell, the character and then its attribute, so half of
    // `screenBytes` is the number of cells. They go out in a single call, as one change of the
    // whole screen.
    for (std::size_t i = 0; i < Console::screenBytes / 2; ++i) {
      cells.push_back(character);
      cells.push_back(attribute);
    }
    console.writeScreenMemory(Console::colourSegment, 0, cells);
  }
  void putCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {  // from 1
    const std::uint8_t cell[2] = {character, attribute};
    // The offset counts cells from 0 at 80 to a row and doubles them for the two bytes. Row 3,
    // column 10 gives (2 * 80 + 9) * 2 = 338, and the last cell, row 25, column 80, gives 3998.
    // The row length stays 80 however wide the terminal is.
    console.writeScreenMemory(Console::colourSegment,
                              static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2, cell);
  }

  // The order of these members matters: they are constructed as declared, whatever the order in
  // the initialiser list. The presenter is given the sink, clock, window and exit state, and the
  // console is given the presenter, keys and time, so those must stand above their users, and are
  // then also destroyed after them.
  CaptureSink sink;
  SetClock clock;
  SetWindow window;
  TerminalExitState exitState;
  TerminalPresenter presenter;
  ScriptedKeys keys;
  VirtualClock time;
  Console console;
  TerminalModel terminal;
};

// The code page 437 glyph of every byte as a Unicode code point (00 and FF are blanks).
constexpr char32_t cp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
    0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193,
    0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026,
    0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033,
    0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040,
    0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D,
    0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A,
    0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC,
    0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4,
    0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF,
    0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C,
    0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584,
    0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398,
    0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7,
    0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

TEST(TerminalPresenter, DrawsEveryByteAsItsGlyphAndNeverSendsOneRaw) {
  Rig rig;
  std::vector<std::uint8_t> cells;
  for (int code = 0; code < 256; ++code) {
    cells.push_back(static_cast<std::uint8_t>(code));
    cells.push_back(0x07);
  }
  rig.console.writeScreenMemory(Console::colourSegment, 0, cells);
  rig.show();
  for (int code = 0; code < 256; ++code) {
    // The codes lie in reading order on rows 1 to 4: code 200 is at row 200 / 80 + 1 = 3, column
    // 200 % 80 + 1 = 41. A raw CR, LF, BS or BEL is known to the model and would not appear in
    // `unknown`, so it is this comparison that catches one, by the missing glyph.
    EXPECT_EQ(rig.terminal.cell(code / 80 + 1, code % 80 + 1).glyph, cp437[code]) << "code " << code;
  }
  EXPECT_EQ(rig.terminal.unknown(), std::vector<std::string>{});
}

TEST(TerminalPresenter, ColoursEveryCellExactlyByItsAttribute) {
  Rig rig;
  std::vector<std::uint8_t> cells;
  for (int attribute = 0; attribute < 256; ++attribute) {
    cells.push_back('A');
    cells.push_back(static_cast<std::uint8_t>(attribute));
  }
  rig.console.writeScreenMemory(Console::colourSegment, 0, cells);
  rig.show();
  for (int attribute = 0; attribute < 256; ++attribute) {
    // Attribute 0x07 has to come back as 7 and not as -1, so on the full screen even light gray on
    // black must be sent as explicit colours and not left to the terminal's own. The values from
    // 128 up bring in the blink bit.
    EXPECT_EQ(rig.terminal.pcAttribute(attribute / 80 + 1, attribute % 80 + 1), attribute);
  }
  EXPECT_EQ(rig.terminal.unknown(), std::vector<std::string>{});
}

struct SgrCase {
  std::uint8_t attribute;
  std::string_view sgr;
};

TEST(TerminalPresenter, SendsSixteenColourSgrForSampleCells) {
  // The low four bits are the foreground, the next three the background and the top bit blink. PC
  // colour numbers have red and blue the other way round from SGR: in 0x4E, background 4 is red,
  // SGR 41, and foreground 14 is yellow, SGR 93. Each sequence starts with 0, so it does not
  // depend on the colours set before it.
  const SgrCase cases[] = {
      {0x07, "\x1b[0;37;40m"},    // light gray on black
      {0x1F, "\x1b[0;97;44m"},    // white on blue, the generator's screen
      {0x4E, "\x1b[0;93;41m"},    // yellow on red
      {0x8A, "\x1b[0;92;40;5m"},  // blinking light green on black, the editor's message
      {0x36, "\x1b[0;33;46m"},    // brown on cyan
      {0xF0, "\x1b[0;30;47;5m"},  // blinking black on light gray
  };
  for (const SgrCase& c : cases) {
    Rig rig;
    // Attribute 0x00 is none of the samples, so the cell put next differs in colour from its
    // surroundings and its SGR has to be sent. Showing the fill first keeps its bytes out of the
    // string that is searched.
    rig.fillScreen(' ', 0x00);
    rig.show();
    rig.putCell(3, 10, 'x', c.attribute);
    const std::string bytes = rig.show();
    // The character is part of the search, so the colours must come directly before it with
    // nothing in between.
    EXPECT_NE(bytes.find(std::string(c.sgr) + "x"), std::string::npos) << "attribute " << int(c.attribute);
  }
}

TEST(TerminalPresenter, LineModeLeavesEarlierTextAloneAndUsesNoSgrInTheStartColours) {
  Rig rig;
  // These bytes go to the model alone, so the presenter knows nothing of them. They leave the
  // cursor at row 3, column 3, and line mode has to carry on from there without placing the cursor
  // itself.
  rig.terminal.feed("$ earlier command\r\nits output\r\n$ ");
  rig.console.writeLine("Converting PITHY.CFG.");
  rig.console.writeText("Done.");
  EXPECT_EQ(rig.show(), "Converting PITHY.CFG.\r\nDone.");
  EXPECT_EQ(rig.terminal.rowText(1).substr(0, 17), "$ earlier command");
  EXPECT_EQ(rig.terminal.rowText(2).substr(0, 10), "its output");
  EXPECT_EQ(rig.terminal.rowText(3).substr(0, 23), "$ Converting PITHY.CFG.");
  EXPECT_EQ(rig.terminal.rowText(4).substr(0, 5), "Done.");
  EXPECT_EQ(rig.terminal.pcAttribute(4, 1), -1);
  EXPECT_FALSE(rig.presenter.fullScreen());
}

TEST(TerminalPresenter, LineModeGivesOtherColoursTheirSgrAndAResetAfter) {
  Rig rig;
  rig.console.textColour(15);
  rig.console.textBackground(1);
  rig.console.writeText("Unable");
  rig.console.textColour(7);
  rig.console.textBackground(0);
  rig.console.writeText(" plain");
  // The return to 7 on 0, the colours the run started with, is sent as a bare reset and not as 37
  // and 40. The text after it is then in the terminal's own colours again.
  EXPECT_EQ(rig.show(), "\x1b[0;97;44mUnable\x1b[0m plain");
  EXPECT_TRUE(rig.terminal.attributesReset());
}

TEST(TerminalPresenter, LineModeShowsControlBytesAsGlyphsButActsOnLineControls) {
  Rig rig;
  rig.console.writeText("a\x1b[2J\tb\r\n");
  // ESC and TAB come out as the glyphs for 1B and 09, U+2190 and U+25CB, so the clear-screen
  // sequence in the text is harmless characters, while CR and LF pass through. The expected
  // literal is split before `b` because a hex escape takes in all hex digits that follow it, and b
  // is one.
  EXPECT_EQ(rig.show(),
            "a\xe2\x86\x90[2J\xe2\x97\x8b"
            "b\r\n");
}

TEST(TerminalPresenter, FullScreenScrollsEarlierTextIntoHistoryAndDrawsAtTopLeft) {
  Rig rig;
  rig.terminal.feed("$ earlier command\r\nits output\r\n$ ");
  rig.console.textBackground(1);
  // Clearing the window is what takes the presenter from line mode to the full screen. The
  // background is set before it so that the cleared cells are 0x17, blue under the default light
  // gray, which the check of column 80 on all rows then finds.
  rig.console.clearWindow();
  rig.console.writeText("Title");
  rig.show();
  EXPECT_TRUE(rig.presenter.fullScreen());
  ASSERT_GE(rig.terminal.history().size(), 2u);
  EXPECT_EQ(rig.terminal.history()[0], "$ earlier command");
  EXPECT_EQ(rig.terminal.history()[1], "its output");
  EXPECT_EQ(rig.terminal.rowText(1).substr(0, 5), "Title");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(rig.terminal.pcAttribute(row, 80), 0x17) << row;
}

TEST(TerminalPresenter, WritesTheLastCellOfAnExactTerminalWithoutScrolling) {
  Rig rig;
  rig.fillScreen('X', 0x1F);
  rig.show();
  // Counted after the first draw, because entering the full screen may itself scroll earlier text
  // away. From here on a scroll could only come from writing the cells.
  const int scrollsBefore = rig.terminal.scrolls();
  // The model wraps at once after the last column while autowrap is on, so a plain write to row
  // 25, column 80 would scroll the screen. The cell at the top left is changed in the same frame
  // to show that the cursor is placed correctly for it, and autowrap must be on again at the end.
  rig.putCell(25, 80, 'Z', 0x4E);
  rig.putCell(1, 1, 'A', 0x1F);
  rig.show();
  EXPECT_EQ(rig.terminal.scrolls(), scrollsBefore);
  EXPECT_EQ(rig.terminal.cell(25, 80).glyph, U'Z');
  EXPECT_EQ(rig.terminal.pcAttribute(25, 80), 0x4E);
  EXPECT_EQ(rig.terminal.cell(1, 1).glyph, U'A');
  EXPECT_EQ(rig.terminal.cell(1, 2).glyph, U'X');
  EXPECT_EQ(rig.terminal.cell(24, 80).glyph, U'X');
  EXPECT_TRUE(rig.terminal.autowrap());
}

struct SizeCase {
  const char* name;
  int rows, columns;
};

// GoogleTest finds this by the type of its argument and uses it to name the case in a failure
// message. Without it the struct would be printed as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class TerminalSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TerminalSizes, ShowsWhatFitsAtTheTopLeftWithoutScrolling) {
  const SizeCase& c = GetParam();
  Rig rig(c.rows, c.columns);
  // Every row starts full of `#`, so whatever the presenter fails to clear shows up. That matters
  // most in the terminals larger than the screen, where the cells beyond row 25 and column 80 must
  // end up blank in the terminal's own colours.
  for (int row = 1; row <= c.rows; ++row)
    rig.terminal.feed(std::string(static_cast<std::size_t>(c.columns), '#'));
  rig.fillScreen('.', 0x1F);
  rig.show();
  const int scrollsAfterEntry = rig.terminal.scrolls();
  rig.console.setWindow(1, 1, 80, 25);
  rig.console.moveCursor(80, 25);
  rig.console.writeText("!");  // the last cell, then the whole window scrolls up
  rig.show();
  EXPECT_EQ(rig.terminal.scrolls(), scrollsAfterEntry);
  for (int row = 1; row <= c.rows; ++row) {
    for (int column = 1; column <= c.columns; ++column) {
      const bool onScreen = row <= 25 && column <= 80;
      // The scroll moves the `!` from row 25 up to row 24 and leaves row 25 blank. A 24x79
      // terminal has neither column 80 nor row 25 and so shows dots alone, while a 50x60 one shows
      // the blank row but not the `!`.
      const char32_t expected = !onScreen ? U' ' : row == 24 && column == 80 ? U'!' : row == 25 ? U' ' : U'.';
      ASSERT_EQ(rig.terminal.cell(row, column).glyph, expected) << "row " << row << " column " << column;
      if (!onScreen) {
        ASSERT_EQ(rig.terminal.pcAttribute(row, column), -1);
      }
    }
  }
  EXPECT_EQ(rig.terminal.unknown(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSizes,
                         ::testing::Values(SizeCase{"Exact", 25, 80}, SizeCase{"OneLess", 24, 79},
                                           SizeCase{"Small", 10, 40}, SizeCase{"Large", 40, 132},
                                           SizeCase{"TallNarrow", 50, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalPresenter, DrawsTheWholeScreenAgainAfterAResize) {
  Rig rig(24, 70);
  rig.fillScreen('o', 0x1F);
  rig.show();
  rig.terminal.resize(30, 100);
  rig.terminal.feed("\x1b[30;100Hjunk");  // what a terminal may show after reflowing
  rig.window.current = {30, 100};
  rig.window.resized = true;
  // The presenter reads the new size when a key is wanted, not at the moment the window changes.
  // The bytes are taken from the sink without a flush, so this call has to send the complete
  // redraw by itself.
  rig.presenter.keyWanted();  // the key wait woken by SIGWINCH
  rig.terminal.feed(rig.sink.take());
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(rig.terminal.cell(row, column).glyph, U'o');
  }
  EXPECT_EQ(rig.terminal.cell(30, 97).glyph, U' ');
}

// The small-window notice of a program that waits for keys: the rows of the model terminal that
// hold text, joined by spaces.
std::string textShown(const TerminalModel& terminal) {
  std::string text;
  for (int row = 1; row <= terminal.rows(); ++row) {
    std::string line = terminal.rowText(row);
    // On a blank row `find_last_not_of` gives `npos`, and adding 1 wraps it to 0, so the whole
    // line is erased and then skipped as empty. On other rows just the trailing blanks go. Joining
    // with one space undoes the notice's cuts at spaces, so the result compares with its running
    // text.
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty()) continue;
    if (!text.empty()) text += ' ';
    text += line;
  }
  return text;
}

// A menu in white on blue with the question on row 23, waiting for a key.
void drawMenuAndWaitForKey(Rig& rig) {
  rig.fillScreen(' ', 0x1F);
  rig.console.moveCursor(2, 1);
  rig.console.setTextAttribute(0x1F);
  rig.console.writeText("Menu");
  rig.console.moveCursor(2, 23);
  rig.console.writeText("Your choice?");
  rig.show();
  rig.presenter.keyWanted();
  rig.terminal.feed(rig.sink.take());
}

// Changes the model, the size the presenter will read and the flag that makes it look. Nothing is
// redrawn until the test calls `keyWanted`.
void resize(Rig& rig, int rows, int columns) {
  rig.terminal.resize(rows, columns);
  rig.window.current = {rows, columns};
  rig.window.resized = true;
}

TEST(SmallWindowNotice, ShowsInsteadOfTheScreenWhileAKeyIsWantedAndTheScreenComesBackWhenLarge) {
  Rig rig(20, 60);
  drawMenuAndWaitForKey(rig);
  EXPECT_TRUE(rig.presenter.noticeShown());
  // The notice takes columns before rows, the reverse of `Rig`, so a 20-row, 60-column terminal is
  // 60, 20 here.
  EXPECT_EQ(textShown(rig.terminal), smallScreenNotice(60, 20));
  // One sentence a line, where it fits.
  EXPECT_TRUE(rig.terminal.rowText(1).starts_with("This window is 60x20;")) << rig.terminal.rowText(1);
  EXPECT_TRUE(rig.terminal.rowText(2).starts_with("Make it larger")) << rig.terminal.rowText(2);
  EXPECT_EQ(rig.terminal.pcAttribute(1, 1), -1);  // in the terminal's own colours
  EXPECT_FALSE(rig.terminal.cursorVisible());
  EXPECT_FALSE(rig.presenter.takesKeys());

  resize(rig, 25, 80);
  EXPECT_FALSE(rig.presenter.takesKeys());  // a key read before the resize is drawn was typed blind
  // The order is what counts: this call draws the screen, and from then on keys are taken. Between
  // the resize and this call `takesKeys` must stay false although the window is already large
  // enough.
  rig.presenter.keyWanted();
  EXPECT_TRUE(rig.presenter.takesKeys());
  const std::string redraw = rig.sink.take();
  rig.terminal.feed(redraw);
  std::printf("redraw after the notice: %zu bytes\n", redraw.size());
  EXPECT_EQ(rig.terminal.rowText(1).substr(0, 6), " Menu ");
  EXPECT_EQ(rig.terminal.rowText(23).substr(0, 14), " Your choice? ");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(rig.terminal.pcAttribute(row, 80), 0x1F) << row;
  EXPECT_TRUE(rig.terminal.cursorVisible());
  EXPECT_EQ(rig.terminal.cursorRow(), 23);
  EXPECT_EQ(rig.terminal.cursorColumn(), 14);
  EXPECT_EQ(rig.terminal.unknown(), std::vector<std::string>{});
}

TEST(SmallWindowNotice, ShowsWhileTheTerminalIsLessThanEightyByTwentyFiveEitherWay) {
  const SizeCase cases[] = {{"Exact", 25, 80},          {"Larger", 30, 100}, {"OneRowShort", 24, 80},
                            {"OneColumnShort", 25, 79}, {"Small", 20, 60},   {"Narrow", 25, 12},
                            {"OneRow", 1, 80}};
  for (const SizeCase& c : cases) {
    Rig rig(c.rows, c.columns);
    drawMenuAndWaitForKey(rig);
    // Either dimension below its limit is enough, and exactly 25 by 80 is still large enough. The
    // cases lie on both sides of each limit, with a very narrow and a one-row window as extremes.
    const bool small = c.rows < 25 || c.columns < 80;
    EXPECT_EQ(rig.presenter.noticeShown(), small) << c.name;
    EXPECT_EQ(rig.presenter.takesKeys(), !small) << c.name;
    if (!small) continue;
    // Cut at spaces into lines that stay off the last column; the first lines when it is short.
    for (int row = 1; row <= c.rows; ++row)
      EXPECT_EQ(rig.terminal.cell(row, c.columns).glyph, U' ') << c.name;
    const std::string notice = smallScreenNotice(c.columns, c.rows);
    // A window with few rows holds only the start of the notice, so the shown text is compared
    // with as much of the notice as it covers. With more than three rows the whole text has to be
    // there, even at 12 columns, where 25 rows leave room for the cuts.
    EXPECT_EQ(notice.substr(0, textShown(rig.terminal).size()), textShown(rig.terminal)) << c.name;
    if (c.rows > 3) {
      EXPECT_EQ(textShown(rig.terminal), notice) << c.name;
    }
    EXPECT_EQ(rig.terminal.unknown(), std::vector<std::string>{}) << c.name;
  }
}

TEST(SmallWindowNotice, IsDrawnAgainForEachNewSizeAndNotAtEachChange) {
  Rig rig(20, 60);
  drawMenuAndWaitForKey(rig);
  // The change goes into the program's screen, which the notice hides. The next key wait at the
  // same size must send nothing, as the notice is already up. At 70 by 22 the window is still too
  // small but the size named in the text has changed, so it is drawn anew.
  rig.console.writeText("x");  // a change while the notice shows sends nothing
  rig.presenter.keyWanted();
  EXPECT_EQ(rig.sink.take(), "");
  resize(rig, 22, 70);
  rig.presenter.keyWanted();
  rig.terminal.feed(rig.sink.take());
  EXPECT_EQ(textShown(rig.terminal), smallScreenNotice(70, 22));
}

TEST(SmallWindowNotice, AProgramThatNeverWaitsForAKeyDrawsWhatFits) {
  Rig rig(20, 60);
  rig.fillScreen('.', 0x1F);
  // `show` flushes without a key wait, and it is the key wait that brings up the notice. A program
  // that just prints therefore keeps the part of its screen that fits, down to the terminal's last
  // cell.
  rig.show();
  EXPECT_FALSE(rig.presenter.noticeShown());
  EXPECT_EQ(rig.terminal.cell(20, 60).glyph, U'.');
}

TEST(SmallWindowNotice, AtTheEndTheLastScreenIsDrawnAsFarAsItFits) {
  Rig rig(20, 60);
  drawMenuAndWaitForKey(rig);
  rig.presenter.finish();
  rig.terminal.feed(rig.sink.take());
  EXPECT_EQ(textShown(rig.terminal).find("80x25"), std::string::npos);
  ASSERT_FALSE(rig.terminal.history().empty());
  // All 20 rows that fit are blue and so in use, and the cursor needs a free line below them. The
  // screen moves up by one: its row 1 goes into the history, its row 20 ends on row 19, and the
  // cursor stands on the blank row 20.
  EXPECT_EQ(rig.terminal.history().back().substr(0, 5), " Menu");  // scrolled up one line
  EXPECT_EQ(rig.terminal.pcAttribute(19, 60), 0x1F);
  EXPECT_EQ(rig.terminal.cursorRow(), 20);
  EXPECT_EQ(rig.terminal.cursorColumn(), 1);
  EXPECT_TRUE(rig.terminal.cursorVisible());
}

// A program that draws on fewer rows than the screen has states so, and a window of that size
// is large enough for it: the notice names the size it needs, and a window that holds it shows
// exactly the screen's rows that fit.
struct NeedCase {
  const char* name;
  // The need is given as columns and then rows, `{80, 24}`, while the terminal's size below is
  // rows and then columns.
  ScreenNeed needed;
  int rows, columns;
  bool notice;
};

void PrintTo(const NeedCase& c, std::ostream* os) { *os << c.name; }

class ScreenNeeds : public ::testing::TestWithParam<NeedCase> {};

TEST_P(ScreenNeeds, ShowTheNoticeOnlyBelowTheSizeTheProgramNeeds) {
  const NeedCase& c = GetParam();
  Rig rig(c.rows, c.columns, c.needed);
  drawMenuAndWaitForKey(rig);
  EXPECT_EQ(rig.presenter.noticeShown(), c.notice);
  EXPECT_EQ(rig.presenter.takesKeys(), !c.notice);
  if (c.notice) {
    EXPECT_EQ(textShown(rig.terminal), smallScreenNotice(c.columns, c.rows, c.needed));
    return;
  }
  for (int row = 1; row <= c.rows; ++row) {
    for (int column = 1; column <= c.columns; ++column) {
      const bool onScreen = row <= 25 && column <= 80;
      // The screen holds nothing but the two texts, so the expected glyph is picked by position:
      // column 2 is index 0 of either string, and `Your choice?` ends at column 13. Cells beyond
      // row 25 or column 80 must be blank and in the terminal's own colours.
      const char32_t expected = !onScreen                                  ? U' '
                                : row == 1 && column >= 2 && column <= 5   ? U"Menu"[column - 2]
                                : row == 23 && column >= 2 && column <= 13 ? U"Your choice?"[column - 2]
                                                                           : U' ';
      ASSERT_EQ(rig.terminal.cell(row, column).glyph, expected) << "row " << row << " column " << column;
      ASSERT_EQ(rig.terminal.pcAttribute(row, column), onScreen ? 0x1F : -1)
          << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(rig.terminal.cursorRow(), 23);
  EXPECT_EQ(rig.terminal.cursorColumn(), 14);
  EXPECT_EQ(rig.terminal.unknown(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Needs, ScreenNeeds,
    ::testing::Values(NeedCase{"WholeScreenInEightyByTwentyFour", wholeScreen, 24, 80, true},
                      NeedCase{"TwentyFourRowsInEightyByTwentyFour", {80, 24}, 24, 80, false},
                      NeedCase{"TwentyFourRowsInEightyByTwentyFive", {80, 24}, 25, 80, false},
                      NeedCase{"TwentyFourRowsInALargerTerminal", {80, 24}, 30, 100, false},
                      NeedCase{"TwentyFourRowsInEightyByTwentyThree", {80, 24}, 23, 80, true},
                      NeedCase{"TwentyFourRowsInSeventyNineColumns", {80, 24}, 24, 79, true}),
    [](const auto& info) { return std::string(info.param.name); });

// In a window of exactly the rows a program draws on, the way out puts the cursor below the last
// row in use as in any other: the prompt comes back below the screen, never over its last row.
TEST(ScreenNeeds, TheWayOutLeavesThePromptBelowTheRowsShown) {
  Rig rig(24, 80, ScreenNeed{80, 24});
  rig.console.clearWindow();
  rig.console.moveCursor(2, 23);
  rig.console.writeText("Configuration file saved...");
  rig.console.moveCursor(2, 24);
  rig.console.writeText("Second line");
  rig.presenter.keyWanted();
  // Row 24 is in use and is also the terminal's last row, so the way out scrolls one line. The
  // text of row 23 is then on row 22, that of row 24 on row 23, and row 24 is free for the prompt.
  rig.presenter.finish();
  rig.terminal.feed(rig.sink.take());
  EXPECT_EQ(rig.terminal.rowText(22).substr(0, 28), " Configuration file saved...");
  EXPECT_EQ(rig.terminal.rowText(23).substr(0, 12), " Second line");
  EXPECT_EQ(rig.terminal.rowText(24), std::string(80, ' '));
  EXPECT_EQ(rig.terminal.cursorRow(), 24);
  EXPECT_EQ(rig.terminal.cursorColumn(), 1);
}

// After a stop, the terminal was the shell's: the session's restoring bytes, the shell's lines,
// whatever else ran meanwhile. Handed back, the presenter draws every cell again in its colours,
// hides the cursor again and puts it where the program has it, as if on a fresh terminal.
TEST(TerminalPresenter, DrawsTheWholeScreenAgainWhenTheTerminalIsHandedBack) {
  Rig rig;
  rig.fillScreen('o', 0x1F);
  rig.console.setCursorShape(0x20, 0x00);
  rig.console.moveCursor(30, 12);
  rig.show();
  char restore[terminalRestoreMaxBytes];
  // The formatter returns the number of bytes it wrote into the buffer, and that is the length of
  // the view: the buffer is not read as a terminated string.
  rig.terminal.feed(
      std::string_view(restore, formatTerminalRestore(rig.exitState, true, restore, sizeof restore)));
  rig.terminal.feed("\r\n[1]+  Stopped                 PITHYCFG\r\n$ fg\r\nPITHYCFG\r\n");
  // This is the starting point for the check that the cursor is hidden at the end. The presenter
  // had already hidden it before the stop, so if it relied on what it sent earlier, it would not
  // hide it again.
  ASSERT_TRUE(rig.terminal.cursorVisible());
  // No cell has changed since the last frame, so a comparison with what was sent before would find
  // nothing to draw. The flag has to make the presenter forget what it believes is on the
  // terminal.
  rig.window.handedBack = true;
  rig.presenter.keyWanted();  // the key wait woken by SIGCONT
  rig.terminal.feed(rig.sink.take());
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(rig.terminal.cell(row, column).glyph, U'o') << "row " << row << " column " << column;
      ASSERT_EQ(rig.terminal.pcAttribute(row, column), 0x1F) << "row " << row << " column " << column;
    }
  }
  EXPECT_FALSE(rig.terminal.cursorVisible());
  EXPECT_EQ(rig.terminal.cursorRow(), 12);
  EXPECT_EQ(rig.terminal.cursorColumn(), 30);
  EXPECT_EQ(rig.terminal.unknown(), std::vector<std::string>{});
}

struct CursorCase {
  const char* name;
  std::uint8_t start, end;
  bool visible;
  int shape;  // DECSCUSR sent: 3 blinking underline, 1 blinking block
};

TEST(TerminalPresenter, TerminalCursorMirrorsTheProgramsCursor) {
  // The shape follows from the first and last scan line: 06 to 07 is an underline, 00 to 07 a full
  // block. A start of 20 hex hides the cursor, and then the terminal's shape is expected to stay
  // at its default, 0.
  const CursorCase cases[] = {
      {"colour underline", 0x06, 0x07, true, 3},
      {"block", 0x00, 0x07, true, 1},
      {"hidden", 0x20, 0x00, false, 0},
  };
  for (const CursorCase& c : cases) {
    Rig rig;
    rig.console.setCursorShape(c.start, c.end);
    rig.console.clearWindow();
    rig.console.moveCursor(12, 7);
    rig.show();
    EXPECT_EQ(rig.terminal.cursorVisible(), c.visible) << c.name;
    if (c.visible) {
      EXPECT_EQ(rig.terminal.cursorRow(), 7) << c.name;
      EXPECT_EQ(rig.terminal.cursorColumn(), 12) << c.name;
    }
    EXPECT_EQ(rig.terminal.cursorShape(), c.shape) << c.name;
  }
}

TEST(TerminalPresenter, CursorIsHiddenWhileDrawingAndShownAfterwards) {
  Rig rig;
  rig.console.clearWindow();
  // Shows the empty screen first, so that the bytes searched below belong to the one frame that
  // draws the text. The first hide and the last show are looked for, which must lie on either side
  // of it.
  rig.show();
  rig.console.writeText("typed");
  const std::string bytes = rig.show();
  const std::size_t hide = bytes.find("\x1b[?25l");
  const std::size_t text = bytes.find("typed");
  const std::size_t show = bytes.rfind("\x1b[?25h");
  ASSERT_NE(hide, std::string::npos);
  EXPECT_LT(hide, text);
  EXPECT_GT(show, text);
  EXPECT_EQ(rig.terminal.cursorColumn(), 6);
}

TEST(TerminalPresenter, SendsOnlyTheChangedCells) {
  Rig rig;
  rig.fillScreen(' ', 0x1F);
  rig.show();
  rig.putCell(10, 40, '7', 0x1F);
  const std::string bytes = rig.show();
  EXPECT_LT(bytes.size(), 50u) << bytes;
  EXPECT_EQ(rig.terminal.cell(10, 40).glyph, U'7');
  // The same cell is written again with the same contents. The presenter compares with what the
  // terminal already shows, so not even a cursor movement may go out.
  rig.putCell(10, 40, '7', 0x1F);
  EXPECT_EQ(rig.show(), "");
}

TEST(TerminalPresenter, SendsAtMostOneFrameEveryTwentyMillisecondsAndAllOnFlush) {
  Rig rig;
  rig.console.clearWindow();  // the first frame goes out at once
  const int writesAfterFirst = rig.sink.writes();
  // The clock has not moved since the first frame, so all of these changes are held back, however
  // many there are. They are not lost: they go out with the next frame, or at the delay below,
  // which sends everything without waiting for the interval.
  for (int i = 0; i < 1000; ++i) rig.console.writeInteger(i);
  EXPECT_EQ(rig.sink.writes(), writesAfterFirst);
  rig.clock.now += TerminalPresenter::frameIntervalMillis;
  for (int i = 0; i < 64; ++i) rig.console.writeText("x");  // the clock is read within 64 changes
  EXPECT_EQ(rig.sink.writes(), writesAfterFirst + 1);
  rig.console.writeText("tail");
  rig.terminal.feed(rig.sink.take());
  rig.console.delay(10);  // a delay shows everything first
  rig.terminal.feed(rig.sink.take());
  EXPECT_EQ(rig.terminal.cursorColumn(), rig.console.cursorColumn());
  // The cursor stands just after the four letters, so they start at its column less 4, and less 1
  // more because the string counts from 0. With the cursor at column 10, `tail` is in columns 6 to
  // 9 and the substring starts at 5.
  EXPECT_EQ(rig.terminal.rowText(rig.console.cursorRow())
                .substr(static_cast<std::size_t>(rig.console.cursorColumn() - 5), 4),
            "tail");
}

TEST(TerminalPresenter, LongCounterRunSendsFewBytes) {
  // Two million counter updates on the framed screen at one update every 10 microseconds.
  Rig rig;
  rig.console.setCursorShape(0x20, 0x00);  // hidden, as the generator has it
  rig.fillScreen(' ', 0x1F);
  rig.console.setWindow(6, 8, 73, 17);
  constexpr long updates = 2'000'000;
  for (long i = 1; i <= updates; ++i) {
    // One millisecond for every 100 updates makes the run last 20,000 ms on the set clock. At one
    // frame in 20 ms that is about 1000 frames, so the limit of 300 KiB below allows some 300
    // bytes a frame.
    if (i % 100 == 0) ++rig.clock.now;
    rig.console.moveCursor(1, 3);
    rig.console.writeText("Searching for quote ");
    rig.console.writeInteger(i);
    // Draining keeps the sink's buffer from growing through the run. The total is counted apart
    // from the buffer, so this does not change the measurement.
    if (i % 4096 == 0) rig.terminal.feed(rig.sink.take());
  }
  rig.show();
  const std::size_t bytes = rig.sink.totalBytes();
  RecordProperty("bytes_sent", static_cast<int>(bytes));
  std::printf("counter run: %ld updates, %zu bytes sent in %d writes\n", updates, bytes, rig.sink.writes());
  EXPECT_LT(bytes, 300u * 1024u);
  // The window starts at column 6, row 8, so its row 3 is screen row 10 and its column 1 is index
  // 5 of the row's text. The label has 20 characters and the last number 7, which makes 27.
  EXPECT_EQ(rig.terminal.rowText(10).substr(5, 27), "Searching for quote 2000000");
}

TEST(TerminalPresenter, ToneAndBellRingTheTerminalBellOncePerTone) {
  Rig rig;
  rig.console.toneOn(1000);
  rig.console.delay(500);
  rig.console.toneOff();
  rig.console.writeText("\a");
  rig.show();
  // The tone rings once for its whole length, however long the delay, and the BEL character in the
  // text rings the second time. Written as text, that byte rings instead of being drawn as its
  // glyph.
  EXPECT_EQ(rig.terminal.bells(), 2);
}

TEST(TerminalPresenter, FinishPutsBackEveryModeAndLeavesTheScreenAsItWas) {
  Rig rig;
  rig.console.setCursorShape(0x20, 0x00);
  rig.fillScreen(' ', 0x1F);
  rig.console.setWindow(1, 1, 80, 25);
  rig.console.moveCursor(1, 25);
  // The cursor is shown once as a block so that the terminal has a shape other than its default,
  // and is then hidden again. Otherwise `finish` would have no shape to put back and the check for
  // 0 would prove nothing.
  rig.console.setCursorShape(0x00, 0x07);
  rig.show();
  rig.console.setCursorShape(0x20, 0x00);
  rig.console.moveCursor(30, 12);
  rig.presenter.finish();
  rig.terminal.feed(rig.sink.take());
  EXPECT_TRUE(rig.terminal.cursorVisible());
  EXPECT_TRUE(rig.terminal.attributesReset());
  EXPECT_TRUE(rig.terminal.autowrap());
  EXPECT_EQ(rig.terminal.cursorShape(), 0);
  EXPECT_EQ(rig.terminal.pcAttribute(1, 1), 0x1F);  // the screen is not cleared
  EXPECT_EQ(rig.console.cursorRow(), 12);           // the program's cursor stays where it was
  EXPECT_EQ(rig.console.cursorColumn(), 30);
  // After `finish` the terminal no longer belongs to the presenter: what the program still writes
  // must not reach it, even with a flush.
  rig.console.writeText("after");
  rig.presenter.flush();
  EXPECT_EQ(rig.sink.take(), "");
}

// Where the terminal's cursor goes at the end of a full screen: column 1 of the line below the
// last row that shows anything, scrolling the screen up one line when that row is the
// terminal's last, and the same after a signal.
struct LeaveCase {
  const char* name;
  int rows, columns;  // the terminal
  int lastRow;        // the screen's last row in use (0: none)
  std::uint8_t fill;  // the attribute of the rows in use
  int cursorRow;      // the terminal's cursor at the end
  int scrolledLines;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeavingTheFullScreen : public ::testing::TestWithParam<LeaveCase> {
 protected:
  // The program's screen: "Row N" on rows 1..lastRow, the rest blank on black; the program's
  // cursor at row 3 column 21, hidden.
  static void paint(Rig& rig, const LeaveCase& c) {
    rig.console.setCursorShape(0x20, 0x00);
    rig.console.clearWindow();
    for (int row = 1; row <= c.lastRow; ++row) {
      rig.console.moveCursor(1, row);
      // The attribute is set after the window was cleared, so the rows below `lastRow` stay blank
      // on black and do not count as in use. With a `lastRow` of 0 the loop does nothing and the
      // screen stays empty.
      rig.console.setTextAttribute(c.fill);
      rig.console.writeText("Row " + std::to_string(row));
    }
    // The program's cursor is left in a place where none of the cases ends, so the final position
    // cannot have come from it.
    rig.console.moveCursor(21, 3);
  }
  static void expectLeftBelow(const TerminalModel& terminal, const LeaveCase& c) {
    EXPECT_EQ(terminal.cursorColumn(), 1);
    EXPECT_EQ(terminal.cursorRow(), c.cursorRow);
    const int shownRows = std::min(c.rows, 25);
    // Rows that scrolled off are skipped, and the others are looked for that many lines higher. In
    // the 20-row terminal, screen rows 2 to 20 are expected on rows 1 to 19, and rows 21 to 23
    // were not shown at all. Padding to eight characters keeps `Row 2` from matching `Row 23`.
    for (int row = 1 + c.scrolledLines; row <= std::min(c.lastRow, shownRows); ++row) {
      EXPECT_EQ(terminal.rowText(row - c.scrolledLines).substr(0, 8),
                ("Row " + std::to_string(row) + "    ").substr(0, 8))
          << "row " << row;
    }
    EXPECT_EQ(terminal.rowText(c.cursorRow), std::string(static_cast<std::size_t>(c.columns), ' '));
  }
};

TEST_P(LeavingTheFullScreen, PutsTheCursorAtColumnOneBelowTheLastRowInUse) {
  const LeaveCase& c = GetParam();
  Rig rig(c.rows, c.columns);
  paint(rig, c);
  rig.show();
  const int scrollsBefore = rig.terminal.scrolls();
  rig.presenter.finish();
  rig.terminal.feed(rig.sink.take());
  EXPECT_EQ(rig.terminal.scrolls() - scrollsBefore, c.scrolledLines);
  expectLeftBelow(rig.terminal, c);
}

TEST_P(LeavingTheFullScreen, ASignalLeavesTheCursorInTheSamePlace) {
  const LeaveCase& c = GetParam();
  Rig rig(c.rows, c.columns);
  paint(rig, c);
  rig.show();
  const int scrollsBefore = rig.terminal.scrolls();
  char restore[terminalRestoreMaxBytes];
  // The restoring bytes are made from the exit state alone, without a call to the presenter, so
  // the state must already describe the screen last shown. That is why `show` comes first, and why
  // both ways out are held to the same cases.
  rig.terminal.feed(
      std::string_view(restore, formatTerminalRestore(rig.exitState, true, restore, sizeof restore)));
  EXPECT_EQ(rig.terminal.scrolls() - scrollsBefore, c.scrolledLines);
  expectLeftBelow(rig.terminal, c);
  EXPECT_TRUE(rig.terminal.cursorVisible());
}

// The cursor goes to row 24 below a last row of 23, and to row 26 below row 25 when the terminal
// has 40 rows. With 25 rows in use on 25, or 23 on a terminal of 20, there is no line below, so
// the screen scrolls by one. A blank screen leaves the cursor on row 1.
INSTANTIATE_TEST_SUITE_P(Screens, LeavingTheFullScreen,
                         ::testing::Values(LeaveCase{"MessageOnRow23", 25, 80, 23, 0x0A, 24, 0},
                                           LeaveCase{"BlueToTheLastRow", 25, 80, 25, 0x1F, 25, 1},
                                           LeaveCase{"TallerTerminal", 40, 100, 25, 0x1F, 26, 0},
                                           LeaveCase{"ShorterTerminal", 20, 80, 23, 0x0A, 20, 1},
                                           LeaveCase{"BlankScreen", 25, 80, 0, 0x07, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalPresenter, ARowOfBlanksOnAColouredBackgroundIsInUse) {
  Rig rig;
  rig.console.clearWindow();
  // The cell has no visible character and stands at the far end of its row, so the search for the
  // last row in use must look at the background as well as the character, and across all 80
  // columns.
  rig.putCell(22, 80, ' ', 0x10);  // a blue blank in the last column
  rig.show();
  rig.presenter.finish();
  rig.terminal.feed(rig.sink.take());
  EXPECT_EQ(rig.terminal.cursorRow(), 23);
  EXPECT_EQ(rig.terminal.cursorColumn(), 1);
}

TEST(TerminalPresenter, LineModeEndsOnAFreshLineWhenTheTextEndedMidLine) {
  Rig rig;
  rig.console.writeLine("Old configuration found.");
  rig.console.writeText("Convert it (Y/N)? ");
  rig.show();
  char restore[terminalRestoreMaxBytes];
  const std::string afterSignal(restore, formatTerminalRestore(rig.exitState, true, restore, sizeof restore));
  EXPECT_NE(afterSignal.find("\r\n"), std::string::npos);
  rig.presenter.finish();
  rig.terminal.feed(rig.sink.take());
  EXPECT_EQ(rig.terminal.cursorRow(), 3);
  EXPECT_EQ(rig.terminal.cursorColumn(), 1);
  EXPECT_EQ(rig.terminal.rowText(2).substr(0, 17), "Convert it (Y/N)?");
}

TEST(TerminalPresenter, LineModeRunThatChangedNothingSendsNoRestoreBytes) {
  Rig rig;
  rig.console.writeLine("Upgrade complete.");
  rig.presenter.finish();
  // The line feed is the one `writeLine` sent. The cursor is already at the start of a line, so
  // neither a second line break nor any mode sequence may follow.
  EXPECT_EQ(rig.sink.take(), "Upgrade complete.\r\n");
}

TEST(TerminalPresenter, LineModeMirrorsAHiddenCursorAndShowsItAgainAtTheEnd) {
  Rig rig;
  rig.console.setCursorShape(0x20, 0x00);
  rig.console.writeLine("Unable to locate PITHY.CFG!");
  rig.show();
  EXPECT_FALSE(rig.terminal.cursorVisible());
  rig.presenter.finish();
  rig.terminal.feed(rig.sink.take());
  EXPECT_TRUE(rig.terminal.cursorVisible());
}

// A view that fits any height (PITHYVIEW's) in windows of several sizes: the screen's rows that
// fit, its status line on row 26 where there is one to spare and nowhere else, and the program
// told when the rows shown change.
struct StatusCase {
  const char* name;
  int rows;
  bool statusShown;
};

std::ostream& operator<<(std::ostream& out, const StatusCase& c) { return out << c.name; }

class StatusLineRows : public ::testing::TestWithParam<StatusCase> {};

// The view needs 80 columns but just 10 rows, so the lowest height tested below is exactly enough.
// The string holds the keys that are taken even at the notice: q, Q and ESC.
constexpr ScreenNeed anyHeight{80, 10, "qQ\x1b", true};

TEST_P(StatusLineRows, ShowsWhereARowIsToSpare) {
  const StatusCase& c = GetParam();
  Rig rig(c.rows, 80, anyHeight);
  rig.fillScreen('x', 0x1E);
  rig.console.setStatusLine(" PITHY.AVT  rows 1-25 of 40", 0x70);
  rig.presenter.keyWanted();
  rig.show();
  // The rows shown stop at the screen's 25 even in a taller terminal; the status line is not
  // counted among them.
  EXPECT_EQ(rig.presenter.rowsShown(), std::min(c.rows, 25));
  EXPECT_EQ(rig.terminal.rowText(std::min(c.rows, 25)), std::string(80, 'x'));
  if (c.statusShown) {
    // The status text has 27 characters, and the 53 blanks fill it up to 80. The attribute check
    // at column 80 shows that its colour runs across the whole row and not just under the text.
    EXPECT_EQ(rig.terminal.rowText(26), " PITHY.AVT  rows 1-25 of 40" + std::string(53, ' '));
    EXPECT_EQ(rig.terminal.pcAttribute(26, 80), 0x70);
  } else {
    EXPECT_NE(rig.terminal.rowText(c.rows).substr(0, 10), " PITHY.AVT");
  }
  EXPECT_FALSE(rig.presenter.takeWindowChange()) << "nothing changed since the start";
  // A height is chosen that differs from the current one and alters the layout. From 25 to 30 rows
  // the screen still shows 25, and what is new is the status line, yet the program has to be told
  // of that change as well.
  rig.window.current.rows = c.rows == 30 ? 24 : 30;
  rig.window.resized = true;
  rig.presenter.keyWanted();
  EXPECT_TRUE(rig.presenter.takeWindowChange());
  EXPECT_FALSE(rig.presenter.takeWindowChange()) << "told once";
}

INSTANTIATE_TEST_SUITE_P(Sizes, StatusLineRows,
                         ::testing::Values(StatusCase{"EightyByTwentyFour", 24, false},
                                           StatusCase{"EightyByTwentyFive", 25, false},
                                           StatusCase{"EightyByThirty", 30, true},
                                           StatusCase{"EightyByTen", 10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window too narrow shows the notice and takes no key but the quit keys.
TEST(ScreenNeeds, TheQuitKeysAreTakenAtTheNotice) {
  // The height of 24 is enough for this view, so it is the 60 columns alone that bring up the
  // notice.
  Rig rig(24, 60, anyHeight);
  rig.fillScreen('x', 0x1E);
  rig.presenter.keyWanted();
  rig.show();
  EXPECT_FALSE(rig.presenter.takesKeys());
  for (const std::uint8_t key : {std::uint8_t{'q'}, std::uint8_t{'Q'}, std::uint8_t{27}})
    EXPECT_TRUE(rig.presenter.takesKeyAnyway(key));
  for (const std::uint8_t key : {std::uint8_t{' '}, std::uint8_t{'\t'}, std::uint8_t{'x'}})
    EXPECT_FALSE(rig.presenter.takesKeyAnyway(key));
  EXPECT_FALSE(rig.presenter.takeWindowChange()) << "the notice is no layout";
}

// A job sent to the background draws nothing on the shell's terminal; back in the foreground it
// draws the whole screen.
TEST(TerminalPresenter, DrawsNothingInTheBackground) {
  Rig rig;
  rig.fillScreen('o', 0x1F);
  rig.show();
  rig.window.foreground = false;
  rig.window.handedBack = true;  // continued by bg
  // The change is made while nothing may be drawn. It has to be kept, as the redraw in the
  // foreground is expected to contain it.
  rig.putCell(3, 3, 'X', 0x4E);
  rig.presenter.keyWanted();
  EXPECT_EQ(rig.sink.take(), "");
  rig.window.foreground = true;
  // The flag is set a second time because reading it clears it. Together with `foreground` it now
  // calls for the whole screen, over the shell's text that the model is given next.
  rig.window.handedBack = true;  // continued by fg
  rig.terminal.feed("\x1b[2J$ bg\r\n");
  rig.presenter.keyWanted();
  rig.terminal.feed(rig.sink.take());
  EXPECT_EQ(rig.terminal.rowText(1), std::string(80, 'o'));
  EXPECT_EQ(rig.terminal.rowText(3).substr(0, 4), "ooXo");
  EXPECT_EQ(rig.terminal.pcAttribute(3, 3), 0x4E);
}

}  // namespace
}  // namespace pithy
