// SPDX-License-Identifier: MIT
// PITHYVIEW's HTML page in a real browser: headless Chromium lays out the page of the sample
// board's ANSI bulletin and a chart of every colour and glyph, and a script run after the layout
// reads back, for every character, where it stands, its glyph, its colours and its blink. Each
// must be the cell the terminal view shows at that row and column. Skipped where Chromium is not
// installed (Debian: apt-get install chromium).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/test_console.h"
#include "generator/generator_run.h"
#include "tests/support/board.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_dir.h"
#include "viewer/page_output.h"

namespace pithy {
namespace {

using testing::commandOutput;
using testing::TempDir;

// Lets the shell look up two command names, the second only when the first is not found. The
// trailing newline is stripped because the path is later pasted between quotes into a command
// line. An empty result means no browser, which the test turns into a skip.
std::string chromium() {
  std::string path = commandOutput("command -v chromium || command -v chromium-browser");
  while (!path.empty() && path.back() == '\n') path.pop_back();
  return path;
}

// Added to the page for the test only: after the layout, one line per character of each page,
// "page row column codepoint colour background animation", into a <pre id="grid">.
constexpr std::string_view layoutScript = R"(<script>
(() => {
  const lines = [];
  document.querySelectorAll('pre.page').forEach((pre, page) => {
    const box = pre.getBoundingClientRect();
    const rowHeight = pre.querySelector('span').getBoundingClientRect().height;
    const cellWidth = box.width / 80;
    const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.parentElement.tagName !== 'SPAN') continue;
      const style = getComputedStyle(node.parentElement);
      let offset = 0;
      for (const ch of node.data) {
        range.setStart(node, offset);
        range.setEnd(node, offset + ch.length);
        const r = range.getBoundingClientRect();
        lines.push([page, (r.top - box.top) / rowHeight, (r.left - box.left) / cellWidth, ch.codePointAt(0),
                    style.color, style.backgroundColor, style.animationName].join(' '));
        offset += ch.length;
      }
    }
  });
  const grid = document.createElement('pre');
  grid.id = 'grid';
  grid.textContent = lines.join('\n');
  document.body.appendChild(grid);
})();
</script>
)";

// One line of the script's grid. Row and column are pixel offsets divided by the height of a row
// and the width of a cell, so they are fractions and are compared with a tolerance, not for
// equality.
struct LaidOutCell {
  int page = 0;
  double row = 0;
  double column = 0;
  char32_t glyph = 0;
  std::string colour;
  std::string background;
  std::string animation;
};

// Cuts the grid out of the dumped page and reads it line by line, keeping the script's order. The
// script's own source is in the dump too, but it does not contain the opening tag searched for.
// Without a grid the result is empty, so the caller's check of the cell count fails and prints the
// browser's log.
std::vector<LaidOutCell> parseGrid(const std::string& dom) {
  const std::string open = "<pre id=\"grid\">";
  const std::size_t start = dom.find(open);
  const std::size_t end = dom.find("</pre>", start);
  std::vector<LaidOutCell> cells;
  if (start == std::string::npos || end == std::string::npos) return cells;
  std::istringstream lines(dom.substr(start + open.size(), end - start - open.size()));
  for (std::string line; std::getline(lines, line);) {
    // The colours are "rgb(r, g, b)": three words each.
    std::istringstream words(line);
    LaidOutCell cell;
    // Read as a number first, since a char stream has no extraction into char32_t.
    unsigned long glyph = 0;
    std::string c[3], b[3];
    words >> cell.page >> cell.row >> cell.column >> glyph >> c[0] >> c[1] >> c[2] >> b[0] >> b[1] >> b[2] >>
        cell.animation;
    cell.glyph = static_cast<char32_t>(glyph);
    // Joined again with single blanks, the words "rgb(170,", "0," and "0)" give "rgb(170, 0, 0)",
    // the exact spelling cssColour makes, so plain string comparison works.
    cell.colour = c[0] + " " + c[1] + " " + c[2];
    cell.background = b[0] + " " + b[1] + " " + b[2];
    cells.push_back(cell);
  }
  return cells;
}

// Turns "#rrggbb" into the form in which the browser reports a computed colour: the pairs of
// digits start at 1, 3 and 5, after the "#". For example "#ffff55" gives "rgb(255, 255, 85)".
std::string cssColour(std::string_view hex) {
  const auto component = [&](std::size_t at) {
    return std::to_string(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16));
  };
  return "rgb(" + component(1) + ", " + component(3) + ", " + component(5) + ")";
}

// Decodes one UTF-8 character of one to three bytes; an empty or longer string must not be passed.
// The bytes E2 96 88, for example, give 0x2000 | 0x580 | 0x08 = 0x2588, the full block.
char32_t codePointOf(std::string_view utf8) {
  // Through unsigned char first, or a byte from 0x80 up could be sign-extended and spoil the bits
  // above it.
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[i])); };
  if (utf8.size() == 1) return byte(0);
  if (utf8.size() == 2) return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
  return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

// Every colour on every background, blink, and every glyph that is no control of the terminal.
std::string colourAndGlyphChart() {
  std::string chart;
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      // The attribute is pushed as a single char because it can be 0 (black on black), which would
      // end a C string. The background takes bits 4 to 6, so the largest value is 0x7F and the
      // blink bit stays clear: background 4 with foreground 14 is 0x4E.
      chart.append("\x16\x01").push_back(static_cast<char>(background << 4 | foreground));
      chart.append("Xy");
    }
    chart.append("\x16\x01\x07\r\n");
  }
  // The literal is split before "blink" because a hex escape takes in as many hex digits as
  // follow, and "b" is one.
  chart.append(
      "\x16\x01\x4e\x16\x02"
      "blink\x16\x01\x07 steady\r\n");
  for (int code = 1; code < 256; ++code) {
    if (code == 0x07 || code == 0x08 || code == 0x09 || code == 0x0A || code == 0x0D) continue;
    // Each code is sent as an Avatar repeat with a count of one, so that codes which are Avatar
    // commands themselves, such as 0x16 and 0x19, are shown as glyphs instead of being obeyed.
    chart.append("\x19").push_back(static_cast<char>(code));
    chart.push_back('\x01');
  }
  return chart;
}

// The same loaded files give both the HTML page and the expected cells. The script walks the text
// in document order, which is by page, row and column, so one running index pairs each laid out
// character with its cell.
TEST(ViewerInChromium, TheHtmlPageLaysOutEveryCellAsTheTerminalViewShowsIt) {
  const std::string browser = chromium();
  if (browser.empty()) GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";

  TempDir dir;
  for (const char* name : {"PITHY.CFG", "PITHY.BBS"}) {
    std::filesystem::copy_file(std::filesystem::path(PITHY_EXAMPLES_DIR) / name, dir / name);
  }
  TestConsole console;
  // Only the configuration and the board file were copied, so the PITHY.ANS loaded below has to
  // come from this run.
  ASSERT_EQ(testing::runInBoard(console, dir, "PITHY", [](Console& c) { runPithy(c); }).exitCode, 0);
  dir.write("CHART.AVT", colourAndGlyphChart());
  std::vector<ViewedFile> files;
  {
    // The files are loaded by bare names, so the temporary directory has to be the current one
    // while they load.
    testing::CurrentDirectory here(dir.path());
    files.push_back(loadViewedFile({"PITHY.ANS", {CallerTerminalKind::ansiBbs, false}}));
    files.push_back(loadViewedFile({"CHART.AVT", {CallerTerminalKind::avatar, false}}));
  }
  std::string page = filesAsHtml(files);
  // Placed before the last closing body tag, the script runs when the pages above it are already
  // parsed; further up it would miss those that follow it.
  page.insert(page.rfind("</body>"), layoutScript);
  dir.write("page.html", page);

  // The timeout ends a browser that hangs. Chromium refuses to run as root with its sandbox on,
  // hence the switch for user 0. The profile lies in the temporary directory, apart from the
  // user's own, and the error output goes to a log so that it does not mix with the dumped page.
  const std::string command = "timeout 60 '" + browser +
                              "' --headless --disable-gpu --no-first-run --disable-background-networking"
                              " --disable-component-update --disable-sync" +
                              (::geteuid() == 0 ? " --no-sandbox" : "") + " --user-data-dir='" +
                              (dir / "profile").string() + "' --dump-dom 'file://" +
                              (dir / "page.html").string() + "' 2>'" + (dir / "chromium.log").string() + "'";
  const std::vector<LaidOutCell> laidOut = parseGrid(commandOutput(command));

  std::size_t expectedCells = 0;
  for (const ViewedFile& file : files)
    expectedCells += static_cast<std::size_t>(file.display.page.rowsInUse()) * 80;
  // Must stop the test: the loop below takes laidOut[next++] for each expected cell without
  // checking the bounds.
  ASSERT_EQ(laidOut.size(), expectedCells) << dir.read("chromium.log");

  int mismatches = 0;
  std::size_t next = 0;
  // Prints the first eight mismatches and counts the rest, since one shifted row could otherwise
  // fill the log with thousands of lines.
  const auto report = [&](const std::string& what) {
    if (++mismatches <= 8) ADD_FAILURE() << what;
  };
  for (std::size_t index = 0; index < files.size(); ++index) {
    const CallerPage& pageCells = files[index].display.page;
    for (int row = 0; row < pageCells.rowsInUse(); ++row) {
      for (int column = 0; column < CallerPage::columns; ++column) {
        const LaidOutCell& shown = laidOut[next++];
        const PageCell cell = pageCells.cell(row, column);
        const std::string where = "page " + std::to_string(index) + " row " + std::to_string(row) +
                                  " column " + std::to_string(column) + ": ";
        if (shown.page != static_cast<int>(index) || std::abs(shown.row - row) > 0.2 ||
            std::abs(shown.column - column) > 0.2) {
          report(where + "laid out at row " + std::to_string(shown.row) + " column " +
                 std::to_string(shown.column));
        }
        if (shown.glyph != codePointOf(cp437Glyph(cell.character))) {
          report(where + "glyph U+" + std::to_string(shown.glyph) + " for byte " +
                 std::to_string(cell.character));
        }
        // Bit 7 of the attribute is the blink, so it is masked off the background: 0xCE is
        // background 4, foreground 14, blinking.
        if (shown.background != cssColour(vgaPalette[(cell.attribute >> 4) & 7])) {
          report(where + "background " + shown.background);
        }
        // A cell that shows nothing but its background may carry another foreground or blink in
        // the HTML, because nobody can see the difference. Its background is still compared above.
        if (!showsOnlyBackground(cell) && shown.colour != cssColour(vgaPalette[cell.attribute & 0x0F])) {
          report(where + "colour " + shown.colour);
        }
        if (!showsOnlyBackground(cell) && (shown.animation == "blink") != ((cell.attribute & 0x80) != 0)) {
          report(where + "animation " + shown.animation);
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace pithy
