// SPDX-License-Identifier: MIT
#include "common/headless_presenter.h"

#include "common/cp437.h"

namespace pithy {
namespace {

std::string trimmedUtf8(const std::string& line) {
  const std::size_t end = line.find_last_not_of(' ');
  // A line of blanks only finds no last character and becomes empty text.
  return cp437ToUtf8(std::string_view(line).substr(0, end == std::string::npos ? 0 : end + 1));
}

}  // namespace

void LineResolver::feed(std::string_view bytes) {
  for (char c : bytes) {
    switch (c) {
      case '\r': column_ = 0; break;
      case '\b':
        if (column_ > 0) --column_;
        break;
      case '\a': break;
      case '\n':
        done_.push_back(std::move(line_));
        // LF moves down without returning to the left, so the new line is padded up to the column:
        // "ab\ncd" gives "ab" and "  cd", while "ab\r\ncd" gives "ab" and "cd".
        line_.assign(column_, ' ');
        break;
      default:
        // After CR or BS the column lies inside the line and characters overwrite what stood
        // there: "abc\rX" leaves "Xbc".
        if (column_ < line_.size()) {
          line_[column_] = c;
        } else {
          line_.resize(column_, ' ');
          line_.push_back(c);
        }
        ++column_;
    }
  }
}

std::vector<std::string> LineResolver::takeLines() {
  std::vector<std::string> lines;
  lines.swap(done_);
  return lines;
}

HeadlessTranscript::~HeadlessTranscript() {
  const std::string& rest = lines_.pendingLine();
  // A last line without LF is still printed; one that holds only the padding from an earlier LF is
  // not.
  if (rest.find_first_not_of(' ') != std::string::npos) emit(rest);
  flush();
}

void HeadlessTranscript::textWritten(std::string_view bytes, std::uint8_t) {
  lines_.feed(bytes);
  if (bytes.find('\n') != std::string_view::npos) {
    for (const std::string& line : lines_.takeLines()) emit(line);
  }
}

void HeadlessTranscript::flush() {
  if (!logClosed_ && std::fflush(out_) != 0) logClosed_ = true;
}

void HeadlessTranscript::emit(const std::string& line) {
  if (logClosed_) return;
  const std::string text = trimmedUtf8(line) + lineEnd_;
  // Output is buffered, so a failed write may show only in flush(), which sets the same flag.
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::ferror(out_)) logClosed_ = true;
}

std::vector<std::string> screenAsUtf8Lines(const Console& console) {
  std::vector<std::string> lines;
  for (int row = 1; row <= Console::rows; ++row) {
    std::string cells;
    for (int column = 1; column <= Console::columns; ++column) {
      cells.push_back(static_cast<char>(console.cellCharacter(column, row)));
    }
    lines.push_back(trimmedUtf8(cells));
  }
  return lines;
}

// The console is read here unless printScreen() ran before, so it must outlive this presenter.
FinalScreenPresenter::~FinalScreenPresenter() { printScreen(); }

void FinalScreenPresenter::printScreen() {
  // A call before attach() leaves printed_ unset, so a later one can still print.
  if (printed_ || console_ == nullptr) return;
  printed_ = true;
  for (const std::string& line : screenAsUtf8Lines(*console_)) {
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fwrite(lineEnd_.data(), 1, lineEnd_.size(), out_);
  }
  std::fflush(out_);
}

}  // namespace pithy
