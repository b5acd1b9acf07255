// SPDX-License-Identifier: MIT
// The quote reader: PITHY.BBS through a fixed buffer, by the line rules of quote_file.h.
//
// The buffer keeps the two bytes read just before its contents in front of them, so that whether
// a "*" starts a line can be told from the bytes before it even across a refill: a line starts
// at the start of the file, after a carriage return, or after a carriage return and line feed.
// Positions below are byte offsets into `storage`, whose first two bytes are that history.
#include "common/quote_file.h"

#include <array>
#include <cstring>
#include <span>

namespace pithy {
namespace {

constexpr char carriageReturn = '\r';
constexpr char lineFeed = '\n';
constexpr char ctrlZ = '\x1A';
constexpr char separatorMark = '*';
constexpr std::size_t historyBytes = 2;

}  // namespace

struct QuoteFile::Reader {
  explicit Reader(std::string_view dosName) : input(dosName) { startAtFirstLine(); }

  void startAtFirstLine() {
    // What stands before the first byte reads as a line end, so the file starts with a line.
    storage[0] = carriageReturn;
    storage[1] = lineFeed;
    pos = end = historyBytes;
    textEnded = false;
  }

  // Called when every byte of the buffer has been used: reads the next block, cut at a Ctrl-Z.
  // False when the text has ended.
  bool refill() {
    if (textEnded) return false;
    keepHistory();
    std::size_t got = input.read(std::span(storage.data() + historyBytes, quoteFileBufferBytes));
    if (const void* z = std::memchr(storage.data() + historyBytes, ctrlZ, got)) {
      got = static_cast<std::size_t>(static_cast<const char*>(z) - (storage.data() + historyBytes));
      textEnded = true;  // nothing after a Ctrl-Z is ever read
    }
    if (got == 0) {
      textEnded = true;
      pos = end = historyBytes;
      return false;
    }
    pos = historyBytes;
    end = historyBytes + got;
    return true;
  }

  void keepHistory() {
    const std::size_t used = end - historyBytes;
    if (used >= 2) {
      storage[0] = storage[end - 2];
      storage[1] = storage[end - 1];
    } else if (used == 1) {
      storage[0] = storage[1];
      storage[1] = storage[end - 1];
    }
  }

  bool atEndOfText() { return pos == end && !refill(); }

  // Where the next carriage return stands in the buffer, or `end`.
  std::size_t findCarriageReturn(std::size_t from) const {
    const void* cr = std::memchr(storage.data() + from, carriageReturn, end - from);
    return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - storage.data()) : end;
  }

  // Consumes a carriage return's line feed, if one follows it.
  void skipLineFeed() {
    if (pos == end && !refill()) return;
    if (storage[pos] == lineFeed) ++pos;
  }

  // Skips the rest of the current line and its line end.
  void skipRestOfLine() {
    for (;;) {
      if (pos == end && !refill()) return;
      const std::size_t cr = findCarriageReturn(pos);
      pos = cr;
      if (cr < end) {
        ++pos;
        skipLineFeed();
        return;
      }
    }
  }

  QuoteLine readLine() {
    QuoteLine line;
    for (;;) {
      if (pos == end && !refill()) return line;
      const std::size_t cr = findCarriageReturn(pos);
      line.append(std::string_view(storage.data() + pos, cr - pos));  // cut at 80 characters
      pos = cr;
      if (cr < end) {
        ++pos;
        skipLineFeed();
        return line;
      }
    }
  }

  bool startsLine(std::size_t at) const {
    return storage[at - 1] == carriageReturn ||
           (storage[at - 1] == lineFeed && storage[at - 2] == carriageReturn);
  }

  // Moves from "*" to "*" with memchr instead of from line to line: a line that holds no "*" can
  // be neither a separator line nor the end of the search, so passing it unseen changes nothing.
  // A "*" inside a line sends the search on to that line's end, so it costs one more search at
  // most per line. The search starts at a line start.
  SeparatorSkip skipSeparators(std::uint64_t wanted) {
    SeparatorSkip skip;
    if (wanted == 0) {
      skip.found = true;
      return skip;
    }
    while (pos < end || refill()) {
      const void* star = std::memchr(storage.data() + pos, separatorMark, end - pos);
      if (!star) {
        pos = end;
        continue;
      }
      const auto at = static_cast<std::size_t>(static_cast<const char*>(star) - storage.data());
      const bool separator = startsLine(at);
      pos = at + 1;
      skipRestOfLine();
      if (!separator) continue;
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

  InputFile input;
  std::array<char, historyBytes + quoteFileBufferBytes> storage{};
  std::size_t pos = historyBytes;
  std::size_t end = historyBytes;
  bool textEnded = false;  // the physical end or a Ctrl-Z is in the buffer or behind it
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

std::uint16_t countQuotes(QuoteFile& file) {
  const SeparatorSkip skip = skipSeparatorLines(file, UINT64_MAX);
  return static_cast<std::uint16_t>(skip.separatorsRead);
}

std::uint16_t countQuotes(std::string_view dosName) {
  QuoteFile file(dosName);
  return countQuotes(file);
}

}  // namespace pithy
