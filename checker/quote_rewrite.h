// SPDX-License-Identifier: MIT
// The quote file as --fix rewrites it, piece by piece so a file of any size passes through a fixed
// buffer: UTF-8 turned into PC characters (common/utf8_to_cp437.h), the byte-order mark dropped,
// every line end (CR LF, a line feed alone, a carriage return alone) written as CR LF, the last
// line ended too, and a separator line added after the last quote. Lines stay the lines the reader saw, one
// for one; only the added separator line is new. A Ctrl-Z ends the text here as it does for the reader: what
// stands behind it is kept byte for byte, and the separator line goes in before it.
#pragma once

#include <string>
#include <string_view>

#include "common/utf8_to_cp437.h"

namespace pithy {

struct QuoteRewriteRules {
  bool convertUtf8 = false;
  bool dropByteOrderMark = false;
  bool addClosingSeparator = false;
};

class QuoteRewriter {
 public:
  explicit QuoteRewriter(QuoteRewriteRules rules) : rules_(rules) {}
  // The next bytes of the old file; the new bytes go onto `out`.
  void rewrite(std::string_view bytes, std::string& out);
  // The end of the old file.
  void finish(std::string& out);
  std::uint64_t convertedCharacters() const { return converter_.nonAsciiCharacters(); }

 private:
  void takeHead(std::string& out);
  void emit(std::string_view bytes, std::string& out);
  void decideStart(std::string& out);
  void takeText(std::string_view text, std::string& out);
  void writeLineEnds(std::string_view text, std::string& out);
  void endText(std::string& out);

  QuoteRewriteRules rules_;
  Utf8ToCp437 converter_;
  std::string head_;  // the old file's first bytes, until they are known to be a byte-order mark or not
  bool headDone_ = false;
  bool markDropped_ = false;
  std::string start_;  // the new file's first bytes, until they are known not to look like a mark
  bool startDecided_ = false;
  bool textEnded_ = false;  // a Ctrl-Z has been passed: the rest is copied as it is
  bool afterCarriageReturn_ = false;
  bool atLineStart_ = true;
  std::string withLineEnds_;
};

// A whole file at once.
std::string rewriteQuoteText(std::string_view file, QuoteRewriteRules rules);

}  // namespace pithy
