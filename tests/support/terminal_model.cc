// SPDX-License-Identifier: MIT
#include "tests/support/terminal_model.h"

#include <algorithm>

namespace pithy::testing {
namespace {

// PC colour of each SGR colour 0-7 (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int pcColourOfSgr[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

// The lead byte tells the length and each later byte carries six bits. U+2500 takes the third
// branch: 0xE0 | 2, 0x80 | 0x14 and 0x80 | 0 give E2 94 80.
std::string utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

TerminalModel::TerminalModel(int rows, int columns)
    : rows_(rows), columns_(columns), grid_(static_cast<std::size_t>(rows * columns)) {}

// Cells keep their row and column, counted from the top left; what falls outside the new size is
// lost and new cells are blank. The copy must come before rows_ and columns_ change, since cell()
// reads the old grid by the old width.
void TerminalModel::resize(int rows, int columns) {
  std::vector<Cell> grid(static_cast<std::size_t>(rows * columns));
  for (int r = 1; r <= std::min(rows, rows_); ++r) {
    for (int c = 1; c <= std::min(columns, columns_); ++c) {
      grid[static_cast<std::size_t>((r - 1) * columns + (c - 1))] = cell(r, c);
    }
  }
  grid_ = std::move(grid);
  rows_ = rows;
  columns_ = columns;
  cursorRow_ = std::min(cursorRow_, rows_);
  cursorColumn_ = std::min(cursorColumn_, columns_);
}

int TerminalModel::pcAttribute(int row, int column) const {
  const Cell& c = cell(row, column);
  // A default colour, held as -1, has no PC number, so the whole attribute is -1.
  if (c.foreground < 0 || c.background < 0) return -1;
  const int foreground = pcColourOfSgr[c.foreground & 7] | (c.foreground & 8);
  // Foreground in bits 0-3, background in bits 4-6, blink in bit 7. SGR 91 and 44 are stored as 9
  // and 4; they become 4 | 8 = 12 and 1 << 4 = 16, together 0x1C.
  return foreground | (pcColourOfSgr[c.background & 7] << 4) | (c.blink ? 0x80 : 0);
}

std::string TerminalModel::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += utf8Of(cell(row, column).glyph);
  return text;
}

void TerminalModel::feed(std::string_view bytes) {
  for (char c : bytes) takeByte(static_cast<unsigned char>(c));
}

// All parsing state lives in members, so a sequence or character may be split between two feed()
// calls. What the model does not know goes to unknown_, where a test can find it.
void TerminalModel::takeByte(unsigned char byte) {
  if (byte == 0x18) {  // CAN cancels a sequence
    state_ = State::ground;
    return;
  }
  if (state_ == State::escape) {
    if (byte == '[') {
      state_ = State::csi;
      sequence_.clear();
    } else {
      unknown_.push_back(std::string("ESC ") + static_cast<char>(byte));
      state_ = State::ground;
    }
    return;
  }
  if (state_ == State::csi) {
    // 0x40 to 0x7E ends the sequence and names the command; 0x20 to 0x3F are its parameters and
    // intermediates. The state returns to ground before the command runs.
    if (byte >= 0x40 && byte <= 0x7E) {
      state_ = State::ground;
      runCsi(static_cast<char>(byte));
    } else if (byte >= 0x20 && byte <= 0x3F) {
      sequence_.push_back(static_cast<char>(byte));
    } else {
      unknown_.push_back("control byte inside CSI");
      state_ = State::ground;
    }
    return;
  }
  if (utf8Remaining_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      // Each continuation byte adds six bits. For E2 94 80 the value goes from 0x02 to 0x94 to
      // 0x2500, and is printed when none remain.
      utf8Value_ = (utf8Value_ << 6) | (byte & 0x3F);
      if (--utf8Remaining_ == 0) print(utf8Value_);
      return;
    }
    // The byte that cut the character short is not lost: it goes on below as the start of
    // something new.
    unknown_.push_back("cut UTF-8");
    utf8Remaining_ = 0;
  }
  switch (byte) {
    case 0x1B: state_ = State::escape; return;
    case '\r': cursorColumn_ = 1; return;
    case '\n': lineFeed(); return;
    case '\b': cursorColumn_ = std::max(1, cursorColumn_ - 1); return;
    case '\a': ++bells_; return;
    default: break;
  }
  if (byte < 0x20 || byte == 0x7F) {
    unknown_.push_back("raw control byte " + std::to_string(byte));
  } else if (byte < 0x80) {
    print(byte);
  } else if ((byte & 0xE0) == 0xC0) {
    utf8Value_ = byte & 0x1F;
    utf8Remaining_ = 1;
  } else if ((byte & 0xF0) == 0xE0) {
    utf8Value_ = byte & 0x0F;
    utf8Remaining_ = 2;
  } else if ((byte & 0xF8) == 0xF0) {
    utf8Value_ = byte & 0x07;
    utf8Remaining_ = 3;
  } else {
    unknown_.push_back("invalid UTF-8 byte " + std::to_string(byte));
  }
}

void TerminalModel::print(char32_t glyph) {
  Cell& c = grid_[index(cursorRow_, cursorColumn_)];
  // The cell takes over the current colours and blink, then its own glyph.
  c = current_;
  c.glyph = glyph;
  // The wrap comes as soon as the last column is filled, not with the next character, so filling
  // the bottom right cell scrolls the screen. Without autowrap the cursor stays there and later
  // glyphs overwrite that cell.
  if (cursorColumn_ < columns_) {
    ++cursorColumn_;
  } else if (autowrap_) {
    cursorColumn_ = 1;
    lineFeed();
  }
}

// Moves down only; the column stays, as it takes a carriage return to go back to column 1.
void TerminalModel::lineFeed() {
  if (cursorRow_ < rows_) {
    ++cursorRow_;
    return;
  }
  std::string top = rowText(1);
  // For a row of blanks the search gives npos, and npos + 1 is 0, so the whole text is erased and
  // an empty line is kept.
  top.erase(top.find_last_not_of(' ') + 1);
  history_.push_back(top);
  std::move(grid_.begin() + columns_, grid_.end(), grid_.begin());
  Cell blank;
  // The row that scrolls in takes the background colour in force.
  blank.background = current_.background;
  std::fill(grid_.end() - columns_, grid_.end(), blank);
  ++scrolls_;
}

// A missing number is -1, which tells it from a written 0: ";5" gives -1 and 5, and an empty
// sequence gives a single -1. The list thus has at least one entry, and p[0] may be read
// unchecked.
std::vector<int> TerminalModel::parameters() const {
  std::vector<int> values;
  int value = -1;
  for (char c : sequence_) {
    if (c >= '0' && c <= '9') {
      value = std::max(value, 0) * 10 + (c - '0');
    } else if (c == ';') {
      values.push_back(value);
      value = -1;
    }
  }
  values.push_back(value);
  return values;
}

void TerminalModel::runCsi(char final) {
  const std::vector<int> p = parameters();
  const auto first = [&](int fallback) { return p[0] < 0 ? fallback : p[0]; };
  const std::string whole = sequence_ + final;
  if (whole == "?25h" || whole == "?25l") {
    cursorVisible_ = final == 'h';
  } else if (whole == "?7h" || whole == "?7l") {
    autowrap_ = final == 'h';
  } else if (!sequence_.empty() && sequence_.back() == ' ' && final == 'q') {
    // The blank before the q is part of the command: "2 q" sets shape 2.
    cursorShape_ = first(0);
  } else if (!sequence_.empty() && (sequence_[0] == '?' || sequence_.back() == ' ')) {
    unknown_.push_back("CSI " + whole);
  } else if (final == 'H' || final == 'f') {
    // Positions off the screen stop at its edge: on 25 rows, row 40 becomes 25. A 0 counts as 1.
    cursorRow_ = std::clamp(first(1), 1, rows_);
    cursorColumn_ = std::clamp(p.size() > 1 && p[1] > 0 ? p[1] : 1, 1, columns_);
  } else if (final == 'm') {
    runSgr(p);
  } else if (final == 'K' && first(0) == 0) {
    // Erased cells keep the current background but lose foreground and blink.
    for (int c = cursorColumn_; c <= columns_; ++c)
      grid_[index(cursorRow_, c)] = Cell{U' ', -1, current_.background, false};
  } else if (final == 'J' && first(0) == 0) {
    for (int c = cursorColumn_; c <= columns_; ++c) grid_[index(cursorRow_, c)] = Cell{};
    for (int r = cursorRow_ + 1; r <= rows_; ++r) {
      for (int c = 1; c <= columns_; ++c) grid_[index(r, c)] = Cell{};
    }
  } else {
    unknown_.push_back("CSI " + whole);
  }
}

void TerminalModel::runSgr(const std::vector<int>& parameters) {
  for (int p : parameters) {
    // Both a written 0 and a missing parameter reset the colours and blink, so "CSI m" works like
    // "CSI 0m".
    if (p <= 0) {
      current_ = Cell{};
    } else if (p == 5) {
      current_.blink = true;
    } else if (p == 25) {
      current_.blink = false;
    } else if (p >= 30 && p <= 37) {
      current_.foreground = p - 30;
    } else if (p >= 90 && p <= 97) {
      // Bright colours are 8 to 15; pcAttribute() relies on bit 3 as the intensity bit.
      current_.foreground = p - 90 + 8;
    } else if (p == 39) {
      current_.foreground = -1;
    } else if (p >= 40 && p <= 47) {
      current_.background = p - 40;
    } else if (p == 49) {
      current_.background = -1;
    } else {
      unknown_.push_back("SGR " + std::to_string(p));
    }
  }
}

TerminalModel modelOfTmuxCapture(const std::string& captured) {
  // One column more than 80, so that a full line of 80 characters leaves the cursor in column 81
  // instead of wrapping, which would put an empty row after it.
  TerminalModel shown(25, 81);
  std::size_t start = 0;
  for (int row = 1; row <= 25 && start < captured.size(); ++row) {
    const std::size_t lineEnd = captured.find('\n', start);
    shown.feed(std::string_view(captured).substr(start, lineEnd - start));
    // No line feed after row 25, as it would scroll the first row off.
    if (row < 25) shown.feed("\r\n");
    start = lineEnd == std::string::npos ? captured.size() : lineEnd + 1;
  }
  return shown;
}

}  // namespace pithy::testing
