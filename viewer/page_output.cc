// SPDX-License-Identifier: MIT
#include "viewer/page_output.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "common/cp437.h"
#include "common/version.h"

namespace pithy {

const std::array<std::string_view, 16> vgaPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

namespace {

constexpr std::uint8_t backgroundBits = 0x70;
constexpr std::uint8_t blinkBit = 0x80;
constexpr std::string_view sgrReset = "\x1b[0m";
constexpr std::string_view sgrStart = "\x1b[0;";

int foregroundOf(std::uint8_t attribute) { return attribute & 0x0F; }
int backgroundOf(std::uint8_t attribute) { return (attribute & backgroundBits) >> 4; }
bool blinks(std::uint8_t attribute) { return (attribute & blinkBit) != 0; }

// The glyphs of cp437.h for the text loops, four bytes each: the glyph's UTF-8 bytes (at most
// three), and apart, its length. A cell is one four-byte copy and one add: the bytes copied past
// the glyph are overwritten by what comes next.
using Utf8Glyph = std::array<char, 4>;
constexpr std::size_t glyphBytesAtMost = 3;

struct Utf8Glyphs {
  std::array<Utf8Glyph, 256> bytes{};
  std::array<std::uint8_t, 256> lengths{};
};

Utf8Glyphs makeUtf8Glyphs() {
  Utf8Glyphs glyphs;
  for (std::size_t code = 0; code < glyphs.bytes.size(); ++code) {
    const std::string_view glyph = cp437Glyph(static_cast<std::uint8_t>(code));
    std::copy(glyph.begin(), glyph.end(), glyphs.bytes[code].begin());
    glyphs.lengths[code] = static_cast<std::uint8_t>(glyph.size());
  }
  return glyphs;
}

const Utf8Glyphs utf8Glyphs = makeUtf8Glyphs();

// The glyph of a character at `at`; returns the end of it.
char* putGlyph(char* at, std::uint8_t character) {
  std::memcpy(at, utf8Glyphs.bytes[character].data(), sizeof(Utf8Glyph));
  return at + utf8Glyphs.lengths[character];
}

bool showsSomething(PageCell cell) {
  return !showsOnlyBackground(cell) || (cell.attribute & backgroundBits) != 0;
}

// The number of cells of a row up to its last one that `keep` keeps.
template <class Keep>
std::size_t keptLength(std::span<const PageCell> row, Keep keep) {
  std::size_t length = row.size();
  while (length > 0 && !keep(row[length - 1])) --length;
  return length;
}

// A cell that shows only its background can join a run of any foreground on that background.
bool joinsRun(PageCell cell, std::uint8_t runAttribute) {
  return cell.attribute == runAttribute ||
         (showsOnlyBackground(cell) && (cell.attribute & backgroundBits) == (runAttribute & backgroundBits));
}

// A form made row by row into a buffer that goes to the sink whenever it holds a piece's worth,
// so that a long page never stands whole in memory a second time.
class Pieces {
 public:
  static constexpr std::size_t pieceBytes = std::size_t{64} * 1024;
  explicit Pieces(const TextSink& sink) : sink_(sink) { text.reserve(pieceBytes + 4096); }
  void rowDone() {
    if (text.size() >= pieceBytes) flush();
  }
  void flush() {
    if (!text.empty()) sink_(text);
    text.clear();
  }
  std::string text;

 private:
  const TextSink& sink_;
};

// ---- text and ANSI, row by row

// The most bytes a row takes in either form: every cell in an SGR of its own (ESC [ 0 ; 9x ; 4x ;
// 5 m) and a glyph of three bytes, then the reset and the line end.
constexpr std::size_t sgrBytesAtMost = 12;
constexpr std::size_t rowBytesAtMost =
    CallerPage::columns * (sgrBytesAtMost + glyphBytesAtMost) + sgrReset.size() + 1;

// The glyphs of the first `length` cells of a row and its line end, at `at`; returns the end. Four
// cells a step, then the rest one by one: the same glyphs as one loop, with fewer steps of it.
char* putTextRow(char* at, std::span<const PageCell> row, std::size_t length) {
  const PageCell* cell = row.data();
  const PageCell* const end = cell + length;
  for (; end - cell >= 4; cell += 4) {
    at = putGlyph(at, cell[0].character);
    at = putGlyph(at, cell[1].character);
    at = putGlyph(at, cell[2].character);
    at = putGlyph(at, cell[3].character);
  }
  for (; cell < end; ++cell) at = putGlyph(at, cell->character);
  *at++ = '\n';
  return at;
}

// ESC [ 0 ; 30-37 or 90-97 ; 40-47 (; 5) m, at `at`; returns the end.
char* putSgr(char* at, std::uint8_t attribute) {
  const int foreground = foregroundOf(attribute);
  // PC blue 1, green 2, red 4 are ANSI red 1, green 2, blue 4.
  const auto ansiHue = [](int pc) {
    return static_cast<char>('0' + (((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)));
  };
  std::memcpy(at, sgrStart.data(), sgrStart.size());
  at += sgrStart.size();
  *at++ = (foreground & 8) != 0 ? '9' : '3';
  *at++ = ansiHue(foreground & 7);
  *at++ = ';';
  *at++ = '4';
  *at++ = ansiHue(backgroundOf(attribute));
  if (blinks(attribute)) {
    *at++ = ';';
    *at++ = '5';
  }
  *at++ = 'm';
  return at;
}

// The first `length` cells of a row as glyphs in their SGR, a new SGR where a cell joins no run,
// then the reset (after any cell) and the line end, at `at`; returns the end.
char* putAnsiRow(char* at, std::span<const PageCell> row, std::size_t length) {
  std::uint8_t current = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (i == 0 || !joinsRun(row[i], current)) {
      current = row[i].attribute;
      at = putSgr(at, current);
    }
    at = putGlyph(at, row[i].character);
  }
  if (length > 0) {
    std::memcpy(at, sgrReset.data(), sgrReset.size());
    at += sgrReset.size();
  }
  *at++ = '\n';
  return at;
}

// ---- HTML

void appendEscaped(std::string& out, std::string_view utf8) {
  for (const char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

void appendHtmlClasses(std::string& out, std::uint8_t attribute) {
  out += 'f';
  out += std::to_string(foregroundOf(attribute));
  out += " b";
  out += std::to_string(backgroundOf(attribute));
  if (blinks(attribute)) out += " k";
}

void appendHtmlRow(std::string& out, std::span<const PageCell> row) {
  std::size_t i = 0;
  while (i < row.size()) {
    const std::uint8_t attribute = row[i].attribute;
    out += "<span class=\"";
    appendHtmlClasses(out, attribute);
    out += "\">";
    for (; i < row.size() && joinsRun(row[i], attribute); ++i)
      appendEscaped(out, cp437Glyph(row[i].character));
    out += "</span>";
  }
  out += '\n';
}

// Every cell is a character of one fixed width and every row one line box of one height, so the
// page tiles as the PC screen does: backgrounds meet, and block and line characters join.
constexpr std::string_view htmlStyle = R"(:root { color-scheme: dark; }
body { margin: 0; padding: 16px; background: #1c1c1c; color: #aaaaaa; font: 14px sans-serif; }
h1 { margin: 0 0 6px; font-size: 14px; font-weight: normal; }
pre.page { width: fit-content; margin: 0 0 20px; background: #000000; line-height: 0;
  font-family: "DejaVu Sans Mono", "Liberation Mono", Consolas, "Courier New", monospace; font-size: 16px; }
pre.page span { display: inline-block; height: 19px; line-height: 19px; vertical-align: top; white-space: pre; }
pre.page .k { animation: blink 1s step-end infinite; }
@keyframes blink { 50% { color: transparent; } }
@media (prefers-reduced-motion: reduce) { pre.page .k { animation: none; } }
)";

std::string paletteRules() {
  std::string rules;
  for (std::size_t i = 0; i < vgaPalette.size(); ++i) {
    rules += ".f" + std::to_string(i) + " { color: " + std::string(vgaPalette[i]) + "; }\n";
  }
  for (std::size_t i = 0; i < 8; ++i) {
    rules += ".b" + std::to_string(i) + " { background: " + std::string(vgaPalette[i]) + "; }\n";
  }
  return rules;
}

// A file's heading: its own name, then its SAUCE title and author where it has them.
std::string headingOf(const ViewedFile& file) {
  std::string heading = file.ownName;
  for (const std::string* sauce : {&file.title, &file.author}) {
    if (!sauce->empty()) heading += " \xc2\xb7 " + cp437ToUtf8(*sauce);
  }
  if (!file.note.empty()) heading += " (" + file.note + ")";
  return heading;
}

std::string documentTitle(std::span<const ViewedFile> files, const HtmlHeadings& headings) {
  if (headings.title) return *headings.title;
  if (files.size() == 1) return headingOf(files.front());
  std::string title;
  for (const ViewedFile& file : files) {
    if (!title.empty()) title += ", ";
    title += file.ownName;
  }
  return title;
}

}  // namespace

PageTextWriter::PageTextWriter(PageForm form, const TextSink& sink)
    : form_(form), sink_(sink), text_(std::make_unique<char[]>(textCapacity())) {}

// The buffer holds a piece and a row more, and the few bytes past a row's end that its last glyph
// is stored with (see putGlyph).
std::size_t PageTextWriter::textCapacity() { return pieceBytes + rowBytesAtMost + sizeof(Utf8Glyph); }

// A row that shows nothing waits: it goes out only when a row that shows something comes after it.
void PageTextWriter::rowFinished(std::span<const PageCell> row) {
  const std::size_t shown = keptLength(row, showsSomething);
  if (shown == 0) {
    ++blankRowsHeld_;
    return;
  }
  putLineEnds(blankRowsHeld_);
  rowsWritten_ += blankRowsHeld_ + 1;
  blankRowsHeld_ = 0;
  char* const at = room(rowBytesAtMost);
  char* const end = form_ == PageForm::ansi
                        ? putAnsiRow(at, row, shown)
                        : putTextRow(at, row, keptLength(row.first(shown), [](PageCell cell) {
                                       return !showsOnlyBackground(cell);
                                     }));
  used_ = static_cast<std::size_t>(end - text_.get());
  if (used_ >= pieceBytes) flush();
}

void PageTextWriter::finish(const CallerPage& page) {
  for (int r = page.firstRowHeld(), rows = page.rows(); r < rows; ++r) rowFinished(page.row(r));
  if (form_ == PageForm::ansi && rowsWritten_ == 0) {
    std::memcpy(room(sgrReset.size()), sgrReset.data(), sgrReset.size());
    used_ += sgrReset.size();
  }
  flush();
}

// Where `bytes` more can be written: the buffer goes to the sink first when they would not fit.
char* PageTextWriter::room(std::size_t bytes) {
  if (textCapacity() - sizeof(Utf8Glyph) - used_ < bytes) flush();
  return text_.get() + used_;
}

void PageTextWriter::putLineEnds(int count) {
  for (auto left = static_cast<std::size_t>(count); left > 0;) {
    const std::size_t now = std::min(left, pieceBytes);
    std::memset(room(now), '\n', now);
    used_ += now;
    left -= now;
  }
}

void PageTextWriter::flush() {
  if (used_ > 0) sink_(std::string_view(text_.get(), used_));
  used_ = 0;
}

void writePageAsText(const CallerPage& page, const TextSink& sink) {
  PageTextWriter(PageForm::text, sink).finish(page);
}

void writePageAsAnsi(const CallerPage& page, const TextSink& sink) {
  PageTextWriter(PageForm::ansi, sink).finish(page);
}

void writeFilesAsHtml(std::span<const ViewedFile> files, const HtmlHeadings& headings, const TextSink& sink) {
  Pieces pieces(sink);
  std::string& out = pieces.text;
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out.append("<meta name=\"generator\" content=\"PITHYVIEW ").append(suiteVersion).append("\">\n<title>");
  appendEscaped(out, documentTitle(files, headings));
  out += "</title>\n<style>\n";
  out += htmlStyle;
  out += paletteRules();
  out += "</style>\n</head>\n<body>\n";
  if (headings.title) {
    out += "<h1>";
    appendEscaped(out, *headings.title);
    out += "</h1>\n";
  }
  for (const ViewedFile& file : files) {
    if (!headings.title && !headings.none) {
      out += "<h1>";
      appendEscaped(out, headingOf(file));
      out += "</h1>\n";
    }
    out += "<pre class=\"page\">";
    const CallerPage& page = file.display.page;
    for (int r = 0, rows = page.rowsInUse(); r < rows; ++r) {
      appendHtmlRow(out, page.row(r));
      pieces.rowDone();
    }
    out += "</pre>\n";
  }
  out += "</body>\n</html>\n";
  pieces.flush();
}

namespace {

template <class Write>
std::string whole(Write write) {
  std::string out;
  write([&out](std::string_view piece) { out += piece; });
  return out;
}

}  // namespace

std::string pageAsText(const CallerPage& page) {
  return whole([&](const TextSink& sink) { writePageAsText(page, sink); });
}

std::string pageAsAnsi(const CallerPage& page) {
  return whole([&](const TextSink& sink) { writePageAsAnsi(page, sink); });
}

std::string filesAsHtml(std::span<const ViewedFile> files, const HtmlHeadings& headings) {
  return whole([&](const TextSink& sink) { writeFilesAsHtml(files, headings, sink); });
}

}  // namespace pithy
