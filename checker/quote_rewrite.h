// SPDX-License-Identifier: MIT
// The quote file as --fix rewrites it, piece by piece so a file of any size passes through a fixed
// buffer: the lines that are UTF-8 (all of them, or those the scan names) turned into PC
// characters (common/utf8_to_cp437.h), every other line's bytes kept; every line end (CR LF, a
// line feed alone, a carriage return alone) written as CR LF, the last line ended too, and a
// separator line added after the last quote. A file in UTF-16 is read as its characters first
// (common/utf16_text.h) and every line of it converted.
//
// Lines stay the lines the reader saw, one for one, numbered from 1 as the scan numbers them (the
// byte-order mark is no part of the first); only the added separator line is new. A Ctrl-Z ends
// the text here as it does for the reader: what stands behind it is kept byte for byte, and the
// separator line goes in before it.
//
// The byte-order mark: PITHY passes over EF BB BF at the very start, so the new file starts with
// the mark exactly when the old one had it and it stays, or when the new text itself begins with
// those bytes (PC characters ∩╗┐), which would otherwise be passed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checker/quote_scan.h"
#include "common/utf16_text.h"
#include "common/utf8_to_cp437.h"

namespace pithy {

struct QuoteRewriteRules {
  bool convertUtf8 = false;  // every line
  bool dropByteOrderMark = false;
  bool addClosingSeparator = false;
  std::vector<LineRange> utf8Lines{};  // else these lines only, in order
  Utf16Form utf16{};                   // the old file is UTF-16: every line is converted
};

class QuoteRewriter {
 public:
  explicit QuoteRewriter(QuoteRewriteRules rules) : rules_(std::move(rules)), utf16_(rules_.utf16) {}
  // The next bytes of the old file; the new bytes go onto `out`.
  void rewrite(std::string_view bytes, std::string& out);
  // The end of the old file.
  void finish(std::string& out);
  // Characters outside ASCII in the lines converted.
  std::uint64_t convertedCharacters() const { return converted_ + converter_.nonAsciiCharacters(); }
  // Of them, those code page 437 has no form for, now "?".
  std::uint64_t charactersWithoutForm() const { return withoutForm_ + converter_.charactersWithoutForm(); }
  // The old file began with the byte-order mark and the new one does not.
  bool droppedByteOrderMark() const { return hadMark_ && !keptMark_; }
  // Units of a UTF-16 file that are no character.
  std::uint64_t malformedUtf16Units() const { return utf16_.malformedUnits(); }

 private:
  void takeDecoded(std::string_view bytes, std::string& out);
  void takeHead(std::string& out);
  void emit(std::string_view bytes, std::string& out);
  void decideStart(std::string& out);
  void takeText(std::string_view text, std::string& out);
  void writeLines(std::string_view text, std::string& out);
  void startLine();
  void endLine(std::string& out);
  void endText(std::string& out);

  QuoteRewriteRules rules_;
  Utf16ToUtf8 utf16_;
  Utf8ToCp437 converter_;  // the line being converted; a new one for each line
  std::uint64_t converted_ = 0;
  std::uint64_t withoutForm_ = 0;
  std::string decoded_;
  std::string head_;  // the old text's first bytes, until they are known to be a byte-order mark or not
  bool headDone_ = false;
  bool hadMark_ = false;
  bool keptMark_ = false;
  std::string start_;  // the new file's first bytes, until they are known not to look like a mark
  bool startDecided_ = false;
  bool textEnded_ = false;  // a Ctrl-Z has been passed: the rest is copied as it is
  bool afterCarriageReturn_ = false;
  bool atLineStart_ = true;
  bool lineStarted_ = false;  // the current line's first byte has come
  bool convertingLine_ = false;
  std::uint64_t lineNumber_ = 1;
  std::size_t nextRange_ = 0;
  std::string pieces_;
};

// A whole file at once.
std::string rewriteQuoteText(std::string_view file, const QuoteRewriteRules& rules);

// The quote file as --fix would write it under `rules`, scanned but not written: what a check of
// the fixed file will say, and what the rewrite did to get there. A failure to read is a
// RuntimeError.
struct RewrittenScan {
  QuoteScan scan;
  std::uint64_t convertedCharacters = 0;
  std::uint64_t charactersWithoutForm = 0;
  std::uint64_t malformedUtf16Units = 0;
};
RewrittenScan scanRewrittenQuoteFile(std::string_view dosName, const QuoteRewriteRules& rules);

}  // namespace pithy
