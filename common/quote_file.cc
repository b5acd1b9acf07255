// SPDX-License-Identifier: MIT
// The quote reader: PITHY.BBS through a fixed buffer, by the line rules of quote_file.h.
//
// The buffer keeps the byte read just before its contents in front of them, so that whether a
// "*" starts a line can be told from the byte before it even across a refill: a line starts at
// the start of the text and after every carriage return or line feed (a line feed either ends a
// line of its own or completes a carriage return's line end). Positions below are byte offsets
// into `storage`, whose block starts on a 64-byte boundary after that history.
//
// Each search over the block looks for what it stops at and for Ctrl-Z together, in one pass
// (byte_search.h): a line end is a carriage return or a line feed, found by one search, and the
// bulk skip looks for a "*" that starts a line. A Ctrl-Z ends the text where the first search
// meets it, which is before any byte after it is used: every byte the reader passes is either one
// a search went over, or a line end or "*" it has just found.
#include "common/quote_file.h"

#include <array>
#include <span>

#include "common/byte_search.h"

namespace pithy {
namespace {

constexpr char carriageReturn = '\r';
constexpr char lineFeed = '\n';
constexpr char ctrlZ = '\x1A';
constexpr char separatorMark = '*';
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
// The block starts this far into the storage, on a boundary of the widest search kernel; the
// byte right before it is the history.
constexpr std::size_t blockStart = 64;
constexpr std::size_t history = blockStart - 1;

constexpr ByteSet lineEndOrCtrlZ{carriageReturn, lineFeed, ctrlZ};

enum class LineEnd { crLf, cr, lf };

}  // namespace

struct QuoteFile::Reader {
  explicit Reader(std::string_view dosName) : input(dosName) { startAtFirstLine(); }

  void startAtFirstLine() {
    // What stands before the first byte reads as a line end, so the file starts with a line.
    storage[history] = lineFeed;
    pos = end = blockStart;
    textEnded = false;
    atFileStart = true;
    layout = QuoteFileLayout{};
  }

  // Called when every byte of the buffer has been used: reads blocks until one holds text.
  // False when the text has ended.
  bool refill() {
    while (!textEnded) {
      if (end > blockStart) storage[history] = storage[end - 1];
      readBlock();
      if (pos < end) return true;
    }
    return false;
  }

  // Reads the next block; at the start of the file without its byte-order mark.
  void readBlock() {
    char* const block = storage.data() + blockStart;
    const std::size_t got =
        atFileStart ? readFirstBlock(block) : input.read(std::span(block, quoteFileBufferBytes));
    if (got == 0) textEnded = true;
    pos = blockStart;
    end = blockStart + got;
    if (atFileStart) passByteOrderMark();
    atFileStart = false;
  }

  // The first block holds at least the length of a byte-order mark, unless the file is shorter.
  std::size_t readFirstBlock(char* block) {
    std::size_t got = 0;
    while (got < byteOrderMark.size()) {
      const std::size_t n = input.read(std::span(block + got, quoteFileBufferBytes - got));
      if (n == 0) break;
      got += n;
    }
    return got;
  }

  // The mark's last byte becomes the history of the first line: a line end, as at any file start.
  void passByteOrderMark() {
    if (std::string_view(storage.data() + pos, end - pos).starts_with(byteOrderMark)) {
      pos += byteOrderMark.size();
      storage[pos - 1] = lineFeed;
      layout.byteOrderMark = true;
    }
  }

  // The text ends at `at`, a Ctrl-Z: nothing from there on is ever read.
  void endTextAt(std::size_t at) {
    end = at;
    textEnded = layout.endedAtCtrlZ = true;
  }

  bool atEndOfText() {
    if (pos == end && !refill()) return true;
    if (storage[pos] != ctrlZ) return false;
    endTextAt(pos);
    return true;
  }

  // The first byte of `set` from `from` on in the buffer, or `end`. A Ctrl-Z in the set ends the
  // text there, and the search gives `end`, as for a buffer that holds none of the set.
  std::size_t find(std::size_t from, const ByteSet& set) {
    const char* const base = storage.data();
    const auto at = static_cast<std::size_t>(findFirstOf(base + from, base + end, set) - base);
    if (at < end && storage[at] == ctrlZ) endTextAt(at);
    return at;
  }

  // Where the next carriage return or line feed stands in the buffer, or `end`.
  std::size_t findLineEnd(std::size_t from) { return find(from, lineEndOrCtrlZ); }

  // Where the next "*" that starts a line stands in the buffer, or `end`; a Ctrl-Z before it
  // ends the text.
  std::size_t findSeparator(std::size_t from) {
    const char* const base = storage.data();
    const char* const found =
        findFirstAtLineStart(base + from, base + end, separatorMark, ctrlZ, startsLine(from));
    const auto at = static_cast<std::size_t>(found - base);
    if (at < end && storage[at] == ctrlZ) endTextAt(at);
    return at;
  }

  // Passes the line end at `pos`: a line feed alone, or a carriage return with the line feed
  // that may follow it, also across a refill.
  LineEnd passLineEnd() {
    if (storage[pos++] == lineFeed) return LineEnd::lf;
    if (pos == end && !refill()) return LineEnd::cr;
    if (storage[pos] != lineFeed) return LineEnd::cr;
    ++pos;
    return LineEnd::crLf;
  }

  bool atLineEnd() const { return storage[pos] == carriageReturn || storage[pos] == lineFeed; }

  // Skips the rest of the current line and its line end. The rest of a separator line is most
  // often nothing, so a line end right at `pos` is taken without a search.
  void skipRestOfLine() {
    for (;;) {
      if (pos == end && !refill()) return;
      if (!atLineEnd()) pos = findLineEnd(pos);
      if (pos < end) {
        passLineEnd();
        return;
      }
    }
  }

  QuoteLine readLine() {
    QuoteLine line;
    for (;;) {
      if (pos == end && !refill()) return line;
      const std::size_t lineEnd = findLineEnd(pos);
      line.append(std::string_view(storage.data() + pos, lineEnd - pos));  // cut at 80 characters
      pos = lineEnd;
      if (lineEnd < end) {
        passLineEnd();
        return line;
      }
    }
  }

  bool startsLine(std::size_t at) const {
    return storage[at - 1] == carriageReturn || storage[at - 1] == lineFeed;
  }

  // Moves from separator line to separator line instead of from line to line: a line that does
  // not start with "*" can be neither a separator line nor the end of the search, so passing it
  // unseen changes nothing. The search (byte_search.h) tells a "*" inside a line by the byte
  // before it and passes it over; only after a separator line is its line end sought. The search
  // starts at a line start.
  SeparatorSkip skipSeparators(std::uint64_t wanted) {
    SeparatorSkip skip;
    if (wanted == 0) {
      skip.found = true;
      return skip;
    }
    while (pos < end || refill()) {
      const std::size_t at = findSeparator(pos);
      if (at == end) {
        pos = end;
        continue;
      }
      pos = at + 1;
      skipRestOfLine();
      ++skip.separatorsRead;
      skip.lastLineWasSeparator = true;
      if (skip.separatorsRead == wanted) {
        skip.found = true;
        return skip;
      }
      if (atEndOfText()) return skip;
      skip.lastLineWasSeparator = false;  // another line follows it
    }
    return skip;
  }

  QuoteFileLayout survey() {
    for (;;) {
      if (pos == end && !refill()) return layout;
      pos = findLineEnd(pos);
      if (pos == end) continue;
      switch (passLineEnd()) {
        case LineEnd::crLf: ++layout.crLfLineEnds; break;
        case LineEnd::cr: ++layout.crLineEnds; break;
        case LineEnd::lf: ++layout.lfLineEnds; break;
      }
    }
  }

  InputFile input;
  // Left unset: no byte of it is read before the reader writes it.
  alignas(blockStart) std::array<char, blockStart + quoteFileBufferBytes> storage;
  std::size_t pos = blockStart;
  std::size_t end = blockStart;
  bool textEnded = false;    // the physical end or a Ctrl-Z has been met
  bool atFileStart = false;  // the next block is the first of the file
  QuoteFileLayout layout;    // what the reader has seen of the file's layout so far
};

QuoteFile::QuoteFile(std::string_view dosName) : reader_(std::make_unique<Reader>(dosName)) {}

QuoteFile::~QuoteFile() = default;

bool QuoteFile::endOfText() { return reader_->atEndOfText(); }

void QuoteFile::reopen() {
  reader_->input.rewind();
  reader_->startAtFirstLine();
}

void QuoteFile::close() {
  reader_->input.close();
  reader_->startAtFirstLine();
  reader_->textEnded = true;
}

QuoteLine readQuoteLine(QuoteFile& file) { return file.reader_->readLine(); }

bool isSeparatorLine(const QuoteLine& line) { return !line.empty() && line.front() == separatorMark; }

SeparatorSkip skipSeparatorLines(QuoteFile& file, std::uint64_t wanted) {
  return file.reader_->skipSeparators(wanted);
}

QuoteFileLayout surveyQuoteFile(QuoteFile& file) { return file.reader_->survey(); }

std::uint16_t countQuotes(QuoteFile& file) {
  const SeparatorSkip skip = skipSeparatorLines(file, UINT64_MAX);
  return static_cast<std::uint16_t>(skip.separatorsRead);
}

std::uint16_t countQuotes(std::string_view dosName) {
  QuoteFile file(dosName);
  return countQuotes(file);
}

}  // namespace pithy
