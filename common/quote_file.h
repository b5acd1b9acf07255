// SPDX-License-Identifier: MIT
// PITHY.BBS, the sysop's quote file, read by the same rules wherever it is read.
//
// A line is the run of characters up to a line end: a carriage return and the line feed right
// after it, a carriage return alone, or a line feed alone, so files from DOS, old Macs and every
// Linux editor read alike. The UTF-8 byte-order mark (EF BB BF) at the very start of the file is
// no part of its text. The text ends at the physical end of the file or at the first Ctrl-Z.
// Every line is read into 80 characters and the rest of it is skipped. A separator line starts
// with "*"; quote n is the lines after the n-th separator line, up to the next one.
//
// The file is read through a fixed buffer, never whole. Besides the line by line reader there is
// a bulk skip that passes a number of separator lines without building the lines in between; it
// leaves the file exactly where reading line by line would have left it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/host_files.h"
#include "common/short_string.h"

namespace pithy {

using QuoteLine = ShortString<80>;
struct SeparatorSkip;
struct QuoteFileLayout;

// Bytes read from the file at a time. Any size gives the same lines; this one keeps the number of
// reads low on files of hundreds of megabytes (each read costs the system a look-up per page as
// well as the copy), and the block in the processor's cache from the read to the search. The fuzz
// targets' build reads less at a time (PITHY_QUOTE_FILE_BUFFER_BYTES), so that their files cross
// many refills.
#ifndef PITHY_QUOTE_FILE_BUFFER_BYTES
#define PITHY_QUOTE_FILE_BUFFER_BYTES (std::size_t{128} * 1024)
#endif
inline constexpr std::size_t quoteFileBufferBytes = PITHY_QUOTE_FILE_BUFFER_BYTES;

class QuoteFile {
 public:
  // Opens the file for reading; a failure is a RuntimeError.
  explicit QuoteFile(std::string_view dosName);
  ~QuoteFile();
  QuoteFile(const QuoteFile&) = delete;
  QuoteFile& operator=(const QuoteFile&) = delete;

  // True when no character remains before the physical end or a Ctrl-Z.
  bool endOfText();
  // Back to the first line (after a byte-order mark, as at the open).
  void reopen();
  void close();

 private:
  friend QuoteLine readQuoteLine(QuoteFile& file);
  friend SeparatorSkip skipSeparatorLines(QuoteFile& file, std::uint64_t wanted);
  friend QuoteFileLayout surveyQuoteFile(QuoteFile& file);
  struct Reader;
  std::unique_ptr<Reader> reader_;
};

// The next line; an empty line when none is left (not an error).
QuoteLine readQuoteLine(QuoteFile& file);
bool isSeparatorLine(const QuoteLine& line);

// How far skipSeparatorLines went.
struct SeparatorSkip {
  std::uint64_t separatorsRead = 0;
  bool found = false;                 // stopped right after the wanted separator line
  bool lastLineWasSeparator = false;  // the last line passed was a separator line
};

// Reads on from a line start as readQuoteLine would, line after line, until `wanted` separator
// lines have been read or the text ends, and leaves the file after the last line read.
SeparatorSkip skipSeparatorLines(QuoteFile& file, std::uint64_t wanted);

// The number of separator lines from here to the end of the text, as a 16-bit count.
std::uint16_t countQuotes(QuoteFile& file);
std::uint16_t countQuotes(std::string_view dosName);

// How a file is written beyond its lines, for a report to the sysop: which line ends it uses, and
// what the readers pass over unseen.
struct QuoteFileLayout {
  std::uint64_t crLfLineEnds = 0;  // a carriage return and a line feed
  std::uint64_t crLineEnds = 0;    // a carriage return alone
  std::uint64_t lfLineEnds = 0;    // a line feed alone
  bool byteOrderMark = false;      // the file starts with the UTF-8 byte-order mark
  bool endedAtCtrlZ = false;       // a Ctrl-Z ended the text; nothing after it is read
};

// Reads on from a line start to the end of the text, counting the line ends passed, and leaves
// the file there (reopen() goes back). A pass of its own: the other readers count nothing.
QuoteFileLayout surveyQuoteFile(QuoteFile& file);

}  // namespace pithy
