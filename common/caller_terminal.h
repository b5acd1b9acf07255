// SPDX-License-Identifier: MIT
// The caller's terminal: what a BBS caller's screen makes of a display file, as a page of cells.
//
// Three layers, each in its own file: the parser (display_parser.h) splits the bytes into text,
// controls and sequences; this state moves the cursor and the attribute and writes cells; the
// page (caller_page.h) only stores them. renderDisplayFile puts them together: a pure function
// of the file's bytes, one pass, no host call; DisplayRenderer does the same for a file read in
// pieces.
//
// The screen is 80x25 over the page: it shows page rows screenTop to screenTop + 24, and a line
// feed on its last row scrolls it down the page by one row (the page grows; the row scrolled in
// is blank in the current attribute). Screen rows count from 0 to 24 and columns from 0 to 79;
// positions in sequences count from 1, as terminals count them. Text written in the last column
// wraps at once to the start of the next line, as on the PC screen.
//
// ANSI, as ANSI.SYS and BBS clients read it:
//   SGR  ESC [ ... m   0 reset, 1 bright, 5 blink, 7 reverse, 8 concealed, 22 25 27 28 their ends,
//                      30-37 and 40-47 the colours, 39 and 49 the defaults (gray, black); the
//                      extended colours 38/48;5;n and 38/48;2;r;g;b are skipped whole
//   CUP, HVP           ESC [ row ; column H or f, from 1 (0 or none is 1), kept on the screen
//   CUU CUD CUF CUB    ESC [ n A, B, C, D: up, down, right, left, stopping at the screen's edge
//   ED                 ESC [ 0/1/2 J: to the end, from the start, the whole screen; 2 also homes the
//                      cursor, as ANSI.SYS does
//   EL                 ESC [ 0/1/2 K: to the end of the line, from its start, the whole line
//   ESC [ s, ESC [ u   save and restore the cursor's place on the screen
// Any other sequence, and one with a private marker or intermediate bytes, does nothing.
//
// AVT/0 and AVT/0+:
//   ^L          clear the screen, attribute 3 (cyan on black), cursor home
//   ^Y c n      the character c, n times
//   ^V ^A a     attribute a (its blink bit cleared: blink is ^V ^B's)
//   ^V ^B       blink on
//   ^V ^C ^D ^E ^F   up, down, left, right one cell, nothing at the screen's edge
//   ^V ^G       clear to the end of the line
//   ^V ^H r c   move to row r, column c (from 1)
//   ^V ^I       insert mode: text pushes the rest of its line right, until the next AVATAR command
//               other than ^Y and ^V ^Y
//   ^V ^J n t l b r, ^V ^K n t l b r   scroll the area from row t, column l to row b, column r
//               (from 1) up or down n lines; n of 0 or at least the area's height clears it
//   ^V ^L a h w      attribute a, and clear h rows by w columns from the cursor
//   ^V ^M a c h w    attribute a, and fill h rows by w columns from the cursor with c
//   ^V ^N       delete the character at the cursor, the rest of the line moving left
//   ^V ^Y k p1 .. pk n   the pattern p1 .. pk, n times
//   ^V and any other byte: no command; the ^V shows as ▬ and the byte is read on its own
// Repeated characters and patterns are text: CR, LF, BS and TAB in them act, NUL does nothing,
// and every other byte shows its glyph (no sequence starts inside a repeat).
//
// CR goes to column 0, LF one row down in the same column, BS one column left but not past 0, TAB
// to the next column that is a multiple of 8 (or the last), BEL does nothing that can be seen.
//
// The screen's open questions, answered as the PC console answered them: a row that scrolls in
// is blank in the current attribute (a coloured background runs on down the screen); positions
// in sequences and commands address the 25 rows of the screen, never the page above it; ED 2
// clears the screen (its 25 rows on the page) in the current attribute and homes the cursor.
// On ANSI-BBS, FF clears as ED 2 does; ^V, ^Y and the other control codes are glyphs.
//
// The page keeps at most maxPageRows rows. When the file would scroll the screen past them, the
// terminal stops there and the page gets one more line, rowLimitNotice, to say so.
//
// Work is bounded by the input: every cell a command stores, clears or moves costs one unit of
// work (a byte of a repeated pattern that holds line ends patternStepWork units, as it costs
// that much more), and every byte read earns workPerByte units, over a first workAllowance. A
// file that asks for more than it has earned stops there, with workLimitNotice: rendering any file
// of N bytes costs at most a small multiple of rendering plain text of N bytes. No file drawn
// for callers comes near it; a repeat that keeps the cursor on a few cells hundreds of times a
// byte does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/caller_page.h"
#include "common/display_parser.h"
#include "common/sauce_record.h"

namespace pithy {

inline constexpr int callerScreenRows = 25;
inline constexpr int maxPageRows = 10000;
inline constexpr std::string_view rowLimitNotice =
    "The page stops here, at 10000 rows: the rest of the file is not shown.";
inline constexpr std::string_view workLimitNotice =
    "The page stops here: the rest of the file repeats more than its size can ask for.";
inline constexpr std::uint8_t noticeAttribute = 0x70;  // black on light gray
inline constexpr std::uint64_t workPerByte = 64;
inline constexpr std::uint64_t workAllowance = std::uint64_t{2} << 20;
inline constexpr std::uint64_t patternStepWork = 16;

class CallerTerminal final : public ParserActions {
 public:
  static constexpr std::uint8_t startAttribute = 0x07;        // light gray on black
  static constexpr std::uint8_t avatarClearAttribute = 0x03;  // cyan on black
  static constexpr int tabWidth = 8;
  static constexpr std::uint8_t brightBit = 0x08;  // of the PC attribute
  static constexpr std::uint8_t blinkBit = 0x80;

  explicit CallerTerminal(CallerPage& page) : page_(page) {}

  ParserFlow text(std::span<const std::uint8_t> bytes) override;
  ParserFlow control(std::uint8_t byte) override;
  ParserFlow sequence(const ControlSequence& sequence) override;
  ParserFlow avatar(const AvatarCommand& command) override;

  // True when the file went on after the screen reached the page's last row.
  bool cutAtRowLimit() const { return cutAtRowLimit_; }
  // True when the file asked for more work than its bytes allow.
  bool cutAtWorkLimit() const { return cutAtWorkLimit_; }
  // The page rows of the board's pauses (01 as its pause code), the first maxPauseRowsKept.
  const std::vector<int>& pauseRows() const { return pauseRows_; }
  int cursorPageRow() const { return screenTop_ + row_; }
  int cursorColumn() const { return column_; }
  std::uint8_t attribute() const { return attribute_; }

 private:
  // What SGR sets, packed so that every SGR parameter is one and-or on it (the bits are laid out
  // in caller_terminal.cc); the attribute follows from it.
  using Rendition = std::uint16_t;
  struct Area {
    int top, left, bottom, right;  // screen rows and columns from 0, inclusive
  };

  // What the parser hands over, after it has earned its work. The fast paths (putText,
  // actOnAvatar for an attribute or a short repeat) are small, so that the compiler may fold
  // them into the parser's loops (see BasicDisplayParser); what they leave to other paths goes
  // to functions that are kept out of them ([[gnu::noinline]]).
  ParserFlow putText(std::span<const std::uint8_t> bytes);
  template <class Store>
  bool storeShortRun(std::size_t length, Store store);
  ParserFlow actOnControl(std::uint8_t byte);
  ParserFlow actOnSequence(const ControlSequence& sequence);
  ParserFlow actOnAvatar(const AvatarCommand& command);
  [[gnu::noinline]] ParserFlow actOnOtherAvatar(const AvatarCommand& command);
  void earn(std::size_t bytes) { workLeft_ += workPerByte * bytes; }
  bool spend(std::uint64_t units);
  std::uint64_t workOf(const AvatarCommand& command) const;

  // Text and lines.
  [[gnu::noinline]] ParserFlow writeText(std::span<const std::uint8_t> bytes);
  void storeTextAlongRow(std::span<const std::uint8_t> text);
  [[gnu::noinline]] ParserFlow insertText(std::span<const std::uint8_t> bytes);
  [[gnu::noinline]] ParserFlow writeCopies(std::uint8_t character, unsigned times);
  ParserFlow repeatCharacter(std::uint8_t character, unsigned times);
  ParserFlow lineFeed();
  [[gnu::noinline]] ParserFlow writeRepeated(std::span<const std::uint8_t> pattern, unsigned times);
  [[gnu::noinline]] ParserFlow writeRepeatedCharacter(std::uint8_t character, unsigned times);
  ParserFlow stopAtRowLimit();

  // ANSI.
  void selectGraphicRendition(const ControlSequence& sequence);
  void eraseInDisplay(std::uint32_t mode);
  void eraseInLine(std::uint32_t mode);

  // AVATAR.
  ParserFlow avatarControlV(const AvatarCommand& command);
  void setAvatarAttribute(std::uint8_t attribute);
  void scrollArea(std::span<const std::uint8_t> arguments, bool up);
  void fillAreaFromCursor(std::uint8_t character, std::uint8_t rows, std::uint8_t columns);
  void deleteCharacter();

  // The screen on the page. Every change to a row goes through screenRow, but for text written
  // along the cursor's row (writeText, writeCopies), which goes through rowBeingWritten and keeps
  // rowBefore_ right.
  std::span<PageCell> screenRow(int row) {
    rowBeforeOf_ = -1;
    return cellsOfScreenRow(row);
  }
  std::span<PageCell> cellsOfScreenRow(int row) {
    // The row written last, most often: a page's rows never move once made.
    return screenTop_ + row == cachedPageRow_ ? cachedRow_ : screenRowOnThePage(row);
  }
  std::span<PageCell> screenRowOnThePage(int row);
  std::span<PageCell> rowBeingWritten();
  void wroteAlongRow(int end) { rowBeforeFrom_ = end; }
  void fillArea(Area area, PageCell cell);
  void setRendition(Rendition rendition);
  PageCell blankInCurrentAttribute() const { return PageCell{' ', attribute_}; }

  CallerPage& page_;
  int screenTop_ = 0;  // the page row of screen row 0
  int row_ = 0;
  int column_ = 0;
  int savedRow_ = 0;
  int savedColumn_ = 0;
  Rendition rendition_ = startAttribute;
  std::uint8_t attribute_ = startAttribute;
  bool insertMode_ = false;
  bool scrollPending_ = false;  // a line feed on the page's last row waits for what comes next
  int cachedPageRow_ = -1;      // the page row screenRow gave last, and its cells
  std::span<PageCell> cachedRow_;
  bool cutAtRowLimit_ = false;
  bool cutAtWorkLimit_ = false;
  std::uint64_t workLeft_ = workAllowance;
  std::vector<int> pauseRows_;
  // The cursor's row as it stood before text was written along it, right of the last text
  // written (from column rowBeforeFrom_ on); rowBeforeOf_ is its page row, or -1 for none.
  std::array<PageCell, CallerPage::columns + CallerPage::spareCells> rowBefore_{};
  int rowBeforeOf_ = -1;
  int rowBeforeFrom_ = 0;
};

// The parser of a renderer calls the terminal directly (made in caller_terminal.cc).
extern template class BasicDisplayParser<CallerTerminal>;

// A whole display file as a caller sees it.
struct RenderedDisplay {
  CallerPage page;
  std::optional<SauceRecord> sauce;
  bool cutAtRowLimit = false;
  bool cutAtWorkLimit = false;
  std::vector<int> pauseRows;    // see CallerTerminal::pauseRows
  bool endedAtControlZ = false;  // the text ended at a Ctrl-Z, before the end of the file
  int endRow = 0;                // the page row the cursor stood on when the text ended
};

// The page of a display file read in pieces, cut anywhere: the last maxSauceSpan bytes seen are
// held back until the end, where they may turn out to be a SAUCE record rather than text.
class DisplayRenderer {
 public:
  // receiver: where the page hands its rows as they are finished (see CallerPage), or none.
  explicit DisplayRenderer(CallerTerminalSetup setup, FinishedRows* receiver = nullptr)
      : terminal_(rendered_.page), parser_(terminal_, setup) {
    rendered_.page.handRowsTo(receiver);
  }
  DisplayRenderer(const DisplayRenderer&) = delete;
  DisplayRenderer& operator=(const DisplayRenderer&) = delete;

  void feed(std::span<const std::uint8_t> bytes);
  // False once the page is full or the work spent: nothing more that is read can change it.
  bool takesMore() const { return !terminal_.cutAtRowLimit() && !terminal_.cutAtWorkLimit(); }
  // The page, after the last piece. Nothing may be fed afterwards.
  RenderedDisplay finish();

 private:
  RenderedDisplay rendered_;
  CallerTerminal terminal_;
  BasicDisplayParser<CallerTerminal> parser_;
  std::vector<std::uint8_t> heldBack_;
};

// The page of a display file: its text up to the first Ctrl-Z (outside an AVATAR argument) and
// before a SAUCE record, run through the caller's terminal from a blank screen.
RenderedDisplay renderDisplayFile(std::span<const std::uint8_t> file, CallerTerminalSetup setup,
                                  FinishedRows* receiver = nullptr);
RenderedDisplay renderDisplayFile(std::string_view file, CallerTerminalSetup setup,
                                  FinishedRows* receiver = nullptr);

}  // namespace pithy
