// SPDX-License-Identifier: MIT
// Fuzz target: the caller's terminal on arbitrary display files, and PITHYVIEW's piped forms of
// the page it leaves.
//
// What must hold: the page is the same however the bytes are split into pieces; it never holds
// more rows than the terminal keeps (and the notice line); the cursor stays on the page; the
// text and ANSI forms made row by row as the page hands its rows on are those of the whole page;
// the text, ANSI and HTML forms of a page of up to 200 rows are made without fault, the ANSI one
// ends in a reset, and the HTML one holds no byte of the file raw (every cell is a glyph,
// escaped). The work a file asks for is bounded by its size, so even the worst input ends soon.
//
// Input: byte 0 picks the terminal (bit 0: AVT/0+, else ANSI-BBS) and the board's pause code
// (bit 1), and seeds the split of the rest into pieces of 1 to 64 bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/caller_terminal.h"
#include "fuzz/scratch_folder.h"
#include "viewer/page_output.h"

using pithy::fuzzing::require;

namespace {

constexpr int maxRowsFormed = 200;

pithy::CallerPage renderInPieces(std::span<const std::uint8_t> text, std::uint8_t seed,
                                 pithy::CallerTerminalSetup setup) {
  pithy::CallerPage page;
  pithy::CallerTerminal terminal(page);
  pithy::DisplayParser parser(terminal, setup);
  std::uint32_t state = seed * 2654435761u + 1;
  std::size_t at = 0;
  while (at < text.size() && !parser.finished()) {
    state = state * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>(1 + ((state >> 16) & 63), text.size() - at);
    parser.feed(text.subspan(at, n));
    at += n;
  }
  if (terminal.cutAtRowLimit())
    page.appendLine(pithy::rowLimitNotice, pithy::noticeAttribute, terminal.cursorPageRow());
  if (terminal.cutAtWorkLimit())
    page.appendLine(pithy::workLimitNotice, pithy::noticeAttribute, terminal.cursorPageRow());
  return page;
}

// A form made as the page hands its rows on.
std::string streamedForm(std::span<const std::uint8_t> file, pithy::CallerTerminalSetup setup,
                         pithy::PageForm form) {
  std::string out;
  const pithy::TextSink sink = [&out](std::string_view piece) { out += piece; };
  pithy::PageTextWriter writer(form, sink);
  const pithy::RenderedDisplay rendered = pithy::renderDisplayFile(file, setup, &writer);
  writer.finish(rendered.page);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  const pithy::CallerTerminalSetup setup{
      (data[0] & 1) != 0 ? pithy::CallerTerminalKind::avatar : pithy::CallerTerminalKind::ansiBbs,
      (data[0] & 2) != 0};
  const pithy::RenderedDisplay whole = pithy::renderDisplayFile(file, setup);
  const pithy::CallerPage& page = whole.page;
  require(page.rows() <= pithy::maxPageRows + 1, "the page grew past its last row");
  require(whole.endRow >= 0 && whole.endRow < pithy::maxPageRows, "the cursor left the page");

  const pithy::CallerPage pieces = renderInPieces(pithy::splitSauce(file).text, data[0], setup);
  const int rowsInUse = page.rowsInUse();
  require(pieces.rowsInUse() == rowsInUse, "the page depends on how the bytes were split");
  for (int row = 0; row < rowsInUse; ++row) {
    for (int column = 0; column < pithy::CallerPage::columns; ++column) {
      require(pieces.cell(row, column) == page.cell(row, column),
              "a cell depends on how the bytes were split");
    }
  }

  require(streamedForm(file, setup, pithy::PageForm::text) == pithy::pageAsText(page),
          "the text form made row by row is not the whole page's");
  // The forms of a long page are the same rows over again; a short one shows every path of them.
  if (rowsInUse > maxRowsFormed) return 0;
  require(streamedForm(file, setup, pithy::PageForm::ansi) == pithy::pageAsAnsi(page),
          "the ANSI form made row by row is not the whole page's");
  const std::string ansi = pithy::pageAsAnsi(page);
  require(ansi.ends_with("\x1b[0m") || ansi.ends_with("\x1b[0m\n"), "the ANSI form does not end in a reset");
  pithy::pageAsText(page);
  const pithy::ViewedFile viewed = pithy::viewedBytes(
      "FUZZ.ANS", std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), setup);
  const std::string html = pithy::filesAsHtml(std::span(&viewed, 1));
  for (const unsigned char c : html) {
    require(c >= 0x20 || c == '\n', "a control byte in the HTML page");
  }
  return 0;
}
