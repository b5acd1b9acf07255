// SPDX-License-Identifier: MIT
// The findings of a board check: one line each, marked ok, warning or error (or fixed, for what
// --fix changed), written to the console as they are found, and the exit status they add up to,
// as a monitoring check's: 0 all is well, 1 warnings only, 2 an error.
//
// A line reads "<mark> <subject>: <what was found>; <what it does>. <what to do>.", the mark
// padded to one width so that the subjects stand in one column. In a log or a pipe each finding
// is one line, for grep and monitoring; on a terminal's 80 columns a long one is broken where its
// words break, the lines after the first indented to the subjects' column.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"

namespace pithy {

enum class Mark { ok, warning, error, fixed };

inline constexpr int exitAllWell = 0;
inline constexpr int exitWarnings = 1;
inline constexpr int exitErrors = 2;
inline constexpr int exitBadArgument = 64;  // EX_USAGE

struct Finding {
  Mark mark;
  std::string text;
};

// The mark as it stands at the start of a line, padded: "ok      ", "warning ", "error   ".
std::string_view markText(Mark mark);

enum class FindingLayout { oneLinePerFinding, wrappedForScreen };

class Findings {
 public:
  // Findings are written to the console as they come; a silent list only keeps them.
  explicit Findings(Console* console, FindingLayout layout = FindingLayout::oneLinePerFinding)
      : console_(console), layout_(layout) {}

  void add(Mark mark, std::string text);
  void ok(std::string text) { add(Mark::ok, std::move(text)); }
  void warning(std::string text) { add(Mark::warning, std::move(text)); }
  void error(std::string text) { add(Mark::error, std::move(text)); }

  const std::vector<Finding>& all() const { return findings_; }
  std::size_t count(Mark mark) const;
  int exitStatus() const;
  // The closing line: "PITHYCHK: all is well." or how many errors and warnings there are.
  std::string summary() const;

 private:
  Console* console_;
  FindingLayout layout_;
  std::vector<Finding> findings_;
};

// A marked line as it stands on an 80-column screen: broken before the last column where a blank
// allows (a word longer than the room is cut), each line after the first indented under the text.
std::vector<std::string> wrappedForScreen(std::string_view line);

// Numbers and texts in the findings' own form.
std::string plural(std::uint64_t count, std::string_view one, std::string_view many);
// A text for the console: a control byte as ^X, a tab as a blank, so nothing in it moves the cursor.
std::string printable(std::string_view text);
// "quotes 3, 9 and 12" / "quote 3", the first few and how many more.
std::string quoteList(const std::vector<std::uint64_t>& numbers, std::uint64_t total);
// "lines 4, 9 and 12" / "line 4", the same way.
std::string lineList(const std::vector<std::uint64_t>& numbers, std::uint64_t total);
// Bytes as a table gives them: "28 00".
std::string hexText(std::span<const std::uint8_t> bytes);
// A quote's first line as a finding quotes it: in double quotes, cut to 50 characters with "...",
// or "an empty quote".
std::string quotedLine(std::string line);

}  // namespace pithy
