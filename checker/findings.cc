// SPDX-License-Identifier: MIT
#include "checker/findings.h"

#include <algorithm>

namespace pithy {

// Each text is padded to eight columns, so that findings line up and wrapped lines can be indented
// by indentWidth. A new mark must keep that width.
std::string_view markText(Mark mark) {
  switch (mark) {
    case Mark::ok: return "ok      ";
    case Mark::warning: return "warning ";
    case Mark::error: return "error   ";
    case Mark::fixed: return "fixed   ";
  }
  // Reached only by a value that is none of the marks above.
  return "";
}

namespace {

// A line that filled all 80 columns would leave the cursor on the next row before its line end,
// and so a blank row below it: screen lines stop one column short.
constexpr std::size_t screenLineWidth = 79;
constexpr std::size_t indentWidth = 8;  // the width of a mark

}  // namespace

// The first line holds up to 79 characters; later ones hold 8 spaces and up to 71 more, 79 again.
// An empty line gives one empty string, so the result is never empty.
std::vector<std::string> wrappedForScreen(std::string_view line) {
  std::vector<std::string> lines;
  std::string_view rest = line;
  std::size_t room = screenLineWidth;
  while (rest.size() > room) {
    // The search starts at index room, one past the last column, so a word that ends exactly at
    // the edge stays whole.
    std::size_t cut = rest.rfind(' ', room);
    // A space in the mark's columns is no place to break, or the mark would stand alone above its
    // text. With no usable space a long word is cut at the edge; cut is thus above zero and the
    // loop always advances.
    if (cut == std::string_view::npos || cut <= indentWidth) cut = room;
    lines.emplace_back(lines.empty() ? std::string() : std::string(indentWidth, ' '));
    lines.back().append(rest.substr(0, cut));
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    room = screenLineWidth - indentWidth;
  }
  lines.emplace_back(lines.empty() ? std::string() : std::string(indentWidth, ' '));
  lines.back().append(rest);
  return lines;
}

// The console gets the printable form, but the finding is stored with its text as given. Without a
// console nothing is written, yet the counts and the exit status work the same. The text is moved
// last, after the line has been built from it.
void Findings::add(Mark mark, std::string text) {
  if (console_) {
    const std::string line = std::string(markText(mark)) + printable(text);
    if (layout_ == FindingLayout::wrappedForScreen) {
      for (const std::string& part : wrappedForScreen(line)) console_->writeLine(part);
    } else {
      console_->writeLine(line);
    }
  }
  findings_.push_back(Finding{mark, std::move(text)});
}

std::size_t Findings::count(Mark mark) const {
  return static_cast<std::size_t>(
      std::count_if(findings_.begin(), findings_.end(), [mark](const Finding& f) { return f.mark == mark; }));
}

// One error outranks any number of warnings; ok and fixed findings leave the status at
// exitAllWell.
int Findings::exitStatus() const {
  if (count(Mark::error) > 0) return exitErrors;
  if (count(Mark::warning) > 0) return exitWarnings;
  return exitAllWell;
}

// Two errors and one warning give "PITHYCHK: 2 errors, 1 warning."; a kind with no findings is
// left out.
std::string Findings::summary() const {
  const std::size_t errors = count(Mark::error);
  const std::size_t warnings = count(Mark::warning);
  if (errors == 0 && warnings == 0) return "PITHYCHK: all is well.";
  std::string text = "PITHYCHK: ";
  if (errors > 0) text += plural(errors, "error", "errors");
  if (errors > 0 && warnings > 0) text += ", ";
  if (warnings > 0) text += plural(warnings, "warning", "warnings");
  return text + ".";
}

// Only 1 takes the singular, so 0 reads as "0 errors".
std::string plural(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// A tab becomes one space and other bytes below 0x20 become a caret pair: 0x1B gives ^[ as 0x1B +
// 0x40 is 0x5B. Bytes from 0x20 up, 0x7F included, pass unchanged.
std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\t') {
      out.push_back(' ');
    } else if (byte < 0x20) {
      out.push_back('^');
      out.push_back(static_cast<char>(byte + 0x40));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {

// The numbers may be only the first few of total. For 3, 5 and 9 a total of 3 gives "quotes 3, 5
// and 9", and a total of 7 gives "quotes 3, 5, 9 and 4 more".
std::string numberList(std::string_view one, std::string_view many, const std::vector<std::uint64_t>& numbers,
                       std::uint64_t total) {
  std::string text = std::string(total == 1 ? one : many) + " ";
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    // The last number is joined by "and" only when the list is complete; otherwise that word
    // belongs to the "more" part.
    if (i > 0) text += (i + 1 == numbers.size() && total == numbers.size()) ? " and " : ", ";
    text += std::to_string(numbers[i]);
  }
  if (total > numbers.size()) text += " and " + std::to_string(total - numbers.size()) + " more";
  return text;
}

}  // namespace

std::string quoteList(const std::vector<std::uint64_t>& numbers, std::uint64_t total) {
  return numberList("quote", "quotes", numbers, total);
}

std::string lineList(const std::vector<std::uint64_t>& numbers, std::uint64_t total) {
  return numberList("line", "lines", numbers, total);
}

// Two digits a byte, high half first: 0x0A and 0xFF give "0A FF". No bytes give an empty text.
std::string hexText(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

std::string quotedLine(std::string line) {
  constexpr std::size_t longest = 50;
  if (line.empty()) return "an empty quote";
  // A line of 50 bytes is kept whole; one of 51 is cut to 47 and three dots, 50 again before the
  // quotation marks.
  if (line.size() > longest) line = line.substr(0, longest - 3) + "...";
  return "\"" + line + "\"";
}

}  // namespace pithy
