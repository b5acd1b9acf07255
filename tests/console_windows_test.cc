// SPDX-License-Identifier: MIT
// The Windows console host: key events as PC key bytes, screen cells and the cursor shape as
// console cells and cursor, the presenter drawing into a real console screen buffer (line mode,
// the full screen at the window's top-left, the small-window notice, the way out), and keys
// from a pipe. Built and run on Windows only (under Wine here).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/host/windows/console_cells.h"
#include "common/host/windows/console_presenter.h"
#include "common/host/windows/pipe_keys.h"
#include "common/small_screen_notice.h"
#include "common/test_console.h"

namespace pithy {
namespace {

// ---- key events

struct KeyCase {
  const char* name;
  WORD virtualKey;
  WORD scanCode;
  wchar_t character;
  DWORD controlKeys;
  // Expected bytes in the order a reader gets them, empty when the event types nothing. They are
  // held as int so that a mismatch is reported as numbers rather than as characters.
  std::vector<int> bytes;
  BOOL down = TRUE;
  WORD repeat = 1;
};

// GoogleTest finds this overload by argument type and uses it to describe the parameter. Without
// it a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ConsoleKeyEvent : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeyEvent, GivesThePcKeyBytes) {
  const KeyCase& c = GetParam();
  KEY_EVENT_RECORD event{};
  event.bKeyDown = c.down;
  event.wRepeatCount = c.repeat;
  event.wVirtualKeyCode = c.virtualKey;
  event.wVirtualScanCode = c.scanCode;
  event.uChar.UnicodeChar = c.character;
  event.dwControlKeyState = c.controlKeys;
  const std::vector<std::uint8_t> got = pcKeyBytes(event);
  EXPECT_EQ(std::vector<int>(got.begin(), got.end()), c.bytes);
}

// A key with a character gives that one byte. A key without one gives 0 and then its scan code, so
// Left (scan code 75) is {0, 75}, and a repeat count of 3 gives that pair three times. Alt with X
// gives {0, 45} although the event carries L'x'. AltGr arrives as right Alt plus left Ctrl and
// must still give its character. The accented letter is 0x82 in code page 437, while the euro sign
// has no place there and gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, ConsoleKeyEvent,
    ::testing::Values(
        KeyCase{"Letter", 'A', 30, L'a', 0, {'a'}},
        KeyCase{"ShiftedLetter", 'A', 30, L'A', SHIFT_PRESSED, {'A'}},
        KeyCase{"Enter", VK_RETURN, 28, L'\r', 0, {13}}, KeyCase{"Backspace", VK_BACK, 14, L'\b', 0, {8}},
        KeyCase{"Escape", VK_ESCAPE, 1, 27, 0, {27}},
        KeyCase{"EscapeWithoutCharacterAsWineGivesIt", VK_ESCAPE, 1, 0, 0, {27}},
        KeyCase{"CtrlLetter", 'A', 30, 1, LEFT_CTRL_PRESSED, {1}},
        KeyCase{"Left", VK_LEFT, 75, 0, ENHANCED_KEY, {0, 75}},
        KeyCase{"Right", VK_RIGHT, 77, 0, ENHANCED_KEY, {0, 77}},
        KeyCase{"PageDown", VK_NEXT, 81, 0, ENHANCED_KEY, {0, 81}}, KeyCase{"F1", VK_F1, 59, 0, 0, {0, 59}},
        KeyCase{"AltLetterIsItsScanCode", 'X', 45, L'x', LEFT_ALT_PRESSED, {0, 45}},
        KeyCase{"AltGrTypesItsCharacter", 'Q', 16, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, {'@'}},
        KeyCase{"CharacterInCodePage437", 0, 0, L'\u00e9', 0, {0x82}},
        KeyCase{"CharacterOutsideCodePage437", 0, 0, L'\u20ac', 0, {}},
        KeyCase{"ShiftAlone", VK_SHIFT, 42, 0, SHIFT_PRESSED, {}},
        KeyCase{"CtrlAlone", VK_CONTROL, 29, 0, 0, {}}, KeyCase{"Release", 'A', 30, L'a', 0, {}, FALSE},
        KeyCase{"RepeatedKey", VK_LEFT, 75, 0, 0, {0, 75, 0, 75, 0, 75}, TRUE, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- cells and cursor

struct CellCase {
  const char* name;
  std::uint8_t character;
  std::uint8_t attribute;
  wchar_t glyph;
  WORD attributes;
};

void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class ConsoleCellOf : public ::testing::TestWithParam<CellCase> {};

TEST_P(ConsoleCellOf, IsTheGlyphWithTheAttributeBits) {
  const CellCase& c = GetParam();
  const CHAR_INFO cell = consoleCell(c.character, c.attribute);
  // Both sides are cast to int so that a mismatch shows code points, which stay readable even for
  // glyphs the log cannot print.
  EXPECT_EQ(static_cast<int>(cell.Char.UnicodeChar), static_cast<int>(c.glyph));
  EXPECT_EQ(cell.Attributes, c.attributes);
}

// The console's colour bits sit where the PC attribute byte has them, so the byte carries over
// unchanged. 0x1E is background 1 (blue) with foreground 14, which is red 4 + green 2 + intensity
// 8. In 0x9C the top bit, blink on a PC text screen, comes out as BACKGROUND_INTENSITY: 0x80 +
// 0x10 + 0x04 + 0x08.
INSTANTIATE_TEST_SUITE_P(Cells, ConsoleCellOf,
                         ::testing::Values(CellCase{"Letter", 'A', 0x1E, L'A',
                                                    FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY |
                                                        BACKGROUND_BLUE},
                                           CellCase{"NulIsBlank", 0x00, 0x07, L' ', 0x07},
                                           CellCase{"ControlCodeIsItsGlyph", 0x01, 0x0F, L'\u263a', 0x0F},
                                           CellCase{"EscapeIsItsGlyph", 0x1B, 0x07, L'\u2190', 0x07},
                                           CellCase{"HighByte", 0x82, 0x70, L'\u00e9',
                                                    BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE},
                                           CellCase{"FullBlock", 0xDB, 0x04, L'\u2588', FOREGROUND_RED},
                                           CellCase{"LightShade", 0xB0, 0x07, L'\u2591', 0x07},
                                           CellCase{"BlinkIsABrightBackground", '*', 0x9C, L'*',
                                                    BACKGROUND_INTENSITY | BACKGROUND_BLUE | FOREGROUND_RED |
                                                        FOREGROUND_INTENSITY}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleCellOf, EveryByteHasAGlyphOfItsOwn) {
  std::vector<wchar_t> glyphs;
  // Byte 0 is left out because it is drawn as a blank, like the space. The range does hold both 32
  // and 255, so these two need different code points. The counter is an int because a std::uint8_t
  // would wrap to 0 before it reached 256.
  for (int code = 1; code < 256; ++code) glyphs.push_back(cp437GlyphUtf16(static_cast<std::uint8_t>(code)));
  // adjacent_find compares neighbours only, so equal glyphs have to be brought together first.
  std::sort(glyphs.begin(), glyphs.end());
  EXPECT_EQ(std::adjacent_find(glyphs.begin(), glyphs.end()), glyphs.end());
  EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), L'\0'), 0);
}

struct CursorCase {
  const char* name;
  bool monochrome;
  std::uint8_t start;
  std::uint8_t end;
  // Percentage of the character cell that is filled, as CONSOLE_CURSOR_INFO expects it.
  DWORD size;
  BOOL visible;
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class ConsoleCursorOf : public ::testing::TestWithParam<CursorCase> {};

TEST_P(ConsoleCursorOf, FillsTheScanLinesOfTheShape) {
  const CursorCase& c = GetParam();
  const CONSOLE_CURSOR_INFO cursor = consoleCursor(c.monochrome, c.start, c.end);
  EXPECT_EQ(cursor.dwSize, c.size);
  EXPECT_EQ(cursor.bVisible, c.visible);
}

// The size is the number of lines from start to end, both included, over the cell height, rounded
// down. In colour the cell has 8 lines: 6 to 7 is 2/8 = 25. In monochrome it has 14: 11 to 12 is
// 2/14 = 14. A start after the end fills the cell, and an end of 15 is cut to 7. The hidden shape
// still gets a size, 1/8 = 12, because the console accepts only sizes from 1 to 100.
INSTANTIATE_TEST_SUITE_P(Shapes, ConsoleCursorOf,
                         ::testing::Values(CursorCase{"ColourUnderline", false, 6, 7, 25, TRUE},
                                           CursorCase{"ColourBlock", false, 0, 7, 100, TRUE},
                                           CursorCase{"MonochromeUnderline", true, 11, 12, 14, TRUE},
                                           CursorCase{"SplitIsAFullCell", false, 7, 1, 100, TRUE},
                                           CursorCase{"PastTheCellIsClipped", false, 6, 15, 25, TRUE},
                                           CursorCase{"Hidden", false, 0x20, 0x00, 12, FALSE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineModeText, KeepsTheControlsTheConsoleActsOnAndShowsTheOthersAsGlyphs) {
  // The length is given explicitly and counts the bytes of the literal. Carriage return, line feed
  // and backspace pass through as they are, while 0x01, 0x1B and 0xDB turn into their code page
  // 437 glyphs.
  EXPECT_EQ(lineModeText(std::string_view("a\r\n\b\a\x01\x1b\xdb", 8)),
            std::wstring(L"a\r\n\b\u263a\u2190\u2588"));
}

// ---- the presenter on a console screen buffer of its own

// A screen buffer of the given size with the window over all of it, made on this process's
// console (one is made for it when it has none, as under Wine without a terminal).
class ScreenBuffer {
 public:
  ScreenBuffer() {
    handle_ = make();
    // AllocConsole fails when the process already has a console. In that case the handle stays
    // invalid and valid() reports it, so the fixture can skip instead of failing.
    if (handle_ == INVALID_HANDLE_VALUE && ::AllocConsole()) handle_ = make();
  }
  ~ScreenBuffer() {
    if (valid()) ::CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE handle() const { return handle_; }

  // The buffer `columns` x `rows`, the window its top-left `windowColumns` x `windowRows`.
  bool resize(SHORT columns, SHORT rows, SHORT windowColumns, SHORT windowRows) {
    // A screen buffer cannot be made smaller than its window, nor a window larger than its buffer.
    // Shrinking the window to one cell first lets the buffer take any size, larger or smaller than
    // before, and the window grows afterwards.
    SMALL_RECT tiny{0, 0, 0, 0};
    ::SetConsoleWindowInfo(handle_, TRUE, &tiny);
    if (!::SetConsoleScreenBufferSize(handle_, COORD{columns, rows})) return false;
    // Right and Bottom are inclusive, so a window 90 columns wide ends at column 89.
    SMALL_RECT window{0, 0, static_cast<SHORT>(windowColumns - 1), static_cast<SHORT>(windowRows - 1)};
    // The window is read back as well, so that success means both edges are really where the
    // caller asked for them.
    return ::SetConsoleWindowInfo(handle_, TRUE, &window) && info().srWindow.Right == windowColumns - 1 &&
           info().srWindow.Bottom == windowRows - 1;
  }
  CONSOLE_SCREEN_BUFFER_INFO info() const {
    CONSOLE_SCREEN_BUFFER_INFO i{};
    ::GetConsoleScreenBufferInfo(handle_, &i);
    return i;
  }
  CHAR_INFO cell(SHORT x, SHORT y) const {
    // Starts zeroed, so a failed read gives character 0, which differs from the blank (L' ') that
    // the tests expect in empty cells.
    CHAR_INFO c{};
    SMALL_RECT region{x, y, x, y};
    ::ReadConsoleOutputW(handle_, &c, COORD{1, 1}, COORD{0, 0}, &region);
    return c;
  }
  std::wstring text(SHORT x, SHORT y, SHORT length) const {
    std::wstring s;
    for (SHORT i = 0; i < length; ++i) s.push_back(cell(static_cast<SHORT>(x + i), y).Char.UnicodeChar);
    return s;
  }
  CONSOLE_CURSOR_INFO cursor() const {
    CONSOLE_CURSOR_INFO c{};
    ::GetConsoleCursorInfo(handle_, &c);
    return c;
  }

 private:
  static HANDLE make() {
    // Read access is needed besides write access because the tests read cells, cursor and window
    // back through the same handle.
    return ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  }
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

class ConsolePresenterOnABuffer : public ::testing::Test {
 protected:
  // Differs from every attribute the tests draw with, so a cell or a final state that has it can
  // only have got it from the console's own colours.
  static constexpr WORD ownAttributes = FOREGROUND_GREEN | FOREGROUND_BLUE | BACKGROUND_BLUE;  // 0x13

  void SetUp() override {
    if (!buffer_.valid())
      GTEST_SKIP() << "no console here (Wine gives one to a program started on a terminal; "
                      ".ci/windows_console.sh runs this group so)";
    // The window is larger than the 80x25 screen, which leaves 10 columns and 5 rows beside and
    // below it to check. The 60 rows of the buffer leave room for the old window contents above
    // the screen.
    ASSERT_TRUE(buffer_.resize(100, 60, 90, 30)) << "the console does not take a 100x60 buffer";
    ::SetConsoleTextAttribute(buffer_.handle(), ownAttributes);
    // Half a cell is neither the 25 of an underline nor the 100 of a block, so a restored cursor
    // can be told from one the program set.
    CONSOLE_CURSOR_INFO cursor{50, TRUE};
    ::SetConsoleCursorInfo(buffer_.handle(), &cursor);
    // Seven characters without a line end: the cursor stays at column 7 of row 0, where the
    // program's first text has to continue.
    DWORD written = 0;
    ::WriteConsoleW(buffer_.handle(), L"C:\\BBS>", 7, &written, nullptr);
  }

  // Call this after any resize, so that the presenter is created on the buffer the test is about.
  void start(ScreenNeed needed = wholeScreen) {
    presenter_ = std::make_unique<ConsolePresenter>(buffer_.handle(), nullptr, needed);
    console_ = std::make_unique<Console>(*presenter_, keys_, clock_);
    console_->startUp();
  }

  // The order of the members matters. They are destroyed in reverse, so the console goes before
  // the presenter, keys and clock it was built on, and the presenter goes before the buffer whose
  // handle it was given.
  ScreenBuffer buffer_;
  ScriptedKeys keys_;
  VirtualClock clock_;
  std::unique_ptr<ConsolePresenter> presenter_;
  std::unique_ptr<Console> console_;
};

TEST_F(ConsolePresenterOnABuffer, LineModeWritesAtTheConsolesCursorWithItsOwnColoursForThePlainAttribute) {
  start();
  console_->writeText("PITHY\x01");
  console_->lineEnd();
  console_->textColour(14);
  console_->writeText("Done.");
  console_->lineEnd();
  presenter_->flush();
  // The 7 characters of the prompt, 5 of PITHY and 1 glyph make 13.
  EXPECT_EQ(buffer_.text(0, 0, 13), L"C:\\BBS>PITHY\u263a");
  // No colour had been chosen yet, so the text takes the console's colours. After textColour(14)
  // the attribute is drawn literally, as 0x0E.
  EXPECT_EQ(buffer_.cell(7, 0).Attributes, ownAttributes);
  EXPECT_EQ(buffer_.text(0, 1, 5), L"Done.");
  EXPECT_EQ(buffer_.cell(0, 1).Attributes, 0x0E);
  EXPECT_FALSE(presenter_->fullScreen());
  presenter_->finish();
  const CONSOLE_SCREEN_BUFFER_INFO after = buffer_.info();
  EXPECT_EQ(after.dwCursorPosition.X, 0);
  // Two line ends from row 0 lead to row 2, and finish() adds no further line.
  EXPECT_EQ(after.dwCursorPosition.Y, 2);
  EXPECT_EQ(after.wAttributes, ownAttributes);
}

TEST_F(ConsolePresenterOnABuffer, FullScreenDrawsTheCellsAtTheWindowsTopLeftAndTheCursorFollows) {
  start();
  console_->writeText("Preparing");
  console_->setTextAttribute(0x1E);
  console_->clearWindow();
  // Pairs of character and attribute, as in PC text memory: three cells.
  const std::uint8_t cells[] = {'A', 0x1E, 0xDB, 0x04, 0x01, 0x9C};
  // The offset is in bytes, two to a cell: (4 * 80 + 2) * 2 = 644 is the cell at column 2, row 4,
  // counted from 0.
  console_->writeScreenMemory(Console::colourSegment, (4 * Console::columns + 2) * 2, cells);
  console_->moveCursor(10, 5);
  console_->setCursorShape(0, 7);
  presenter_->flush();
  ASSERT_TRUE(presenter_->fullScreen());

  // What the window showed went up above the screen.
  const CONSOLE_SCREEN_BUFFER_INFO info = buffer_.info();
  const COORD origin = presenter_->origin();
  EXPECT_EQ(origin.X, info.srWindow.Left);
  EXPECT_EQ(origin.Y, info.srWindow.Top);
  // The window showed rows 0 to 29, so the screen starts on row 30 and the prompt remains readable
  // above it.
  EXPECT_EQ(origin.Y, 30);
  EXPECT_EQ(buffer_.text(0, 0, 16), L"C:\\BBS>Preparing");

  // Every cell of the 80x25 screen, blank beside it in the console's own colours.
  for (SHORT row = 0; row < Console::rows; ++row) {
    for (SHORT column = 0; column < Console::columns; ++column) {
      // Console counts columns and rows from 1, the buffer from 0.
      const CHAR_INFO expected = consoleCell(console_->cellCharacter(column + 1, row + 1),
                                             console_->cellAttribute(column + 1, row + 1));
      const CHAR_INFO got =
          buffer_.cell(static_cast<SHORT>(origin.X + column), static_cast<SHORT>(origin.Y + row));
      // ASSERT stops at the first wrong cell, since a shifted screen would otherwise report up to
      // 2000 of them.
      ASSERT_EQ(got.Char.UnicodeChar, expected.Char.UnicodeChar) << column << "," << row;
      ASSERT_EQ(got.Attributes, expected.Attributes) << column << "," << row;
    }
  }
  EXPECT_EQ(buffer_.text(origin.X + 2, origin.Y + 4, 3), L"A\u2588\u263a");
  EXPECT_EQ(buffer_.cell(origin.X + 4, origin.Y + 4).Attributes, 0x9C);
  EXPECT_EQ(buffer_.cell(origin.X, origin.Y).Attributes, 0x1E);
  // Column 85 lies right of the 80 columns and row 27 below the 25 rows, both still inside the
  // 90x30 window.
  EXPECT_EQ(buffer_.cell(origin.X + 85, origin.Y + 3).Attributes, ownAttributes);
  EXPECT_EQ(buffer_.cell(origin.X + 3, origin.Y + 27).Attributes, ownAttributes);

  // moveCursor(10, 5) counts from 1, which makes offsets 9 and 4 here.
  EXPECT_EQ(info.dwCursorPosition.X, origin.X + 9);
  EXPECT_EQ(info.dwCursorPosition.Y, origin.Y + 4);
  EXPECT_EQ(buffer_.cursor().dwSize, 100u);
  EXPECT_TRUE(buffer_.cursor().bVisible);
  console_->setCursorShape(0x20, 0);
  presenter_->flush();
  EXPECT_FALSE(buffer_.cursor().bVisible);

  // A later change is drawn, the rest stays.
  console_->moveCursor(1, 25);
  console_->writeText("Z");
  presenter_->flush();
  EXPECT_EQ(buffer_.cell(origin.X, origin.Y + 24).Char.UnicodeChar, L'Z');
  EXPECT_EQ(buffer_.cell(origin.X + 2, origin.Y + 4).Char.UnicodeChar, L'A');
}

TEST_F(ConsolePresenterOnABuffer, AWindowScrolledBackToTheHistoryLeavesItAsItWas) {
  start();
  console_->writeText("Preparing");
  console_->clearWindow();
  presenter_->flush();
  const COORD origin = presenter_->origin();
  // The rows the window covered before the screen was drawn, as if the user had scrolled back to
  // them.
  SMALL_RECT history{0, 0, 89, 29};
  ASSERT_TRUE(::SetConsoleWindowInfo(buffer_.handle(), TRUE, &history));
  console_->moveCursor(1, 2);
  console_->writeText("Next");
  presenter_->flush();
  EXPECT_EQ(presenter_->origin().Y, origin.Y);
  EXPECT_EQ(buffer_.text(origin.X, static_cast<SHORT>(origin.Y + 1), 4), L"Next");
  EXPECT_EQ(buffer_.text(0, 0, 16), L"C:\\BBS>Preparing");
  // Had the presenter drawn at the window's current top instead of the origin it keeps, "Next"
  // would have landed here, on the second row of the history.
  EXPECT_EQ(buffer_.text(0, 1, 4), L"    ");
}

TEST_F(ConsolePresenterOnABuffer, TheWayOutPutsThePromptBelowTheScreenWithTheConsolesOwnCursorAndColours) {
  start();
  console_->setTextAttribute(0x4F);
  console_->clearWindow();
  console_->setCursorShape(0x20, 0);
  presenter_->flush();
  const COORD origin = presenter_->origin();
  presenter_->finish();
  const CONSOLE_SCREEN_BUFFER_INFO after = buffer_.info();
  EXPECT_EQ(after.dwCursorPosition.X, 0);
  // The screen was cleared to a coloured background, so all 25 rows count and the prompt goes
  // below the last.
  EXPECT_EQ(after.dwCursorPosition.Y, origin.Y + Console::rows);
  EXPECT_EQ(after.wAttributes, ownAttributes);
  // The size set in SetUp, although the program had hidden the cursor.
  EXPECT_EQ(buffer_.cursor().dwSize, 50u);
  EXPECT_TRUE(buffer_.cursor().bVisible);
  // The screen stays for the sysop to read.
  EXPECT_EQ(buffer_.cell(origin.X, origin.Y).Attributes, 0x4F);
}

TEST_F(ConsolePresenterOnABuffer, ASmallWindowShowsTheNoticeWhileAKeyIsWantedUntilItIsLargeEnough) {
  ASSERT_TRUE(buffer_.resize(100, 60, 60, 20));
  start();
  console_->setTextAttribute(0x1E);
  console_->clearWindow();
  console_->writeText("Menu");
  presenter_->flush();
  // A program that wants no key (PITHY) draws what fits.
  EXPECT_FALSE(presenter_->showsNotice());
  const CONSOLE_SCREEN_BUFFER_INFO small = buffer_.info();
  EXPECT_EQ(buffer_.text(small.srWindow.Left, small.srWindow.Top, 4), L"Menu");

  // Asking for keys is what brings the notice up: takesKeys() checks the window and redraws as
  // well as answering. The flush before it had left the menu visible.
  EXPECT_FALSE(presenter_->takesKeys());
  EXPECT_TRUE(presenter_->showsNotice());
  const std::vector<std::string> lines = smallScreenNoticeLines(60, 20);
  ASSERT_EQ(lines.size(), 2u);  // a sentence a line
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(buffer_.text(small.srWindow.Left, static_cast<SHORT>(small.srWindow.Top + i),
                           static_cast<SHORT>(lines[i].size())),
              std::wstring(lines[i].begin(), lines[i].end()));
  }
  EXPECT_EQ(buffer_.cell(small.srWindow.Left, small.srWindow.Top).Attributes, ownAttributes);

  // Keeps the top row and grows to 90x30, enough for the whole screen.
  SMALL_RECT larger{0, small.srWindow.Top, 89, static_cast<SHORT>(small.srWindow.Top + 29)};
  ASSERT_TRUE(::SetConsoleWindowInfo(buffer_.handle(), TRUE, &larger));
  // No flush is needed in between, as this call notices the new size and draws the screen in place
  // of the notice.
  EXPECT_TRUE(presenter_->takesKeys());
  EXPECT_FALSE(presenter_->showsNotice());
  const COORD origin = presenter_->origin();
  EXPECT_EQ(buffer_.text(origin.X, origin.Y, 4), L"Menu");
  EXPECT_EQ(buffer_.cell(origin.X, origin.Y).Attributes, 0x1E);
}

// A program that draws on rows 1 to 24 (PITHYCFG) runs in an 80x24 window: no notice, exactly
// the screen's first 24 rows in the window, nothing written below it (which would make the
// console scroll), and the prompt below the last row in use on the way out.
TEST_F(ConsolePresenterOnABuffer, AWindowOfTheRowsTheProgramDrawsOnShowsExactlyThose) {
  ASSERT_TRUE(buffer_.resize(100, 60, 80, 24));
  // With the default need this window would be one row too low and would get the notice.
  start(ScreenNeed{80, 24});
  console_->setTextAttribute(0x0F);
  console_->clearWindow();
  console_->writeText("Menu");
  console_->moveCursor(2, 23);
  console_->writeText("Are you sure (y/n)? ");
  const std::uint8_t belowTheMenu[] = {'!', 0x4F};
  // Byte offset 24 * 80 * 2 is the first cell of the 25th row, just outside the rows asked for. It
  // must not reach the buffer, where that place is checked to be blank.
  console_->writeScreenMemory(Console::colourSegment, (24 * Console::columns) * 2, belowTheMenu);
  EXPECT_TRUE(presenter_->takesKeys());
  EXPECT_FALSE(presenter_->showsNotice());
  const COORD origin = presenter_->origin();
  const CONSOLE_SCREEN_BUFFER_INFO info = buffer_.info();
  EXPECT_EQ(info.srWindow.Top, origin.Y) << "the window did not scroll";
  EXPECT_EQ(info.srWindow.Bottom, origin.Y + 23);
  for (SHORT row = 0; row < 24; ++row) {
    for (SHORT column = 0; column < Console::columns; ++column) {
      const CHAR_INFO expected = consoleCell(console_->cellCharacter(column + 1, row + 1),
                                             console_->cellAttribute(column + 1, row + 1));
      const CHAR_INFO got =
          buffer_.cell(static_cast<SHORT>(origin.X + column), static_cast<SHORT>(origin.Y + row));
      ASSERT_EQ(got.Char.UnicodeChar, expected.Char.UnicodeChar) << column << "," << row;
      ASSERT_EQ(got.Attributes, expected.Attributes) << column << "," << row;
    }
  }
  EXPECT_EQ(buffer_.cell(origin.X, static_cast<SHORT>(origin.Y + 24)).Char.UnicodeChar, L' ');
  EXPECT_EQ(info.dwCursorPosition.Y, origin.Y + 22);
  // The 20 characters of the question start at offset 1 and leave the cursor at 21.
  EXPECT_EQ(info.dwCursorPosition.X, origin.X + 21);
  presenter_->finish();
  // The question is on row 23, offset 22, so the prompt takes offset 23. The mark on the 25th row
  // does not push it further down.
  EXPECT_EQ(buffer_.info().dwCursorPosition.Y, origin.Y + 23);
  EXPECT_EQ(buffer_.info().dwCursorPosition.X, 0);
}

TEST_F(ConsolePresenterOnABuffer, TheLastScreenReplacesTheNoticeOnTheWayOut) {
  ASSERT_TRUE(buffer_.resize(100, 60, 60, 20));
  start();
  console_->setTextAttribute(0x07);
  console_->clearWindow();
  console_->moveCursor(1, 3);
  console_->writeText("Bye");
  // Puts the notice up, so that finish() has something to replace.
  EXPECT_FALSE(presenter_->takesKeys());
  presenter_->finish();
  const COORD origin = presenter_->origin();
  EXPECT_EQ(buffer_.text(origin.X, static_cast<SHORT>(origin.Y + 2), 3), L"Bye");
  // The notice began on this row, so blanks here show that it was wiped and not just partly
  // overwritten.
  EXPECT_EQ(buffer_.text(origin.X, origin.Y, 4), L"    ");
  // "Bye" is at offset 2, and the prompt follows directly below it. The rows cleared to plain 0x07
  // do not count as in use.
  EXPECT_EQ(buffer_.info().dwCursorPosition.Y, origin.Y + 3);
}

// ---- keys from a pipe

class Pipe {
 public:
  // EXPECT rather than ASSERT, because ASSERT returns from the function, which a constructor does
  // not allow.
  Pipe() { EXPECT_TRUE(::CreatePipe(&read_, &write_, nullptr, 0)); }
  ~Pipe() {
    closeWriteEnd();
    ::CloseHandle(read_);
  }
  HANDLE readEnd() const { return read_; }
  void write(std::string_view bytes) {
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(write_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  }
  void closeWriteEnd() {
    if (write_ != nullptr) ::CloseHandle(write_);
    // Clearing the handle makes a second call harmless, so a test may close this end early and the
    // destructor can still call the same method.
    write_ = nullptr;
  }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

TEST(WindowsPipeKeys, GiveTheBytesAsKeysUntilThePipeEnds) {
  Pipe pipe;
  // Line feed becomes Enter (13). ESC [ C and ESC [ D become the Right and Left pairs 0, 77 and 0,
  // 75. The last escape has nothing after it and stays 27.
  pipe.write("y\n\x1b[C\x1b[D\x08\x1b");
  // The end of the pipe is what ends the loop below. With the write end open, nextKey() would have
  // no end to report.
  pipe.closeWriteEnd();
  PipeKeys keys(pipe.readEnd());
  std::vector<int> got;
  while (const auto key = keys.nextKey()) got.push_back(*key);
  EXPECT_EQ(got, (std::vector<int>{'y', 13, 0, 77, 0, 75, 8, 27}));
  EXPECT_EQ(keys.nextKey(), std::nullopt);
}

// Here the end of the pipe cannot tell that the escape stands alone, only the passing of time can.
// The bound of two seconds is generous, to allow for a slow machine.
TEST(WindowsPipeKeys, LoneEscapeComesAfterAShortWaitWhileThePipeStaysOpen) {
  Pipe pipe;
  pipe.write("\x1b");
  PipeKeys keys(pipe.readEnd());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(keys.nextKey(), std::optional<std::uint8_t>(27));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // A byte that comes after the wait is a key of its own and is not taken as the rest of an escape
  // sequence.
  pipe.write("x");
  EXPECT_EQ(keys.nextKey(), std::optional<std::uint8_t>('x'));
}

}  // namespace
}  // namespace pithy
