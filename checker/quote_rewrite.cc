// SPDX-License-Identifier: MIT
#include "checker/quote_rewrite.h"

#include <algorithm>

namespace pithy {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view closingSeparator = "*\r\n";
constexpr char ctrlZ = '\x1A';

}  // namespace

// The old file's first three bytes decide whether a byte-order mark is dropped; the new file's
// first three decide whether one must stay after all: new text that begins with the mark's bytes
// (a second mark, or PC characters that look like one) would be passed over by the reader, and the
// first line would change.
void QuoteRewriter::rewrite(std::string_view bytes, std::string& out) {
  std::string produced;
  if (!headDone_) {
    const std::size_t wanted = byteOrderMark.size() - head_.size();
    head_.append(bytes.substr(0, wanted));
    bytes.remove_prefix(std::min(wanted, bytes.size()));
    if (head_.size() < byteOrderMark.size()) return;
    takeHead(produced);
  }
  takeText(bytes, produced);
  emit(produced, out);
}

void QuoteRewriter::finish(std::string& out) {
  std::string produced;
  if (!headDone_) takeHead(produced);
  if (!textEnded_) endText(produced);
  emit(produced, out);
  if (!startDecided_) decideStart(out);
}

void QuoteRewriter::takeHead(std::string& out) {
  headDone_ = true;
  markDropped_ = rules_.dropByteOrderMark && head_ == byteOrderMark;
  if (!markDropped_) takeText(head_, out);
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
  if (markDropped_ && std::string_view(start_).starts_with(byteOrderMark)) out.append(byteOrderMark);
  out.append(start_);
}

// Text up to a Ctrl-Z is rewritten; from the Ctrl-Z on the bytes go through as they are.
void QuoteRewriter::takeText(std::string_view bytes, std::string& out) {
  if (textEnded_) {
    out.append(bytes);
    return;
  }
  const std::size_t z = bytes.find(ctrlZ);
  const std::string_view text = bytes.substr(0, z);
  // The line ends are made CR LF before the UTF-8 is converted: a character that becomes nothing
  // between a carriage return and a line feed must not join two line ends into one.
  if (rules_.convertUtf8) {
    withLineEnds_.clear();
    writeLineEnds(text, withLineEnds_);
    converter_.convert(withLineEnds_, out);
  } else {
    writeLineEnds(text, out);
  }
  if (z == std::string_view::npos) return;
  endText(out);
  out.append(bytes.substr(z));
}

void QuoteRewriter::writeLineEnds(std::string_view text, std::string& out) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The run up to the next line end goes over as it is.
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    if (end > pos) {
      out.append(text.substr(pos, end - pos));
      afterCarriageReturn_ = false;
      atLineStart_ = false;
    }
    if (end == text.size()) return;
    const char c = text[end];
    // A line feed right after a carriage return is the rest of the same line end.
    if (!(c == '\n' && afterCarriageReturn_)) out.append(lineEnd);
    afterCarriageReturn_ = c == '\r';
    atLineStart_ = true;
    pos = end + 1;
  }
}

void QuoteRewriter::endText(std::string& out) {
  textEnded_ = true;
  if (rules_.convertUtf8) converter_.finish(out);
  // The last line gets its line end too, so a line of characters that became nothing stays a line.
  if (!atLineStart_) out.append(lineEnd);
  if (rules_.addClosingSeparator) out.append(closingSeparator);
}

std::string rewriteQuoteText(std::string_view file, QuoteRewriteRules rules) {
  std::string out;
  QuoteRewriter rewriter(rules);
  rewriter.rewrite(file, out);
  rewriter.finish(out);
  return out;
}

}  // namespace pithy
