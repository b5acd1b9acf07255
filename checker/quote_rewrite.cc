// SPDX-License-Identifier: MIT
#include "checker/quote_rewrite.h"

#include <algorithm>
#include <array>
#include <memory>

#include "common/host_files.h"
#include "common/quote_file.h"

namespace pithy {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view closingSeparator = "*\r\n";
constexpr char ctrlZ = '\x1A';

}  // namespace

void QuoteRewriter::rewrite(std::string_view bytes, std::string& out) {
  if (!rules_.utf16.isUtf16()) {
    takeDecoded(bytes, out);
    return;
  }
  decoded_.clear();
  utf16_.convert(bytes, decoded_);
  takeDecoded(decoded_, out);
}

// The old text's first three bytes tell whether it starts with a byte-order mark; the new text's
// first three whether the new file must start with one.
void QuoteRewriter::takeDecoded(std::string_view bytes, std::string& out) {
  pieces_.clear();
  if (!headDone_) {
    const std::size_t wanted = byteOrderMark.size() - head_.size();
    head_.append(bytes.substr(0, wanted));
    bytes.remove_prefix(std::min(wanted, bytes.size()));
    if (head_.size() < byteOrderMark.size()) return;
    takeHead(pieces_);
  }
  takeText(bytes, pieces_);
  emit(pieces_, out);
}

void QuoteRewriter::finish(std::string& out) {
  if (rules_.utf16.isUtf16()) {
    decoded_.clear();
    utf16_.finish(decoded_);
    takeDecoded(decoded_, out);
  }
  pieces_.clear();
  if (!headDone_) takeHead(pieces_);
  if (!textEnded_) endText(pieces_);
  emit(pieces_, out);
  if (!startDecided_) decideStart(out);
}

void QuoteRewriter::takeHead(std::string& out) {
  headDone_ = true;
  hadMark_ = head_ == byteOrderMark;
  if (!hadMark_) takeText(head_, out);
}

void QuoteRewriter::emit(std::string_view bytes, std::string& out) {
  if (startDecided_) {
    out.append(bytes);
    return;
  }
  start_.append(bytes);
  if (start_.size() >= byteOrderMark.size()) decideStart(out);
}

void QuoteRewriter::decideStart(std::string& out) {
  startDecided_ = true;
  keptMark_ = (hadMark_ && !rules_.dropByteOrderMark) || std::string_view(start_).starts_with(byteOrderMark);
  if (keptMark_) out.append(byteOrderMark);
  out.append(start_);
}

// Text up to a Ctrl-Z is rewritten; from the Ctrl-Z on the bytes go through as they are.
void QuoteRewriter::takeText(std::string_view bytes, std::string& out) {
  if (textEnded_) {
    out.append(bytes);
    return;
  }
  const std::size_t z = bytes.find(ctrlZ);
  writeLines(bytes.substr(0, z), out);
  if (z == std::string_view::npos) return;
  endText(out);
  out.append(bytes.substr(z));
}

// Each line's bytes go through the converter or as they are; its line end is written here, never
// by the converter, so a character that becomes nothing cannot join two line ends into one.
void QuoteRewriter::writeLines(std::string_view text, std::string& out) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    if (end > pos) {
      if (!lineStarted_) startLine();
      const std::string_view run = text.substr(pos, end - pos);
      if (convertingLine_) {
        converter_.convert(run, out);
      } else {
        out.append(run);
      }
      afterCarriageReturn_ = false;
      atLineStart_ = false;
    }
    if (end == text.size()) return;
    const char c = text[end];
    // A line feed right after a carriage return is the rest of the same line end.
    if (!(c == '\n' && afterCarriageReturn_)) endLine(out);
    afterCarriageReturn_ = c == '\r';
    atLineStart_ = true;
    pos = end + 1;
  }
}

void QuoteRewriter::startLine() {
  lineStarted_ = true;
  if (rules_.convertUtf8 || rules_.utf16.isUtf16()) {
    convertingLine_ = true;
    return;
  }
  const std::vector<LineRange>& ranges = rules_.utf8Lines;
  while (nextRange_ < ranges.size() && ranges[nextRange_].last < lineNumber_) ++nextRange_;
  convertingLine_ = nextRange_ < ranges.size() && ranges[nextRange_].first <= lineNumber_;
}

void QuoteRewriter::endLine(std::string& out) {
  if (convertingLine_) {
    converter_.finish(out);
    converted_ += converter_.nonAsciiCharacters();
    withoutForm_ += converter_.charactersWithoutForm();
    converter_ = Utf8ToCp437();
  }
  out.append(lineEnd);
  ++lineNumber_;
  lineStarted_ = false;
  convertingLine_ = false;
}

// The last line gets its line end too, so a line of characters that became nothing stays a line.
void QuoteRewriter::endText(std::string& out) {
  textEnded_ = true;
  if (!atLineStart_) endLine(out);
  if (rules_.addClosingSeparator) out.append(closingSeparator);
}

std::string rewriteQuoteText(std::string_view file, const QuoteRewriteRules& rules) {
  std::string out;
  QuoteRewriter rewriter(rules);
  rewriter.rewrite(file, out);
  rewriter.finish(out);
  return out;
}

RewrittenScan scanRewrittenQuoteFile(std::string_view dosName, const QuoteRewriteRules& rules) {
  InputFile input(dosName);
  QuoteRewriter rewriter(rules);
  QuoteScanStream scan;
  auto buffer = std::make_unique<std::array<char, quoteFileBufferBytes>>();
  std::string rewritten;
  while (const std::size_t got = input.read(*buffer)) {
    rewritten.clear();
    rewriter.rewrite(std::string_view(buffer->data(), got), rewritten);
    scan.feed(rewritten);
  }
  rewritten.clear();
  rewriter.finish(rewritten);
  scan.feed(rewritten);
  return RewrittenScan{scan.finish(), rewriter.convertedCharacters(), rewriter.charactersWithoutForm(),
                       rewriter.malformedUtf16Units()};
}

}  // namespace pithy
