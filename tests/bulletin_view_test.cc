// SPDX-License-Identifier: MIT
// The bulletins a run of PITHY writes, as a caller's terminal shows them: on the sample board the
// ANSI and the Avatar bulletin leave the same page cell for cell and the ASCII one the same words;
// and on any board a caller sees the frame, the quote in its colour, the separator and the prompt
// where its placement puts it. Rows and columns of the page count from 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/caller_terminal.h"
#include "generator/generator_run.h"
#include "tests/support/board.h"

namespace pithy {
namespace {

using testing::TempDir;

struct Bulletins {
  RenderedDisplay ansi;
  RenderedDisplay ascii;
  RenderedDisplay avatar;
  std::string asciiBytes;
};

Bulletins runAndRender(const TempDir& dir) {
  TestConsole console;
  EXPECT_EQ(testing::runInBoard(console, dir, "PITHY", [](Console& c) { runPithy(c); }).exitCode, 0);
  constexpr CallerTerminalSetup ansiBbs{CallerTerminalKind::ansiBbs, false};
  return Bulletins{
      renderDisplayFile(dir.read("PITHY.ANS"), ansiBbs), renderDisplayFile(dir.read("PITHY.ASC"), ansiBbs),
      renderDisplayFile(dir.read("PITHY.AVT"), {CallerTerminalKind::avatar, false}), dir.read("PITHY.ASC")};
}

// A row's characters as bytes, trailing blanks trimmed.
std::string rowText(const CallerPage& page, int row) {
  std::string text;
  for (int column = 0; column < CallerPage::columns; ++column)
    text.push_back(static_cast<char>(page.cell(row, column).character));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string withoutLeadingBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The rows of a file that holds no control but CR and LF and no line longer than the screen:
// each LF starts a row, each CR goes back to its start.
std::vector<std::string> plainRows(const std::string& bytes) {
  std::vector<std::string> rows(1);
  for (const char c : bytes) {
    if (c == '\n') rows.emplace_back();
    else if (c != '\r') rows.back().push_back(c);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

TEST(SampleBoardBulletins, AnsiAndAvatarShowTheSamePageAndAsciiTheSameWords) {
  TempDir dir;
  for (const char* name : {"PITHY.CFG", "PITHY.BBS"}) {
    std::filesystem::copy_file(std::filesystem::path(PITHY_EXAMPLES_DIR) / name, dir / name);
  }
  const Bulletins shown = runAndRender(dir);

  const CallerPage& ansi = shown.ansi.page;
  const CallerPage& avatar = shown.avatar.page;
  ASSERT_GT(ansi.rowsInUse(), 8);
  ASSERT_EQ(avatar.rowsInUse(), ansi.rowsInUse());
  int differences = 0;
  for (int row = 0; row < ansi.rowsInUse(); ++row) {
    for (int column = 0; column < CallerPage::columns; ++column) {
      if (!looksTheSame(ansi.cell(row, column), avatar.cell(row, column)) && ++differences <= 5) {
        ADD_FAILURE() << "row " << row << " column " << column << ": ANSI "
                      << int(ansi.cell(row, column).character) << "/" << int(ansi.cell(row, column).attribute)
                      << ", Avatar " << int(avatar.cell(row, column).character) << "/"
                      << int(avatar.cell(row, column).attribute);
      }
    }
  }

  // The ASCII bulletin is plain: each line of the file is a row of the page, byte for byte, in
  // light gray on black.
  const CallerPage& ascii = shown.ascii.page;
  const std::vector<std::string> lines = plainRows(shown.asciiBytes);
  ASSERT_EQ(ascii.rowsInUse(), static_cast<int>(lines.size()));
  for (int row = 0; row < ascii.rowsInUse(); ++row) {
    EXPECT_EQ(rowText(ascii, row), lines[static_cast<std::size_t>(row)].substr(
                                       0, lines[static_cast<std::size_t>(row)].find_last_not_of(' ') + 1))
        << "row " << row;
    for (int column = 0; column < CallerPage::columns; ++column)
      EXPECT_EQ(ascii.cell(row, column).attribute, 0x07);
  }
  // Its words are the ANSI page's: the frame's two lines, and every row below the frame, one row
  // higher (no clear-screen line) and without the blank before each quote line.
  for (const int asciiRow : {1, 2}) {
    const auto inside = [](const std::string& row) {
      const std::size_t open = row.find('\xb3');
      const std::size_t close = row.rfind('\xb3');
      const std::string words = withoutLeadingBlanks(row.substr(open + 1, close - open - 1));
      return words.substr(0, words.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(inside(rowText(ascii, asciiRow)), inside(rowText(ansi, asciiRow + 1)))
        << "frame row " << asciiRow;
  }
  for (int asciiRow = 4; asciiRow < ascii.rowsInUse(); ++asciiRow) {
    EXPECT_EQ(withoutLeadingBlanks(rowText(ascii, asciiRow)),
              withoutLeadingBlanks(rowText(ansi, asciiRow + 1)))
        << "row " << asciiRow;
  }
}

// What a caller sees of a run on a board with these settings.
struct BoardLook {
  const char* name;
  PromptPlacement placement;
  ColourNumber quoteColour;
  ColourNumber separatorColour;
  ColourNumber promptColour;
  bool pausePrompt;
  int promptColumn;  // where the prompt text begins
};

std::ostream& operator<<(std::ostream& out, const BoardLook& look) { return out << look.name; }

class WhatACallerSees : public ::testing::TestWithParam<BoardLook> {};

// `text` at row, column, every cell in `attribute`.
void expectText(const CallerPage& page, int row, int column, std::string_view text, std::uint8_t attribute,
                const char* what) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const PageCell cell = page.cell(row, column + static_cast<int>(i));
    EXPECT_EQ(cell.character, static_cast<std::uint8_t>(text[i])) << what << ", column " << column + i;
    EXPECT_EQ(cell.attribute, attribute) << what << ", column " << column + i;
  }
}

TEST_P(WhatACallerSees, TheFrameTheQuoteInItsColourAndThePromptInItsPlace) {
  const BoardLook& look = GetParam();
  TempDir dir;
  ConfigRecord config = testing::defaultBoardConfig();
  config.promptPlacement = look.placement;
  config.quoteColour = look.quoteColour;
  config.separatorColour = look.separatorColour;
  config.promptColour = look.promptColour;
  config.pausePrompt = look.pausePrompt;
  testing::writeConfig(dir, config);
  dir.write("PITHY.BBS", "*\r\nThe quote's first line,\r\n   and its second.\r\n*\r\n");
  const Bulletins shown = runAndRender(dir);

  constexpr std::uint8_t halfBlocks = 0x01;  // blue on black
  constexpr std::uint8_t frame = 0x13;       // cyan on blue
  constexpr std::uint8_t banner = 0x1F;      // bright white on blue
  const std::string prompt = std::string(config.promptText.view()) + (look.pausePrompt ? "\x01" : " ");
  for (const RenderedDisplay* bulletin : {&shown.ansi, &shown.avatar}) {
    const CallerPage& page = bulletin->page;
    SCOPED_TRACE(bulletin == &shown.ansi ? "ANSI bulletin" : "Avatar bulletin");
    EXPECT_EQ(rowText(page, 0), "") << "the screen is cleared and the box starts on the second row";
    expectText(page, 1, 0, "\xde", halfBlocks, "top row");
    expectText(page, 1, 1, "\xd5" + std::string(75, '\xcd') + "\xb8", frame, "top edge");
    expectText(page, 1, 78, "\xdd", halfBlocks, "top row");
    for (const int row : {2, 3}) {
      expectText(page, row, 1, "\xb3 ", frame, "frame side");
      expectText(page, row, 77, "\xb3", frame, "frame side");
    }
    expectText(page, 2, 3, productTitle, banner, "title");
    expectText(page, 3, 3, creditLine, banner, "credit line");
    expectText(page, 4, 1, "\xd4" + std::string(75, '\xcd') + "\xbe", frame, "bottom edge");
    EXPECT_EQ(rowText(page, 5), "");
    expectText(page, 6, 1, "The quote's first line,", look.quoteColour, "first quote line");
    expectText(page, 7, 1, "   and its second.", look.quoteColour, "second quote line");
    EXPECT_EQ(page.cell(6, 0).character, ' ') << "each quote line starts with a blank";
    expectText(page, 8, 0, std::string(79, '\xc4'), look.separatorColour, "separator");
    expectText(page, 9, look.promptColumn, prompt, look.promptColour, "prompt");
    EXPECT_EQ(rowText(page, 9).size(),
              static_cast<std::size_t>(look.promptColumn) + prompt.size() - (look.pausePrompt ? 0 : 1))
        << "nothing after the prompt";
    EXPECT_EQ(page.rowsInUse(), 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Placements, WhatACallerSees,
                         ::testing::Values(BoardLook{"Left", placeLeft, 10, 12, 13, true, 0},
                                           BoardLook{"Centred", placeCentred, 15, 11, 14, true, 27},
                                           BoardLook{"RightFillsTheRow", placeRight, 3, 8, 9, false, 54}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pithy
