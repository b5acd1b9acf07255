// SPDX-License-Identifier: MIT
#include "common/console.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace pithy {
namespace {

// Keeps a text screen in memory as two buffers of character and attribute byte pairs, one for
// colour and one for monochrome; the video mode decides which one is displayed. Text passes byte
// by byte through outputByte, which handles control codes, stores cells at the cursor and scrolls
// the current window when its bottom row overflows. Window and cursor are kept as screen positions
// counted from 1, while moveCursor takes positions relative to the window. Writing text, clearing
// the window and writing screen memory change the buffer first and then notify the presenter.
constexpr std::uint8_t blinkBit = 0x80;
constexpr std::uint64_t splitmixIncrement = 0x9E3779B97F4A7C15ull;

// The splitmix64 output function: every bit of the result depends on every bit of its input.
std::uint64_t mixBits(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Column and row count from 1 and must lie on the screen. Column 3 of row 1 gives byte 4, with its
// attribute at byte 5; callers of fillBlank halve the result because that function counts cells.
std::size_t cellOffset(int column, int row) {
  return static_cast<std::size_t>((row - 1) * Console::columns + (column - 1)) * 2;
}

void fillBlank(Console::ScreenBuffer& buffer, std::size_t fromCell, std::size_t cells,
               std::uint8_t attribute) {
  for (std::size_t i = fromCell; i < fromCell + cells; ++i) {
    buffer[i * 2] = ' ';
    buffer[i * 2 + 1] = attribute;
  }
}

}  // namespace

Console::Console(Presenter& presenter, KeySource& keys, Clock& clock)
    : presenter_(presenter), keys_(keys), clock_(clock) {
  // Both buffers are blank before attach hands this console to the presenter.
  fillBlank(colourBuffer_, 0, screenBytes / 2, startAttribute);
  fillBlank(monochromeBuffer_, 0, screenBytes / 2, startAttribute);
  presenter_.attach(*this);
}

void Console::startUp() {
  if (biosMode_ > 3 && biosMode_ != monochromeMode) biosMode_ = colourTextMode;
  // Writing continues in the colours already under the cursor, but without blink: a cell of 0x87
  // gives 0x07.
  attribute_ = static_cast<std::uint8_t>(cellAttribute(cursorColumn_, cursorRow_) & ~blinkBit);
}

void Console::setWindow(int left, int top, int right, int bottom) {
  // A rejected window leaves the old window and the cursor as they were.
  if (left > right || top > bottom) return;
  if (left < 1 || top < 1 || right > columns || bottom > rows) return;
  window_ = Window{left, top, right, bottom};
  cursorColumn_ = left;
  cursorRow_ = top;
  presenter_.screenUsed();
  presenter_.screenChanged();
}

void Console::clearWindow() {
  ScreenBuffer& buffer = displayedBuffer();
  const int windowWidth = window_.right - window_.left + 1;
  const auto width = static_cast<std::size_t>(windowWidth);
  for (int row = window_.top; row <= window_.bottom; ++row) {
    fillBlank(buffer, cellOffset(window_.left, row) / 2, width, attribute_);
  }
  cursorColumn_ = window_.left;
  cursorRow_ = window_.top;
  presenter_.screenUsed();
  presenter_.screenChanged();
}

void Console::moveCursor(int column, int row) {
  const int screenColumn = window_.left + column - 1;
  const int screenRow = window_.top + row - 1;
  // A target outside the window is ignored, not clamped. In a window starting at column 10, column
  // 1 is screen column 10.
  if (column < 1 || row < 1 || screenColumn > window_.right || screenRow > window_.bottom) return;
  cursorColumn_ = screenColumn;
  cursorRow_ = screenRow;
  presenter_.screenUsed();
  presenter_.screenChanged();
}

void Console::textColour(unsigned colour) {
  // The mask keeps the background and drops the old blink bit, so blink is decided anew by each
  // call: colour 20 on 0x17 gives 0x14, then 0x94.
  std::uint8_t attribute = static_cast<std::uint8_t>((attribute_ & 0x70) | (colour & 0x0F));
  if (colour > 15) attribute |= blinkBit;
  attribute_ = attribute;
}

void Console::textBackground(unsigned colour) {
  // Blink and foreground stay; only the low three bits of the colour count, so 9 on 0x07 gives
  // 0x17.
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ((colour & 0x07) << 4));
}

void Console::setTextAttribute(std::uint8_t attribute) { attribute_ = attribute; }

void Console::writeText(std::string_view text) {
  if (text.empty()) return;
  const std::uint8_t attribute = attribute_;
  // A bell inside the text reaches the presenter during this loop, before textWritten reports the
  // whole text.
  for (char c : text) outputByte(static_cast<std::uint8_t>(c));
  presenter_.textWritten(text, attribute);
  presenter_.screenChanged();
}

void Console::writeChar(char c) { writeText(std::string_view(&c, 1)); }

void Console::writeInteger(long value) { writeText(std::to_string(value)); }

void Console::lineEnd() { writeText("\r\n"); }

void Console::writeLine(std::string_view text) {
  writeText(text);
  lineEnd();
}

bool Console::fitsOnCursorLine(std::size_t length) const {
  // The last column does not count as free, since a character there wraps at once: from column 1
  // with a right edge of 80, 79 characters fit and 80 do not.
  return static_cast<std::size_t>(cursorColumn_) + length <= static_cast<std::size_t>(window_.right);
}

void Console::outputByte(std::uint8_t c) {
  switch (c) {
    case '\r': cursorColumn_ = window_.left; return;
    case '\n': newLine(); return;
    case '\b':
      if (cursorColumn_ > window_.left) --cursorColumn_;
      return;
    case '\a': presenter_.bell(); return;
    default:
      putCell(cursorColumn_, cursorRow_, c);
      // Wrapping happens right after the last column is filled, so a character in the window's
      // bottom right cell scrolls the window.
      if (++cursorColumn_ > window_.right) {
        cursorColumn_ = window_.left;
        newLine();
      }
  }
}

void Console::putCell(int column, int row, std::uint8_t character) {
  ScreenBuffer& buffer = displayedBuffer();
  const std::size_t offset = cellOffset(column, row);
  buffer[offset] = character;
  buffer[offset + 1] = attribute_;
}

void Console::newLine() {
  if (cursorRow_ < window_.bottom) {
    ++cursorRow_;
  } else {
    scrollWindowUp();
  }
}

void Console::scrollWindowUp() {
  ScreenBuffer& buffer = displayedBuffer();
  const int windowWidth = window_.right - window_.left + 1;
  const auto width = static_cast<std::size_t>(windowWidth);
  // Rows are copied from the top down, so each is read before it is overwritten. A window of one
  // row skips the loop and is only blanked.
  for (int row = window_.top; row < window_.bottom; ++row) {
    std::memmove(&buffer[cellOffset(window_.left, row)], &buffer[cellOffset(window_.left, row + 1)],
                 width * 2);
  }
  fillBlank(buffer, cellOffset(window_.left, window_.bottom) / 2, width, attribute_);
}

std::uint8_t Console::readKey() {
  // Pending output is flushed before the key is requested, so a prompt is not held back while the
  // program waits.
  presenter_.flush();
  const std::optional<std::uint8_t> key = keys_.nextKey();
  if (!key) throw KeyInputEnded{};
  return *key;
}

void Console::toneOn(unsigned hertz) { presenter_.toneOn(hertz); }

void Console::toneOff() { presenter_.toneOff(); }

void Console::delay(unsigned milliseconds) {
  presenter_.flush();
  clock_.delay(milliseconds);
}

void Console::seedRandom() {
  const SeedMaterial seed = clock_.seedMaterial();
  std::uint64_t state = mixBits(seed.clockNanoseconds);
  // Each value is folded into the mixed state of those before it, so their order matters; equal
  // seed material gives the same random sequence.
  for (std::uint64_t bits : seed.hostRandom) state = mixBits(state + splitmixIncrement) ^ bits;
  randomState_ = mixBits(state);
}

unsigned Console::random(unsigned n) {
  // Zero returns before the modulo below and does not advance the state.
  if (n == 0) return 0;
  // splitmix64, with rejection of the top partial range so that every value is equally likely:
  // the values below `limit`, a multiple of n, give each remainder equally often.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  // For n of 10, UINT64_MAX % 10 is 5, so only the top six values are drawn again.
  for (;;) {
    const std::uint64_t z = mixBits(randomState_ += splitmixIncrement);
    if (z < limit) return static_cast<unsigned>(z % n);
  }
}

// Leaves by exception, so the stack unwinds up to whoever catches ProgramExit.
void Console::endProgram(int code) { throw ProgramExit{code}; }

void Console::setVideoMode(std::uint8_t mode) {
  // Neither buffer is cleared or copied: switching to or from monochromeMode shows whatever the
  // other buffer holds.
  biosMode_ = mode;
  presenter_.screenChanged();
}

void Console::setCursorShape(std::uint8_t start, std::uint8_t end) {
  cursorStart_ = start;
  cursorEnd_ = end;
  presenter_.screenChanged();
}

void Console::writeScreenMemory(std::uint16_t segment, std::size_t offset,
                                std::span<const std::uint8_t> bytes) {
  ScreenBuffer* buffer = segment == colourSegment       ? &colourBuffer_
                         : segment == monochromeSegment ? &monochromeBuffer_
                                                        : nullptr;
  // The offset check also keeps the subtraction below from wrapping; bytes past the buffer's end
  // are dropped.
  if (buffer == nullptr || offset >= screenBytes || bytes.empty()) return;
  const std::size_t count = std::min(bytes.size(), screenBytes - offset);
  std::copy_n(bytes.begin(), count, buffer->begin() + static_cast<std::ptrdiff_t>(offset));
  presenter_.screenUsed();
  presenter_.screenChanged();
}

const Console::ScreenBuffer& Console::screenMemory(std::uint16_t segment) const {
  // Any segment other than the monochrome one reads the colour buffer, whereas writeScreenMemory
  // ignores unknown segments.
  return segment == monochromeSegment ? monochromeBuffer_ : colourBuffer_;
}

const Console::ScreenBuffer& Console::displayedScreen() const {
  return biosMode_ == monochromeMode ? monochromeBuffer_ : colourBuffer_;
}

Console::ScreenBuffer& Console::displayedBuffer() {
  return biosMode_ == monochromeMode ? monochromeBuffer_ : colourBuffer_;
}

std::uint8_t Console::cellCharacter(int column, int row) const {
  return displayedScreen()[cellOffset(column, row)];
}

std::uint8_t Console::cellAttribute(int column, int row) const {
  return displayedScreen()[cellOffset(column, row) + 1];
}

void Console::setStatusLine(std::string_view text, std::uint8_t attribute) {
  // Longer text is cut to the array. A shorter text leaves old bytes behind it, so only the first
  // statusLength_ bytes are valid.
  statusLength_ = std::min(text.size(), statusLine_.size());
  std::copy_n(text.begin(), statusLength_, statusLine_.begin());
  statusAttribute_ = attribute;
  presenter_.screenChanged();
}

void Console::placeCursor(int column, int row) {
  // Positions here are absolute and clamped to the whole screen, so the cursor may land outside
  // the window; the presenter is not notified.
  cursorColumn_ = std::clamp(column, 1, columns);
  cursorRow_ = std::clamp(row, 1, rows);
}

}  // namespace pithy
