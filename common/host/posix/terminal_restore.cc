// SPDX-License-Identifier: MIT
#include "common/host/posix/terminal_restore.h"

namespace pithy {
namespace {

// Appends to a fixed buffer without the library, so that a signal handler may use it.
class FixedText {
 public:
  FixedText(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}
  void add(const char* text) {
    while (*text != '\0') addChar(*text++);
  }
  void addNumber(long value) {
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && count < 20);
    while (count > 0) addChar(digits[--count]);
  }
  std::size_t length() const { return length_; }

 private:
  void addChar(char c) {
    if (length_ < size_) buffer_[length_++] = c;
  }
  char* buffer_;
  std::size_t size_;
  std::size_t length_ = 0;
};

}  // namespace

std::size_t formatTerminalRestore(const TerminalExitState& state, bool interrupted, char* buffer,
                                  std::size_t size) {
  FixedText text(buffer, size);
  if (interrupted) text.add("\x18");
  if (state.attributesSet || interrupted) text.add("\x1b[0m");
  if (state.fullScreen) {
    if (interrupted) text.add("\x1b[?7h");
    // CUP to column 1 of the last row in use, then a line feed: the terminal scrolls only when
    // that row is its last, also when it has shrunk since (CUP stops at the last row).
    text.add("\x1b[");
    text.addNumber(state.lastRowInUse > 0 ? state.lastRowInUse : 1);
    text.add(";1H");
    if (state.lastRowInUse > 0) text.add("\n");
  } else if (state.lineOpen) {
    text.add("\r\n");
  }
  if (state.cursorHidden) text.add("\x1b[?25h");
  if (state.shapeSet) text.add("\x1b[0 q");
  return text.length();
}

}  // namespace pithy
