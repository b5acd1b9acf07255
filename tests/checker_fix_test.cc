// SPDX-License-Identifier: MIT
// PITHYCHK --fix: the quote file rewritten (PC characters, CR LF, no byte-order mark, a closing
// separator line) with the old one kept as PITHY.BAK, quoteCount set as a rescan sets it; each
// change named; then the board is all well and PITHY publishes a real quote from it. What needs a
// choice is left alone, and a board that a run holds is not touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "checker/checker_run.h"
#include "checker/quote_rewrite.h"
#include "checker/quote_scan.h"
#include "common/board_lock.h"
#include "common/bulletin_bytes.h"
#include "common/utf8_to_cp437.h"
#include "generator/generator_run.h"
#include "tests/support/checker_board.h"
#include "tests/support/hex_bytes.h"

namespace pithy {
namespace {

using testing::CheckerBoard;
using testing::CheckerRun;
using testing::hexBytes;

// A quote file as a Linux editor saves it in UTF-8: byte-order mark, line feeds, no closing line.
const std::string utf8Quotes =
    "\xEF\xBB\xBF*\n\xE2\x80\x9C"
    "Caf\xC3\xA9 au lait.\xE2\x80\x9D\n  \xE2\x80\x94 Z\xC3\xB6"
    "e\n*\nSecond.\n*\nThird\xE2\x80\xA6\n";
const std::string fixedQuotes =
    "*\r\n\"Caf\x82 au lait.\"\r\n  -- Z\x94"
    "e\r\n*\r\nSecond.\r\n*\r\nThird...\r\n*\r\n";

std::vector<std::string> fixedLines(const CheckerRun& run) {
  std::vector<std::string> lines;
  for (const std::string& line : run.lines) {
    if (line.starts_with("fixed")) lines.push_back(line);
  }
  return lines;
}

// The quote lines of the ASCII bulletin: after its header, up to the separator line.
std::vector<std::string> publishedQuote(const CheckerBoard& board) {
  std::string bulletin = board.dir.read("PITHY.ASC");
  const std::string header = asciiBulletinHeader(productTitle, creditLine);
  EXPECT_TRUE(bulletin.starts_with(header));
  bulletin.erase(0, header.size());
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < bulletin.size();) {
    const std::size_t end = bulletin.find("\r\n", pos);
    const std::string line = bulletin.substr(pos, end - pos);
    if (line == std::string(79, '\xC4')) break;
    lines.push_back(line);
    pos = end + 2;
  }
  return lines;
}

TEST(CheckerFix, RepairsAUtf8FileWithAStaleCountAndPithyPublishesARealQuote) {
  CheckerBoard board;
  board.config.quoteCount = 4200;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", utf8Quotes);
  EXPECT_EQ(board.check().exitCode, 2);

  const CheckerRun run = board.check({"--fix"});
  EXPECT_EQ(fixedLines(run),
            (std::vector<std::string>{
                "fixed   PITHY.BBS: rewritten in PC characters with CR LF line ends (6 characters of UTF-8 "
                "turned into PC characters, the byte-order mark dropped, a separator line added after the "
                "last quote); the old file is PITHY.BAK beside it.",
                "fixed   PITHY.CFG: quoteCount 4200 is now 4, as a rescan and save in PITHYCFG make it."}));
  EXPECT_EQ(run.lines.back(), "PITHYCHK: all is well.");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(board.dir.read("PITHY.BBS"), fixedQuotes);
  EXPECT_EQ(board.dir.read("PITHY.BAK"), utf8Quotes);
  ConfigRecord expected = board.config;
  expected.quoteCount = 4;
  const ConfigBytes bytes = encodeConfigRecord(expected);
  EXPECT_EQ(board.dir.read("PITHY.CFG"), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(board.dir.names(), (std::vector<std::string>{"PITHY.BAK", "PITHY.BBS", "PITHY.CFG"}));

  EXPECT_EQ(board.check().exitCode, 0) << "all is well again without --fix";
  EXPECT_EQ(board.runPithy(), 0);
  EXPECT_EQ(publishedQuote(board), (std::vector<std::string>{"\"Caf\x82 au lait.\"",
                                                             "  -- Z\x94"
                                                             "e"}));
}

TEST(CheckerFix, SetsOnlyTheCountWhenTheFileIsRight) {
  CheckerBoard board;
  board.config.quoteCount = 2;
  board.writeConfig(board.config);
  const std::string quotes = board.dir.read("PITHY.BBS");
  const CheckerRun run = board.check({"--fix"});
  EXPECT_EQ(fixedLines(run),
            (std::vector<std::string>{
                "fixed   PITHY.CFG: quoteCount 2 is now 4, as a rescan and save in PITHYCFG make it."}));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(board.dir.read("PITHY.BBS"), quotes);
  EXPECT_FALSE(board.dir.exists("PITHY.BAK"));
}

TEST(CheckerFix, LeavesWhatNeedsAChoiceAndSaysSo) {
  CheckerBoard board;
  board.config.quoteColour = 30;
  board.writeConfig(board.config);
  const CheckerRun run = board.check({"--fix"});
  EXPECT_TRUE(fixedLines(run).empty());
  EXPECT_EQ(run.lines.front(),
            "PITHYCHK --fix: nothing here can be repaired without a choice; the findings say what to do.");
  EXPECT_EQ(run.exitCode, 2);
  const CheckerRun wellAlready = CheckerBoard().check({"--fix"});
  EXPECT_EQ(wellAlready.lines.front(), "PITHYCHK --fix: nothing to repair.");
  EXPECT_EQ(wellAlready.exitCode, 0);
}

TEST(CheckerFix, KeepsWhatStandsBehindACtrlZAndAddsTheSeparatorBeforeIt) {
  CheckerBoard board;
  board.config.quoteCount = 3;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", "*\nOne.\n*\nTwo.\x1A\nhidden\r");
  const CheckerRun run = board.check({"--fix"});
  EXPECT_EQ(board.dir.read("PITHY.BBS"), "*\r\nOne.\r\n*\r\nTwo.\r\n*\r\n\x1A\nhidden\r");
  EXPECT_EQ(run.exitCode, 1) << "the Ctrl-Z stays, with its warning";
}

TEST(CheckerFix, TouchesNothingWhileARunHoldsTheBoard) {
  CheckerBoard board;
  board.config.quoteCount = 9;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", utf8Quotes);
  CheckerRun run;
  {
    testing::CurrentDirectory here(board.dir.path());
    BoardLock held;
    ASSERT_TRUE(held.acquire(std::chrono::milliseconds{0}));
    run = board.check({"--fix"});
  }
  EXPECT_EQ(run.exitCode, exitBoardBusy);
  EXPECT_EQ(run.lines, (std::vector<std::string>{std::string(checkerBusyMessage)}));
  EXPECT_EQ(board.dir.read("PITHY.BBS"), utf8Quotes);
  EXPECT_EQ(board.dir.names(), (std::vector<std::string>{"PITHY.BBS", "PITHY.CFG"}));
}

// The lines of a text by the reader's rules, whole (not cut at 80 characters).
std::vector<std::string> wholeLines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t pos = 0;
  do {
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos++] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  } while (pos < text.size());
  return lines;
}

TEST(CheckerRewrite, KeepsEveryLineAndEverySeparatorOfRandomFiles) {
  const std::vector<std::string> pieces = {"*",
                                           "*",
                                           "a",
                                           " ",
                                           "\r",
                                           "\n",
                                           "\r\n",
                                           "\xC3\xA9",
                                           "\xE2\x80\x94",
                                           "\xE2\x80\x8B",
                                           "\xCC\x81",
                                           "\xEF\xBB\xBF",
                                           "\xF0\x9F\x98\x80"};
  std::mt19937 random(29);
  for (int file = 0; file < 300; ++file) {
    std::string text = file % 2 ? "\xEF\xBB\xBF" : "";
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    const QuoteScan before = scanQuoteBytes(text);
    const QuoteRewriteRules rules{true, before.byteOrderMark, before.textAfterLastSeparator};
    const std::string rewritten = rewriteQuoteText(text, rules);
    const QuoteScan after = scanQuoteBytes(rewritten);
    EXPECT_EQ(after.separators, before.separators + (rules.addClosingSeparator ? 1 : 0)) << file;
    EXPECT_EQ(after.lfAlone + after.crAlone, 0u) << file;
    EXPECT_FALSE(after.byteOrderMark) << file;
    EXPECT_FALSE(after.textAfterLastSeparator) << file;
    std::vector<std::string> expected;
    for (const std::string& line : wholeLines(text)) expected.push_back(utf8ToCp437(line));
    std::vector<std::string> got = wholeLines(rewritten);
    if (rules.addClosingSeparator) {
      ASSERT_EQ(got.back(), "*") << file;
      got.pop_back();
    }
    EXPECT_EQ(got, expected) << file;
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(CheckerRewrite, ByteOrderMarkIsDroppedOnlyAtTheStart) {
  EXPECT_EQ(rewriteQuoteText("\xEF\xBB\xBF*\r\n", {false, true, false}), "*\r\n");
  EXPECT_EQ(rewriteQuoteText("\xEF\xBB", {false, true, false}), "\xEF\xBB\r\n");
  EXPECT_EQ(rewriteQuoteText("a\xEF\xBB\xBF", {false, true, false}), "a\xEF\xBB\xBF\r\n");
  EXPECT_EQ(rewriteQuoteText("*\nlast", {false, false, true}), "*\r\nlast\r\n*\r\n");
  // What follows the mark must not become a mark at the start of the new file.
  EXPECT_EQ(rewriteQuoteText("\xEF\xBB\xBF\xEF\xBB\xBF*\r\n", {false, true, false}),
            "\xEF\xBB\xBF\xEF\xBB\xBF*\r\n");
  EXPECT_EQ(rewriteQuoteText("\xEF\xBB\xBF\xEF\xBB\xBF*\r\n", {true, true, false}), " *\r\n");
  EXPECT_EQ(rewriteQuoteText("\xEF\xBB\xBF\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90*\r\n", {true, true, false}),
            "\xEF\xBB\xBF\xEF\xBB\xBF*\r\n");
  EXPECT_EQ(rewriteQuoteText("*\r\r\n\n", {false, false, false}), "*\r\n\r\n\r\n");
}

}  // namespace
}  // namespace pithy
