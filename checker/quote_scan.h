// SPDX-License-Identifier: MIT
// What the bytes of PITHY.BBS hold beyond its quotes: the line ends, a byte-order mark, the
// character set, control bytes, long lines, empty quotes and a Ctrl-Z with text behind it.
//
// The bytes are read once, by the line rules of common/quote_file.h: a line ends at a carriage
// return, at a line feed, or at both together (CR LF is one line end); a UTF-8 byte-order mark at
// the very start is no part of the first line; the text ends at the first Ctrl-Z; a line that
// starts with "*" is a separator line; quote n is the lines after the n-th separator line. The
// reader itself gives the count and the quotes wherever the question is what PITHY does; this
// scan gives the statistics the reader has no use for, and the tests hold the two together line
// by line, so that a quote number here is the quote PITHY takes by that number.
//
// Lines are numbered from 1 in the file; quotes from 1, quote 0 being the lines before the first
// separator line. Lengths are in bytes, as the reader cuts lines at 80 bytes; a converted length
// is the length the line has once its UTF-8 is turned into PC characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pithy {

// Where a line stands.
struct LinePlace {
  std::uint64_t fileLine = 0;
  std::uint64_t quote = 0;
};

// Quote lines that share a property: how many there are, and the first of them with its length
// or its byte.
struct LineTally {
  std::uint64_t lines = 0;
  LinePlace first;
  std::uint64_t firstValue = 0;
  void note(const LinePlace& place, std::uint64_t value);
};

struct QuoteScan {
  std::uint64_t fileBytes = 0;  // every byte, a Ctrl-Z and what follows it included
  bool byteOrderMark = false;

  // The first Ctrl-Z and what stands behind it: text (anything but line ends, blanks and more
  // Ctrl-Zs) and separator lines that no program reads.
  bool ctrlZ = false;
  LinePlace ctrlZPlace;
  std::uint64_t textBytesAfterCtrlZ = 0;
  std::uint64_t separatorsAfterCtrlZ = 0;

  // Line ends: CR LF, a line feed alone, a carriage return alone; the last line may have none.
  std::uint64_t crLf = 0;
  std::uint64_t lfAlone = 0;
  std::uint64_t crAlone = 0;
  std::uint64_t crCrLf = 0;  // a carriage return alone right before a CR LF: an empty line more

  std::uint64_t lines = 0;  // as readQuoteLine gives them: an empty file has one empty line
  std::uint64_t separators = 0;
  bool firstLineIsSeparator = false;
  bool lastLineIsSeparator = false;
  bool textBeforeFirstSeparator = false;  // a line that is not blank before the first separator line
  bool textAfterLastSeparator = false;    // a quote after the last separator line

  // The character set, the byte-order mark left out.
  std::uint64_t highBytes = 0;       // bytes above 7F
  std::uint64_t utf8Characters = 0;  // well-formed UTF-8 sequences of two or more bytes
  std::uint64_t malformedBytes = 0;  // bytes above 7F outside a well-formed sequence
  LinePlace firstUtf8;               // the line of the first well-formed sequence

  // Quote lines, separator lines left out: longer than 80 (cut), exactly 80 (wraps with the
  // blank in front), control bytes other than a tab (the first byte noted).
  LineTally cut;
  LineTally wraps;
  LineTally cutConverted;
  LineTally wrapsConverted;
  LineTally controls;

  // Quotes between two separator lines with no line that is not blank.
  std::uint64_t emptyQuotes = 0;
  std::vector<std::uint64_t> firstEmptyQuotes;  // the numbers of the first few

  bool isUtf8() const { return utf8Characters > 0 && malformedBytes == 0; }
};

inline constexpr std::size_t emptyQuotesNamed = 5;

// A line as the scan saw it, for the tests that hold the scan against the reader: its first 80
// bytes, as readQuoteLine gives it.
struct ScannedLine {
  std::string text;
  bool separator = false;
  std::uint64_t quote = 0;
  friend bool operator==(const ScannedLine&, const ScannedLine&) = default;
};

// Reads the file through the host's files; a failure is a RuntimeError.
QuoteScan scanQuoteFile(std::string_view dosName, std::vector<ScannedLine>* lines = nullptr);
QuoteScan scanQuoteBytes(std::string_view bytes, std::vector<ScannedLine>* lines = nullptr);

}  // namespace pithy
