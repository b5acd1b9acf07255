// SPDX-License-Identifier: MIT
// A small model of a terminal for tests: it reads the bytes a program sends (UTF-8 text, CR, LF,
// BS, BEL and the ECMA-48 sequences the terminal presenter uses) into a grid of cells with their
// SGR colours, a cursor, the autowrap and cursor modes, and a history of scrolled-off lines.
//
// It is strict where terminals differ: a character written in the last column with autowrap on
// moves the cursor to the next line at once (scrolling at the bottom), as on terminals without a
// deferred wrap; and every byte or sequence it does not know is recorded, not ignored.
// Rows and columns count from 1.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pithy::testing {

class TerminalModel {
 public:
  struct Cell {
    char32_t glyph = U' ';
    int foreground = -1;  // SGR colour 0-15 (8-15 bright), -1 the terminal's own
    int background = -1;  // SGR colour 0-7, -1 the terminal's own
    bool blink = false;
  };

  TerminalModel(int rows, int columns);
  void feed(std::string_view bytes);
  void resize(int rows, int columns);

  const Cell& cell(int row, int column) const { return grid_[index(row, column)]; }
  // The PC attribute the cell's colours stand for, -1 when it has the terminal's own colours.
  int pcAttribute(int row, int column) const;
  std::string rowText(int row) const;  // UTF-8, trailing blanks kept

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }  // the last DECSCUSR number, 0 the default
  bool autowrap() const { return autowrap_; }
  bool attributesReset() const {
    return current_.foreground == -1 && current_.background == -1 && !current_.blink;
  }
  int scrolls() const { return scrolls_; }
  int bells() const { return bells_; }
  const std::vector<std::string>& history() const { return history_; }
  const std::vector<std::string>& unknown() const { return unknown_; }

 private:
  enum class State { ground, escape, csi };
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>((row - 1) * columns_ + (column - 1));
  }
  void takeByte(unsigned char byte);
  void print(char32_t glyph);
  void lineFeed();
  void runCsi(char final);
  void runSgr(const std::vector<int>& parameters);
  std::vector<int> parameters() const;

  int rows_;
  int columns_;
  std::vector<Cell> grid_;
  Cell current_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = true;
  int cursorShape_ = 0;
  bool autowrap_ = true;
  int scrolls_ = 0;
  int bells_ = 0;
  std::vector<std::string> history_;
  std::vector<std::string> unknown_;
  State state_ = State::ground;
  std::string sequence_;
  char32_t utf8Value_ = 0;
  int utf8Remaining_ = 0;
};

// A glyph as UTF-8.
std::string utf8Of(char32_t glyph);

// The lines of a tmux capture (`capture-pane -p -e`, SGR sequences included) read by a model
// terminal of 25 rows, one column wider than the pane so that a full line does not wrap.
TerminalModel modelOfTmuxCapture(const std::string& captured);

}  // namespace pithy::testing
