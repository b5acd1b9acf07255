// SPDX-License-Identifier: MIT
#include "common/small_screen_notice.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace pithy {

// Tests a window against the size a program needs, words the notice for one that is too small and
// wraps it to the window's width, gathering words into a line until the next would overflow it or
// a full stop closes it.
std::string smallScreenNotice(int columns, int rows, ScreenNeed needed) {
  return "This window is " + std::to_string(columns) + "x" + std::to_string(rows) + "; it needs " +
         std::to_string(needed.columns) + "x" + std::to_string(needed.rows) + ". Make it larger to go on.";
}

bool screenIsLargeEnough(int columns, int rows, ScreenNeed needed) {
  return columns >= needed.columns && rows >= needed.rows;
}

std::vector<std::string> smallScreenNoticeLines(int columns, int rows, ScreenNeed needed) {
  const std::string notice = smallScreenNotice(columns, rows, needed);
  const std::string_view text = notice;
  // At least 1: with a width of 0 the loop that cuts long words would never shorten them and never
  // end.
  const std::size_t width = static_cast<std::size_t>(std::max(columns - 1, 1));
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    // At 20 columns the width is 19: "This window is" and "20x10;" need 14 + 1 + 6 = 21, so the
    // line is closed first. This also keeps the pieces of an overlong word behind the text before
    // it.
    if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(std::exchange(line, {}));
    while (word.size() > width) {
      lines.emplace_back(word.substr(0, width));
      word.remove_prefix(width);
    }
    if (!line.empty()) line.push_back(' ');
    line += word;
    if (line.ends_with('.')) lines.push_back(std::exchange(line, {}));
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace pithy
