// SPDX-License-Identifier: MIT
// The scan of PITHY.BBS: one pass over its bytes, block by block, with the state of the line being
// read carried over. The characters of each line go to its LineJudge (quote_encoding.h), which
// keeps a UTF-8 sequence cut by the end of a block; the file's verdict is drawn from the lines'.
#include "checker/quote_scan.h"

#include <array>
#include <cstring>
#include <memory>
#include <span>

#include "checker/quote_encoding.h"
#include "common/host_files.h"
#include "common/quote_file.h"

namespace pithy {
namespace {

constexpr std::uint8_t carriageReturn = 13;
constexpr std::uint8_t lineFeed = 10;
constexpr std::uint8_t ctrlZ = 26;
constexpr std::uint8_t tab = 9;
constexpr std::uint8_t blank = ' ';
constexpr std::uint8_t separatorMark = '*';
constexpr std::uint8_t deleteCode = 0x7F;
constexpr std::uint64_t lineCapacity = 80;
constexpr std::uint64_t screenWidth = 80;  // a quote line goes out after one blank in two bulletins
constexpr std::array<std::uint8_t, 3> byteOrderMark = {0xEF, 0xBB, 0xBF};

// How the scan treats a byte.
enum ByteClass : std::uint8_t { printable, blankByte, control, crByte, lfByte, ctrlZByte, high };

constexpr std::array<ByteClass, 256> byteClasses = [] {
  std::array<ByteClass, 256> classes{};
  for (unsigned b = 0; b < 256; ++b) {
    if (b >= 0x80) classes[b] = high;
    else if (b == blank || b == tab) classes[b] = blankByte;
    else if (b == carriageReturn) classes[b] = crByte;
    else if (b == lineFeed) classes[b] = lfByte;
    else if (b == ctrlZ) classes[b] = ctrlZByte;
    else if (b < 0x20 || b == deleteCode) classes[b] = control;
    else classes[b] = printable;
  }
  return classes;
}();

}  // namespace

class QuoteScanner {
 public:
  explicit QuoteScanner(std::vector<ScannedLine>* lines) : lines_(lines) {}

  void feed(std::span<const std::uint8_t> bytes) {
    scan_.fileBytes += bytes.size();
    std::size_t pos = 0;
    while (pos < bytes.size() && !bomDecided_) matchByteOrderMark(bytes[pos++]);
    if (textEnded_) {
      readBehindCtrlZ(bytes.subspan(pos));
      return;
    }
    while (pos < bytes.size()) {
      // A run of printable ASCII and blanks: nothing in it ends the line or needs decoding.
      if (byteClasses[bytes[pos]] <= blankByte && !pendingCarriageReturn_) {
        const std::size_t start = pos;
        pos = endOfPlainRun(bytes, pos);
        addPlainBytes(bytes.subspan(start, pos - start));
        continue;
      }
      const std::uint8_t byte = bytes[pos++];
      if (!takeByte(byte)) {
        readBehindCtrlZ(bytes.subspan(pos));
        return;
      }
    }
  }

  // The first block of the file, before it is fed: what it says as UTF-16, and whether the text
  // after a byte-order mark begins with the mark's bytes again.
  void noteFileStart(std::span<const std::uint8_t> bytes) {
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    scan_.utf16 = utf16FormOf(head);
    const std::string_view mark(reinterpret_cast<const char*>(byteOrderMark.data()), byteOrderMark.size());
    scan_.textStartsWithMarkBytes = head.starts_with(mark) && head.substr(mark.size()).starts_with(mark);
  }

  QuoteScan finish() {
    if (!bomDecided_ && bomMatched_ > 0) replayHeldBytes(bomMatched_);
    if (!textEnded_) endText();
    decideEncoding();
    return std::move(scan_);
  }

 private:
  struct Line {
    std::uint64_t bytes = 0;
    int firstByte = -1;
    int firstControl = -1;
    bool nonBlank = false;
    std::string text;
  };

  // The first bytes of the file, held until they are known to be a byte-order mark or not.
  void matchByteOrderMark(std::uint8_t byte) {
    if (byte == byteOrderMark[bomMatched_]) {
      if (++bomMatched_ == byteOrderMark.size()) {
        scan_.byteOrderMark = true;
        bomDecided_ = true;
      }
      return;
    }
    const std::size_t held = bomMatched_;
    bomDecided_ = true;
    replayHeldBytes(held);
    if (!textEnded_ && !takeByte(byte)) return;
    if (textEnded_) readBehindCtrlZ(std::span(&byte, 1));
  }

  void replayHeldBytes(std::size_t held) {
    bomDecided_ = true;
    for (std::size_t i = 0; i < held && !textEnded_; ++i) takeByte(byteOrderMark[i]);
  }

  // Where a run of printable ASCII and blanks that starts at `pos` ends, noting whether it holds
  // more than blanks. Eight bytes at a time while none of them is a control byte, DEL or above
  // 7F (a tab is a control byte here and goes the slow way); then byte by byte, which gives the
  // same end.
  std::size_t endOfPlainRun(std::span<const std::uint8_t> bytes, std::size_t pos) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highBits = 0x8080808080808080ull;
    constexpr std::uint64_t blanks = ones * blank;
    if (line_.bytes == 0) line_.firstByte = bytes[pos];
    bool nonBlank = false;
    while (pos + sizeof(std::uint64_t) <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + pos, sizeof word);
      const std::uint64_t belowBlank = (word - ones * 0x20) & ~word & highBits;
      const std::uint64_t deletes =
          ((word ^ (ones * deleteCode)) - ones) & ~(word ^ (ones * deleteCode)) & highBits;
      if (((word & highBits) | belowBlank | deletes) != 0) break;
      nonBlank = nonBlank || word != blanks;
      pos += sizeof word;
    }
    while (pos < bytes.size() && byteClasses[bytes[pos]] <= blankByte) {
      nonBlank = nonBlank || byteClasses[bytes[pos]] == printable;
      ++pos;
    }
    if (nonBlank) line_.nonBlank = true;
    return pos;
  }

  void addPlainBytes(std::span<const std::uint8_t> run) {
    if (lines_ && line_.text.size() < lineCapacity) {
      const std::size_t room = lineCapacity - line_.text.size();
      line_.text.append(reinterpret_cast<const char*>(run.data()), std::min(room, run.size()));
    }
    line_.bytes += run.size();
    judge_.asciiRun(std::string_view(reinterpret_cast<const char*>(run.data()), run.size()));
  }

  // One byte of the text; false at a Ctrl-Z, which ends the text.
  bool takeByte(std::uint8_t byte) {
    const ByteClass kind = byteClasses[byte];
    if (pendingCarriageReturn_) {
      pendingCarriageReturn_ = false;
      if (kind == lfByte) {
        ++scan_.crLf;
        if (carriageReturnAloneBefore_) ++scan_.crCrLf;
        carriageReturnAloneBefore_ = false;
        return true;
      }
      ++scan_.crAlone;
      carriageReturnAloneBefore_ = kind == crByte;
    }
    switch (kind) {
      case ctrlZByte:
        scan_.ctrlZ = true;
        scan_.ctrlZPlace = currentPlace();
        endText();
        return false;
      case crByte:
        endLine();
        pendingCarriageReturn_ = true;
        return true;
      case lfByte:
        ++scan_.lfAlone;
        endLine();
        return true;
      case high: takeHighByte(byte); return true;
      case control:
        if (line_.firstControl < 0) line_.firstControl = byte;
        line_.nonBlank = true;
        break;
      case printable: line_.nonBlank = true; break;
      case blankByte: break;
    }
    const std::uint8_t one[] = {byte};
    if (line_.bytes == 0) line_.firstByte = byte;
    addPlainBytes(one);
    return true;
  }

  void takeHighByte(std::uint8_t byte) {
    line_.nonBlank = true;
    if (line_.bytes == 0) line_.firstByte = byte;
    if (lines_ && line_.text.size() < lineCapacity) line_.text.push_back(static_cast<char>(byte));
    ++line_.bytes;
    judge_.highByte(byte);
  }

  LinePlace currentPlace() const { return LinePlace{scan_.lines + 1, quote_}; }

  void endLine() {
    const LinePlace place = currentPlace();
    const bool separator = line_.firstByte == separatorMark;
    noteReading(judge_.endLine(), place, separator);
    if (lines_) lines_->push_back(ScannedLine{std::move(line_.text), separator, quote_});
    if (scan_.lines == 0) scan_.firstLineIsSeparator = separator;
    scan_.lastLineIsSeparator = separator;
    ++scan_.lines;
    if (separator) {
      closeQuote();
    } else {
      noteQuoteLine(place);
    }
    line_ = Line{};
  }

  void noteQuoteLine(const LinePlace& place) {
    if (line_.nonBlank) quoteHasText_ = true;
    if (line_.bytes > lineCapacity) scan_.cut.note(place, line_.bytes);
    else if (line_.bytes + 1 > screenWidth) scan_.wraps.note(place, line_.bytes);
    noteLength(wholeFileLengths_, place, converted_.readable ? converted_.convertedLength : line_.bytes);
    noteLength(lineByLineLengths_, place,
               converted_.kind == LineKind::utf8 ? converted_.convertedLength : line_.bytes);
    if (line_.firstControl >= 0) scan_.controls.note(place, static_cast<std::uint64_t>(line_.firstControl));
  }

  void closeQuote() {
    if (quote_ == 0) {
      scan_.textBeforeFirstSeparator = quoteHasText_;
    } else if (!quoteHasText_) {
      if (scan_.firstEmptyQuotes.size() < emptyQuotesNamed) scan_.firstEmptyQuotes.push_back(quote_);
      ++scan_.emptyQuotes;
    }
    ++scan_.separators;
    ++quote_;
    quoteHasText_ = false;
  }

  // The end of the text: the last line, if it has begun (an empty file reads as one empty line),
  // and the quote after the last separator line.
  void endText() {
    textEnded_ = true;
    if (pendingCarriageReturn_) {
      ++scan_.crAlone;
      pendingCarriageReturn_ = false;
    }
    if (line_.bytes > 0 || scan_.lines == 0) endLine();
    if (quote_ == 0) {
      scan_.textBeforeFirstSeparator = quoteHasText_;
    } else {
      scan_.textAfterLastSeparator = quoteHasText_;
    }
  }

  // What a line's characters are, for the file's verdict.
  void noteReading(const LineReading& reading, const LinePlace& place, bool separator) {
    converted_ = reading;
    scan_.highBytes += reading.highBytes;
    scan_.malformedBytes += reading.malformedBytes;
    if (reading.characters > 0 && scan_.utf8Characters == 0) scan_.firstUtf8 = place;
    scan_.utf8Characters += reading.characters;
    if (reading.highBytes > 0) nonAsciiLines_ = true;
    if (!reading.readable) everyLineReadable_ = false;
    if (reading.evidence) anyEvidence_ = true;
    if (reading.conversionReadsAsUtf8) anyConversionReadsAsUtf8_ = true;
    const bool judged = !separator && reading.kind != LineKind::ascii;
    if (judged && reading.kind == LineKind::utf8) {
      scan_.utf8Lines.note(place.fileLine);
      scan_.utf8LineCharacters += reading.characters;
      if (!lineRanges_.empty() && !rangeBroken_) {
        lineRanges_.back().last = place.fileLine;
      } else {
        lineRanges_.push_back(LineRange{place.fileLine, place.fileLine});
      }
      rangeBroken_ = false;
    } else if (reading.kind != LineKind::ascii) {
      if (judged && reading.kind == LineKind::inDoubt) scan_.linesInDoubt.note(place.fileLine);
      if (judged && reading.kind == LineKind::unshowable) noteUnshowable(reading, place);
      rangeBroken_ = true;
    }
  }

  void noteUnshowable(const LineReading& reading, const LinePlace& place) {
    if (scan_.unshowableLines.count == 0) {
      scan_.firstUnshowable = reading.firstForeign;
      scan_.firstUnshowableLine = place.fileLine;
    }
    scan_.unshowableLines.note(place.fileLine);
    scan_.unshowableCharacters += reading.foreignCharacters;
  }

  struct LengthTallies {
    LineTally cut;
    LineTally wraps;
  };

  static void noteLength(LengthTallies& tallies, const LinePlace& place, std::uint64_t length) {
    if (length > lineCapacity) tallies.cut.note(place, length);
    else if (length + 1 > screenWidth) tallies.wraps.note(place, length);
  }

  // The file's verdict from its lines' (quote_scan.h), and the lengths that go with it.
  void decideEncoding() {
    scan_.wholeFileUtf8 = nonAsciiLines_ && everyLineReadable_ && !anyConversionReadsAsUtf8_ &&
                          (anyEvidence_ || scan_.byteOrderMark);
    const LengthTallies& lengths = scan_.wholeFileUtf8 ? wholeFileLengths_ : lineByLineLengths_;
    scan_.cutConverted = lengths.cut;
    scan_.wrapsConverted = lengths.wraps;
    if (scan_.wholeFileUtf8) {
      scan_.utf8Lines = NumberedLines{};
      scan_.linesInDoubt = NumberedLines{};
      scan_.utf8LineCharacters = 0;
      scan_.linesToConvert = {LineRange{1, scan_.lines}};
    } else {
      scan_.linesToConvert = std::move(lineRanges_);
    }
  }

  // Behind a Ctrl-Z: the text no program reads, and the separator lines in it.
  void readBehindCtrlZ(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
      const ByteClass kind = byteClasses[byte];
      if (kind == printable || kind == control || kind == high) ++scan_.textBytesAfterCtrlZ;
      if (byte == separatorMark && atLineStartBehindCtrlZ_) ++scan_.separatorsAfterCtrlZ;
      atLineStartBehindCtrlZ_ = kind == crByte || kind == lfByte;
    }
  }

  QuoteScan scan_;
  std::vector<ScannedLine>* lines_;
  Line line_;
  std::uint64_t quote_ = 0;
  bool quoteHasText_ = false;
  bool pendingCarriageReturn_ = false;
  bool carriageReturnAloneBefore_ = false;  // the pending carriage return follows one alone
  bool textEnded_ = false;
  bool atLineStartBehindCtrlZ_ = false;
  std::size_t bomMatched_ = 0;
  bool bomDecided_ = false;

  LineJudge judge_;
  LineReading converted_;  // the reading of the line that has just ended
  bool nonAsciiLines_ = false;
  bool everyLineReadable_ = true;
  bool anyEvidence_ = false;
  bool anyConversionReadsAsUtf8_ = false;
  std::vector<LineRange> lineRanges_;
  bool rangeBroken_ = false;  // a line that keeps its bytes stands after the last range
  LengthTallies wholeFileLengths_;
  LengthTallies lineByLineLengths_;
};

void NumberedLines::note(std::uint64_t fileLine) {
  if (count++ < linesNamed) first.push_back(fileLine);
}

void LineTally::note(const LinePlace& place, std::uint64_t value) {
  if (lines++ == 0) {
    first = place;
    firstValue = value;
  }
}

QuoteScan scanQuoteFile(std::string_view dosName, std::vector<ScannedLine>* lines) {
  InputFile input(dosName);
  QuoteScanner scanner(lines);
  auto buffer = std::make_unique<std::array<char, quoteFileBufferBytes>>();
  bool first = true;
  while (const std::size_t got = input.read(*buffer)) {
    const std::span block(reinterpret_cast<const std::uint8_t*>(buffer->data()), got);
    if (first) scanner.noteFileStart(block);
    first = false;
    scanner.feed(block);
  }
  return scanner.finish();
}

QuoteScanStream::QuoteScanStream() : scanner_(std::make_unique<QuoteScanner>(nullptr)) {}
QuoteScanStream::~QuoteScanStream() = default;

void QuoteScanStream::start() {
  started_ = true;
  const std::span block(reinterpret_cast<const std::uint8_t*>(head_.data()), head_.size());
  scanner_->noteFileStart(block);
  scanner_->feed(block);
  head_.clear();
}

void QuoteScanStream::feed(std::string_view bytes) {
  if (started_) {
    scanner_->feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return;
  }
  head_.append(bytes);
  if (head_.size() >= quoteFileBufferBytes) start();
}

QuoteScan QuoteScanStream::finish() {
  if (!started_) start();
  return scanner_->finish();
}

bool sameRepairs(const QuoteScan& a, const QuoteScan& b) {
  return a.fileBytes == b.fileBytes && a.byteOrderMark == b.byteOrderMark &&
         a.textStartsWithMarkBytes == b.textStartsWithMarkBytes && a.utf16 == b.utf16 && a.ctrlZ == b.ctrlZ &&
         a.crLf == b.crLf && a.lfAlone == b.lfAlone && a.crAlone == b.crAlone && a.lines == b.lines &&
         a.separators == b.separators && a.textAfterLastSeparator == b.textAfterLastSeparator &&
         a.highBytes == b.highBytes && a.wholeFileUtf8 == b.wholeFileUtf8 &&
         a.linesToConvert == b.linesToConvert && a.linesInDoubt.first == b.linesInDoubt.first &&
         a.linesInDoubt.count == b.linesInDoubt.count && a.unshowableLines.first == b.unshowableLines.first &&
         a.unshowableLines.count == b.unshowableLines.count;
}

QuoteScan scanQuoteBytes(std::string_view bytes, std::vector<ScannedLine>* lines) {
  QuoteScanner scanner(lines);
  const std::span block(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  scanner.noteFileStart(block);
  scanner.feed(block);
  return scanner.finish();
}

}  // namespace pithy
