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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf16_text.h"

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

// Line numbers that share a property: how many, and the first few of them.
struct NumberedLines {
  std::uint64_t count = 0;
  std::vector<std::uint64_t> first;
  void note(std::uint64_t fileLine);
};

inline constexpr std::size_t linesNamed = 5;

// File lines from `first` to `last`, both included.
struct LineRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  friend bool operator==(const LineRange&, const LineRange&) = default;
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

  // The character set, the byte-order mark left out. Each line is judged by the rules of
  // quote_encoding.h. The whole file is UTF-8 when every line meets rules 1 and 2, no line fails
  // rule 4, and one line meets rule 3 or the file starts with the byte-order mark: then --fix
  // converts every line, also one whose two-byte letters stand alone. Otherwise the quote lines
  // that are UTF-8 beyond doubt are converted one by one, and those in doubt keep their bytes
  // (separator lines, never shown, are left out of both), as do those that a PC cannot show.
  std::uint64_t highBytes = 0;       // bytes above 7F
  std::uint64_t utf8Characters = 0;  // well-formed UTF-8 sequences of two or more bytes
  std::uint64_t malformedBytes = 0;  // bytes above 7F outside a well-formed sequence
  LinePlace firstUtf8;               // the line of the first well-formed sequence
  bool wholeFileUtf8 = false;
  NumberedLines utf8Lines;  // quote lines that are UTF-8 beyond doubt, where the file as a whole is not
  std::uint64_t utf8LineCharacters = 0;  // the characters outside ASCII in them
  NumberedLines linesInDoubt;            // quote lines in doubt, where the file as a whole is not UTF-8
  // Quote lines that are UTF-8 beyond doubt but hold characters a PC cannot show (rule 5), in any
  // file: they keep their bytes, and a file with one is never UTF-8 as a whole (rule 2). The
  // characters that fail rule 2 in them, and the first of those with its line.
  NumberedLines unshowableLines;
  std::uint64_t unshowableCharacters = 0;
  char32_t firstUnshowable = 0;
  std::uint64_t firstUnshowableLine = 0;
  // The lines --fix converts: all of a UTF-8 file, else the UTF-8 lines, as runs of lines (the
  // lines of ASCII between two of them joined in: they convert to themselves).
  std::vector<LineRange> linesToConvert;
  // After the byte-order mark the text begins with EF BB BF once more: PITHY passes over the
  // mark and shows those bytes, so the mark must stay.
  bool textStartsWithMarkBytes = false;
  // The first bytes read as UTF-16 (common/utf16_text.h); what else the scan says then is about
  // bytes, not characters, and quote_check.cc reads the file as UTF-16 instead.
  Utf16Form utf16;

  // Quote lines, separator lines left out: longer than 80 (cut), exactly 80 (wraps with the
  // blank in front), control bytes other than a tab (the first byte noted).
  LineTally cut;
  LineTally wraps;
  LineTally cutConverted;  // as the lines are once --fix converted what it converts
  LineTally wrapsConverted;
  LineTally controls;

  // Quotes between two separator lines with no line that is not blank.
  std::uint64_t emptyQuotes = 0;
  std::vector<std::uint64_t> firstEmptyQuotes;  // the numbers of the first few

  bool isUtf8() const { return wholeFileUtf8; }
  // Some of the text is UTF-8 beyond doubt: --fix converts it.
  bool convertsUtf8() const { return wholeFileUtf8 || utf8Lines.count > 0; }
  // The byte-order mark can go: PITHY shows the same text without it.
  bool byteOrderMarkDroppable() const { return byteOrderMark && !textStartsWithMarkBytes; }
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

// The scan of bytes that come piece by piece, for a reader that has them already (--fix, which
// copies the file as it reads it). The same scan as scanQuoteBytes of all the pieces together.
class QuoteScanner;
class QuoteScanStream {
 public:
  QuoteScanStream();
  ~QuoteScanStream();
  QuoteScanStream(const QuoteScanStream&) = delete;
  QuoteScanStream& operator=(const QuoteScanStream&) = delete;
  void feed(std::string_view bytes);
  QuoteScan finish();

 private:
  void start();
  std::unique_ptr<QuoteScanner> scanner_;
  std::string head_;  // the first bytes, held until there are enough of them to tell UTF-16
  bool started_ = false;
};

// True when two scans lead --fix to the same changes: a file that a scan read as this one did
// has not changed in anything --fix looks at.
bool sameRepairs(const QuoteScan& a, const QuoteScan& b);

// Reads the file through the host's files; a failure is a RuntimeError.
QuoteScan scanQuoteFile(std::string_view dosName, std::vector<ScannedLine>* lines = nullptr);
QuoteScan scanQuoteBytes(std::string_view bytes, std::vector<ScannedLine>* lines = nullptr);

}  // namespace pithy
