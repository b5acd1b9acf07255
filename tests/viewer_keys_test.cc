// SPDX-License-Identifier: MIT
// PITHYVIEW's keys on the test console: which file and which rows of its page the 80x25 screen
// shows after each key sequence, cell for cell, and how the view ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/host_console.h"
#include "common/test_console.h"
#include "viewer/page_view.h"

namespace pithy {
namespace {

// Smaller values are plain characters, so one list of ints can hold both kinds of key.
constexpr int extended = 0x100;  // a key value from here on is an extended key's scan code
constexpr int up = extended + 72, down = extended + 80, pageUp = extended + 73, pageDown = extended + 81;
constexpr int home = extended + 71, end = extended + 79, left = extended + 75;

// Three files: 60 numbered rows in colour, 3 rows, one row.
std::vector<ViewedFile> threeFiles() {
  std::string numbered;
  for (int row = 0; row < 60; ++row) {
    numbered.append("\x1b[").append(std::to_string(31 + row % 7)).append("mrow ");
    numbered.append(std::to_string(row)).append("\r\n");
  }
  std::vector<ViewedFile> files;
  for (const std::string& bytes : {numbered, std::string("one\r\ntwo\r\nthree\r\n"),
                                   std::string("\x16\x01\x1e"
                                               "C")}) {
    std::string name = "F";
    name += std::to_string(files.size() + 1);
    files.push_back(viewedBytes(name, bytes, {CallerTerminalKind::avatar, false}));
  }
  return files;
}

struct KeysCase {
  const char* name;
  std::vector<int> keys;
  std::size_t file;    // the file shown at the end
  int topRow;          // the page row on the screen's first row
  int exitCode;        // 0 after Q or Escape, 1 when the keys ran out first
  int rowsShown = 25;  // the rows the window shows
};

// Lets a failed case be printed by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const KeysCase& c) { return out << c.name; }

class ViewerKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(ViewerKeys, ShowThisFileFromThisRow) {
  const KeysCase& c = GetParam();
  const std::vector<ViewedFile> files = threeFiles();
  TestConsole test;
  test.setRowsShown(c.rowsShown);
  for (const int key : c.keys) {
    if (key >= extended) test.keys().typeExtended(static_cast<std::uint8_t>(key - extended));
    else test.keys().type(std::string(1, static_cast<char>(key)));
  }
  EXPECT_EQ(runGuarded(test.console(), "PITHYVIEW", [&] { viewFiles(test.console(), files); }), c.exitCode);

  const CallerPage& page = files[c.file].display.page;
  for (int row = 1; row <= Console::rows; ++row) {
    for (int column = 1; column <= Console::columns; ++column) {
      const PageCell cell = page.cell(c.topRow + row - 1, column - 1);
      ASSERT_EQ(test.character(column, row), cell.character) << "row " << row << " column " << column;
      ASSERT_EQ(test.attribute(column, row), cell.attribute) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(test.console().cursorHidden(), c.exitCode != 0) << "the cursor is shown again after Q";
}

// With 60 rows and a screen of 25, the last top row is 35. Two page downs would reach 50 and stop
// at 35, and a page up from there gives 10.
INSTANTIATE_TEST_SUITE_P(
    Scrolling, ViewerKeys,
    ::testing::Values(KeysCase{"OpensAtTheFirstRow", {}, 0, 0, 1}, KeysCase{"DownOneRow", {down}, 0, 1, 1},
                      KeysCase{"UpOneRow", {down, down, down, up}, 0, 2, 1},
                      KeysCase{"UpStopsAtTheFirstRow", {up, down, up, up}, 0, 0, 1},
                      KeysCase{"PageDown", {pageDown}, 0, 25, 1},
                      KeysCase{
                          "PageDownStopsWithTheLastRowAtTheBottom", {pageDown, pageDown, pageDown}, 0, 35, 1},
                      KeysCase{"PageUp", {pageDown, pageDown, pageUp}, 0, 10, 1},
                      KeysCase{"SpaceIsPageDown", {' '}, 0, 25, 1}, KeysCase{"End", {end}, 0, 35, 1},
                      KeysCase{"DownStopsAtTheEnd", {end, down}, 0, 35, 1},
                      KeysCase{"Home", {end, home}, 0, 0, 1},
                      KeysCase{"OtherKeysDoNothing", {down, left, 'x', '\r'}, 0, 1, 1}));

// Three tabs go once round the three files. The page down before them is forgotten on the way
// back, so no scroll position is kept per file. The keys 4 and 0 name no file and leave the second
// one shown; its three rows fit the screen, so its only top row is 0.
INSTANTIATE_TEST_SUITE_P(
    Files, ViewerKeys,
    ::testing::Values(KeysCase{"TabShowsTheNextFile", {'\t'}, 1, 0, 1},
                      KeysCase{"TabAfterTheLastShowsTheFirst", {'\t', '\t', '\t'}, 0, 0, 1},
                      KeysCase{"ANewFileOpensAtItsFirstRow", {pageDown, '\t', '\t', '\t'}, 0, 0, 1},
                      KeysCase{"ANumberShowsThatFile", {'3'}, 2, 0, 1},
                      KeysCase{"ANumberWithoutAFileDoesNothing", {'2', '4', '0'}, 1, 0, 1},
                      KeysCase{"APageThatFitsDoesNotScroll", {'2', down, end, pageDown}, 1, 0, 1}));

constexpr int windowChanged = extended + Console::windowChangedScanCode;

// A window of fewer rows shows fewer of the page's, and the same keys scroll them.
INSTANTIATE_TEST_SUITE_P(
    SmallerWindows, ViewerKeys,
    ::testing::Values(KeysCase{"PageDownByTheRowsShown", {pageDown}, 0, 24, 1, 24},
                      KeysCase{"SpaceByTheRowsShown", {' ', ' '}, 0, 20, 1, 10},
                      KeysCase{"EndShowsTheLastRowOnTheLastRowShown", {end}, 0, 36, 1, 24},
                      KeysCase{"EndInTheSmallestWindow", {end, up}, 0, 49, 1, 10},
                      KeysCase{"AShortPageScrollsInASmallWindow", {'2', down, down}, 1, 0, 1, 10},
                      KeysCase{"ThreeRowsFitTen", {'2', end}, 1, 0, 1, 10},
                      KeysCase{"AWindowChangeKeepsTheRow", {down, windowChanged}, 0, 1, 1, 24},
                      KeysCase{"QuitsInAnyWindow", {end, 'q'}, 0, 50, 0, 10}));

// The down after q must not be acted on: the view stays at row 1. Escape is typed as the plain
// character 27, not as an extended key.
INSTANTIATE_TEST_SUITE_P(Quitting, ViewerKeys,
                         ::testing::Values(KeysCase{"QLeavesTheLastView", {down, 'q', down}, 0, 1, 0},
                                           KeysCase{"CapitalQ", {'Q'}, 0, 0, 0},
                                           KeysCase{"Escape", {'\t', 27}, 1, 0, 0}));

// The status line names the file, the rows shown of its page, the terminal and the board's pause.
TEST(ViewerStatusLine, NamesTheFileAndTheRowsShown) {
  std::vector<ViewedFile> files = threeFiles();
  files.push_back(
      viewedBytes("C:\\BBS\\PITHY.ASC", "Press a key \x01\r\n", {CallerTerminalKind::ansiBbs, true}));
  EXPECT_EQ(statusLineText(files, {0, 0}, 25), " F1  rows 1-25 of 60  AVT/0+  file 1 of 4, Tab  Q quits");
  EXPECT_EQ(statusLineText(files, {0, 50}, 10), " F1  rows 51-60 of 60  AVT/0+  file 1 of 4, Tab  Q quits");
  EXPECT_EQ(statusLineText(files, {3, 0}, 25),
            " PITHY.ASC  rows 1-1 of 1  ANSI-BBS  pause at row 1  file 4 of 4, Tab  Q quits");
  TestConsole test;
  test.keys().type("q");
  runGuarded(test.console(), "PITHYVIEW", [&] { viewFiles(test.console(), std::span(files).first(1)); });
  EXPECT_EQ(test.console().statusLine(), " F1  rows 1-25 of 60  AVT/0+  Q quits");
}

}  // namespace
}  // namespace pithy
