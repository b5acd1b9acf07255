// SPDX-License-Identifier: MIT
// The emulated PC text console that all three programs talk to.
//
// The console owns the machine state the programs see: two 4000-byte screen buffers (the colour
// one at segment 0xB800, the monochrome one at 0xB000), the BIOS video mode byte, the text window,
// the cursor and its shape, and the current attribute. A cell is two bytes, the code page 437
// character and then the attribute (bits 0-3 foreground, 4-6 background, 7 blink); cells are
// numbered from 0, row by row. Window and cursor positions are screen columns and rows from 1.
//
// The console is the same object on every host. What changes per host is who looks at the screen
// (the Presenter), who types (the KeySource) and how time passes and what seeds the random
// generator (the Clock): a real terminal, a headless log under cron, or a test with scripted keys
// and a virtual clock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pithy {

class Console;

// Who looks at the screen. Every hook has an empty default, so a presenter takes only what it
// shows. The console calls the hooks after its own state has changed.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Called once, when the console is made; the presenter may read its state from then on.
  virtual void attach(const Console& console) { (void)console; }
  // Console output, as the program wrote it (CR, LF, BS and BEL included), in the attribute it
  // was written in. The cells already hold it.
  virtual void textWritten(std::string_view bytes, std::uint8_t attribute) {
    (void)bytes;
    (void)attribute;
  }
  // An operation that treats the screen as a screen: clear, set window, move cursor, a direct
  // write into screen memory.
  virtual void screenUsed() {}
  // Cells, cursor or cursor shape changed; a presenter may draw now or later.
  virtual void screenChanged() {}
  // Whatever has changed must be visible now: before a key wait, a delay, and at exit.
  virtual void flush() {}
  virtual void bell() {}
  virtual void toneOn(unsigned hertz) { (void)hertz; }
  virtual void toneOff() {}
  // The screen's rows that whoever looks can see, from the top: all 25 but in a window of fewer.
  virtual int rowsShown() const { return 25; }
};

// Who types. nextKey blocks until a key byte is there; an empty result means that no key will
// ever come again (the keyboard input ended).
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual std::optional<std::uint8_t> nextKey() = 0;
};

// What the random generator is seeded from, once per run: the date and time at the finest
// resolution of the host's clock, and bits of the host's random source, so that runs that a
// scheduler starts at the same minute every night still draw apart.
struct SeedMaterial {
  std::uint64_t clockNanoseconds = 0;  // since 1970-01-01 00:00 UTC
  std::array<std::uint64_t, 2> hostRandom{};
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void delay(unsigned milliseconds) = 0;
  virtual SeedMaterial seedMaterial() = 0;
};

// Thrown by Console::endProgram; caught at the top of the program.
struct ProgramExit {
  int code = 0;
};

// Thrown when a key is wanted and the keyboard input has ended.
struct KeyInputEnded {};

class Console {
 public:
  static constexpr int columns = 80;
  static constexpr int rows = 25;
  static constexpr std::size_t screenBytes = 4000;
  static constexpr std::uint16_t colourSegment = 0xB800;
  static constexpr std::uint16_t monochromeSegment = 0xB000;
  static constexpr std::uint8_t monochromeMode = 7;
  static constexpr std::uint8_t colourTextMode = 3;
  static constexpr std::uint8_t startAttribute = 0x07;  // light gray on black, a fresh screen
  // The scan code of no PC key: after a 0, readKey gives it when the rows shown have changed, to
  // a program whose ScreenNeed fits the window's height.
  static constexpr std::uint8_t windowChangedScanCode = 0xFE;

  struct Window {
    int left = 1;
    int top = 1;
    int right = columns;
    int bottom = rows;
  };

  using ScreenBuffer = std::array<std::uint8_t, screenBytes>;

  Console(Presenter& presenter, KeySource& keys, Clock& clock);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Console start-up: a mode other than 0-3 or 7 becomes 80x25 colour text, and the current
  // attribute becomes that of the cell under the cursor, blink cleared. Nothing is cleared.
  void startUp();

  // Text window, cursor and attribute.
  void setWindow(int left, int top, int right, int bottom);
  void clearWindow();
  void moveCursor(int column, int row);  // inside the window, from 1
  void textColour(unsigned colour);
  void textBackground(unsigned colour);
  void setTextAttribute(std::uint8_t attribute);

  // Console output at the cursor in the current attribute, wrapping and scrolling in the window.
  void writeText(std::string_view text);
  void writeChar(char c);
  void writeInteger(long value);
  void lineEnd();
  void writeLine(std::string_view text);
  // True when `length` characters written at the cursor stay on its line without wrapping, so
  // that as many backspaces bring the cursor back to where it stood.
  bool fitsOnCursorLine(std::size_t length) const;

  // Keyboard, speaker, clock.
  std::uint8_t readKey();
  void toneOn(unsigned hertz);
  void toneOff();
  void delay(unsigned milliseconds);
  // Seeds the generator from the clock's seed material, mixed into every bit of its state.
  void seedRandom();
  // A uniform number from 0 to n - 1; 0 when n is 0.
  unsigned random(unsigned n);
  [[noreturn]] void endProgram(int code);

  // Video BIOS.
  std::uint8_t videoMode() const { return biosMode_; }
  void setVideoMode(std::uint8_t mode);
  void setCursorShape(std::uint8_t start, std::uint8_t end);
  std::uint8_t cursorStart() const { return cursorStart_; }
  std::uint8_t cursorEnd() const { return cursorEnd_; }
  bool cursorHidden() const { return (cursorStart_ & 0x20) != 0; }

  // Screen memory. A direct write stores bytes from `offset` on, clipped at the buffer's end;
  // a segment other than the two buffers is ignored.
  void writeScreenMemory(std::uint16_t segment, std::size_t offset, std::span<const std::uint8_t> bytes);
  const ScreenBuffer& screenMemory(std::uint16_t segment) const;
  // The buffer that the adapter shows in the current mode.
  const ScreenBuffer& displayedScreen() const;
  std::uint8_t cellCharacter(int column, int row) const;  // screen column and row from 1
  std::uint8_t cellAttribute(int column, int row) const;

  Window window() const { return window_; }
  int cursorColumn() const { return cursorColumn_; }  // screen column from 1
  int cursorRow() const { return cursorRow_; }        // screen row from 1
  std::uint8_t textAttribute() const { return attribute_; }

  // Where a host left the cursor when the program started (screen column and row from 1).
  void placeCursor(int column, int row);

  // The rows of the screen that can be seen (see Presenter::rowsShown).
  int rowsShown() const { return presenter_.rowsShown(); }
  // A line of code page 437 text below the 80x25 screen, shown where the window has a row to
  // spare under the screen and nowhere else; empty for none.
  void setStatusLine(std::string_view text, std::uint8_t attribute);
  std::string_view statusLine() const { return std::string_view(statusLine_.data(), statusLength_); }
  std::uint8_t statusAttribute() const { return statusAttribute_; }

 private:
  ScreenBuffer& displayedBuffer();
  void putCell(int column, int row, std::uint8_t character);
  void newLine();
  void scrollWindowUp();
  void outputByte(std::uint8_t c);

  Presenter& presenter_;
  KeySource& keys_;
  Clock& clock_;
  ScreenBuffer colourBuffer_{};
  ScreenBuffer monochromeBuffer_{};
  std::uint8_t biosMode_ = colourTextMode;
  Window window_;
  int cursorColumn_ = 1;
  int cursorRow_ = 1;
  std::uint8_t attribute_ = startAttribute;
  std::uint8_t cursorStart_ = 0x06;
  std::uint8_t cursorEnd_ = 0x07;
  std::uint64_t randomState_ = 0x9E3779B97F4A7C15ull;
  std::array<char, columns> statusLine_{};
  std::size_t statusLength_ = 0;
  std::uint8_t statusAttribute_ = startAttribute;
};

}  // namespace pithy
