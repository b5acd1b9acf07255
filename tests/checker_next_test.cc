// SPDX-License-Identifier: MIT
// PITHYCHK --next N: PITHY.IDX set to N as PITHY writes it, when the quote file has a quote N and
// the board runs in sequence; then the board is checked again, and PITHY's next run shows quote N.
// A number that fits nothing, random mode and a board that a run holds change nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/board_lock.h"
#include "common/index_file.h"
#include "tests/support/checker_board.h"
#include "tests/support/foretold_run.h"
#include "tests/support/hex_bytes.h"

namespace pithy {
namespace {

using testing::CheckerBoard;
using testing::CheckerRun;
using testing::hexBytes;

// One row of --next on a board of three quotes: what PITHY.IDX held before, the number asked for,
// and what PITHYCHK and then PITHY must show for it.
struct NextCase {
  const char* name;
  std::optional<std::string> indexBefore;  // none: no PITHY.IDX
  std::string number;
  std::string fixedLine;
  std::string firstLine;  // of the quote PITHY then publishes
};

// Its rows register as Table/NextQuote, so the plain TEST(NextQuote, ...) cases below are a
// separate suite that does not use this class.
class NextQuote : public ::testing::TestWithParam<NextCase> {};

// Tests the number from both ends: first the bytes PITHYCHK leaves, then whether PITHY reads them
// as the same quote. The file has to be compared before PITHY runs, because a sequential run moves
// the index on.
TEST_P(NextQuote, IsTheQuoteTheNextRunShows) {
  const NextCase& c = GetParam();
  CheckerBoard board;
  // With no value nothing is written, and PITHYCHK has to make the file itself.
  if (c.indexBefore) board.dir.write("PITHY.IDX", *c.indexBefore);
  const CheckerRun next = board.check({"--next", c.number});
  EXPECT_EQ(next.exitCode, 0);
  ASSERT_FALSE(next.lines.empty());
  EXPECT_EQ(next.lines.front(), c.fixedLine);
  // The report opens with the change and closes with the verdict of the check that follows it, so
  // a good last line means the board was judged with the new number in place.
  EXPECT_EQ(next.lines.back(), "PITHYCHK: all is well.");
  EXPECT_NE(std::find(next.lines.begin(), next.lines.end(),
                      "ok      Board lock: PITHYCHK --next holds it while it sets PITHY.IDX."),
            next.lines.end());
  // The rows use 1 to 3, so the cast loses nothing; 32767 is the largest number that fits.
  const std::int16_t number = static_cast<std::int16_t>(std::stoi(c.number));
  const auto record = encodeIndexValue(number);
  // Compares the whole file, length included: "40\n" has to shrink from 3 bytes to 2, and the
  // single byte 07 has to grow to 2.
  EXPECT_EQ(board.dir.read("PITHY.IDX"), std::string(record.begin(), record.end()))
      << "2 bytes, low byte first";
  // An exact list, so a lock or temporary file left in the folder would show up as an extra name.
  EXPECT_EQ(board.dir.names(), (std::vector<std::string>{"PITHY.BBS", "PITHY.CFG", "PITHY.IDX"}))
      << "nothing else is written";

  const testing::PithyRun run = testing::runPithyOnTestConsole(board);
  ASSERT_EQ(run.exitCode, 0);
  // The number appears twice: as the quote searched for, which comes from PITHY.IDX, and as the
  // quote the search reached.
  EXPECT_NE(std::find(run.lines.begin(), run.lines.end(),
                      "Searching Quote file for Quote #" + c.number + ".  Reading quote #" + c.number),
            run.lines.end());
  const std::string bulletin = board.dir.read("PITHY.ASC");
  EXPECT_NE(bulletin.find("\r\n" + c.firstLine + "\r\n"), std::string::npos) << "quote " << c.number;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, NextQuote, ::testing::Values(
    NextCase{"noIndexYet", std::nullopt, "2",
        "fixed   PITHY.IDX: holds 2 now (the 2 bytes 02 00; there was none); the next run shows quote 2: \"Second "
        "quote.\".", "Second quote."},
    NextCase{"overAnotherNumber", hexBytes("01 00"), "3",
        "fixed   PITHY.IDX: holds 3 now (the 2 bytes 03 00; it held 1); the next run shows quote 3: \"Third quote.\".",
        "Third quote."},
    NextCase{"overText", std::string("40\n"), "1",
        "fixed   PITHY.IDX: holds 1 now (the 2 bytes 01 00; it held the text \"40\", read as 12340); the next run "
        "shows quote 1: \"First quote.\".", "First quote."},
    NextCase{"overAShortFile", hexBytes("07"), "2",
        "fixed   PITHY.IDX: holds 2 now (the 2 bytes 02 00; it held 1 byte); the next run shows quote 2: \"Second "
        "quote.\".", "Second quote."}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(NextQuote, TakesTheNumberAfterAnEqualsSign) {
  // One argument here, where the table passes the option and its number as two.
  CheckerBoard board;
  const CheckerRun next = board.check({"--next=3"});
  EXPECT_EQ(next.exitCode, 0);
  EXPECT_EQ(board.dir.read("PITHY.IDX"), hexBytes("03 00"));
}

// One row of a --next that must be turned down. `random` puts the board in random mode first;
// `line` is the entire output, not just a part of it.
struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  bool random;
  std::string line;
  int exitCode;
};

class NextQuoteRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(NextQuoteRefused, ChangesNothing) {
  const RefusedCase& c = GetParam();
  CheckerBoard board;
  // A known number to start from, so that both a changed and a deleted index are noticed.
  board.dir.write("PITHY.IDX", hexBytes("02 00"));
  if (c.random) {
    board.config.randomPick = true;
    board.writeConfig(board.config);
  }
  // Read after the switch to random mode, which rewrites PITHY.CFG; an earlier copy would differ
  // through the test's own edit.
  const std::string config = board.dir.read("PITHY.CFG");
  const CheckerRun next = board.check(c.arguments);
  EXPECT_EQ(next.exitCode, c.exitCode);
  // Comparing the full list also shows that the usual check of the board does not follow a
  // refusal.
  EXPECT_EQ(next.lines, std::vector<std::string>{c.line});
  EXPECT_EQ(board.dir.read("PITHY.IDX"), hexBytes("02 00"));
  EXPECT_EQ(board.dir.read("PITHY.CFG"), config);
  EXPECT_EQ(board.dir.names(), (std::vector<std::string>{"PITHY.BBS", "PITHY.CFG", "PITHY.IDX"}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, NextQuoteRefused, ::testing::Values(
    RefusedCase{"beyondTheFile", {"--next", "4"}, false,
        "error   PITHYCHK --next: PITHY.BBS holds quotes 1 to 3, and a run that looks for quote 4 runs off its end; "
        "nothing was changed.", 64},
    RefusedCase{"zero", {"--next", "0"}, false,
        "PITHYCHK: --next 0: the quote number is a whole number from 1 to 32767, as in --next 5.", 64},
    RefusedCase{"aboveWhatPithyIdxHolds", {"--next", "32768"}, false,
        "PITHYCHK: --next 32768: the quote number is a whole number from 1 to 32767, as in --next 5.", 64},
    RefusedCase{"notANumber", {"--next", "two"}, false,
        "PITHYCHK: --next two: the quote number is a whole number from 1 to 32767, as in --next 5.", 64},
    RefusedCase{"noNumber", {"--next"}, false,
        "PITHYCHK: --next takes the number of the quote the next run shows, as in --next 5.", 64},
    RefusedCase{"withFix", {"--fix", "--next", "2"}, false,
        "PITHYCHK: --fix and --next are taken one at a time; run one, then the other.", 64},
    RefusedCase{"randomMode", {"--next", "2"}, true,
        "error   PITHYCHK --next: PITHY.CFG picks the quotes at random (E in PITHYCFG), and a random run does not "
        "read PITHY.IDX; nothing was changed.", 64}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(NextQuote, WaitsForTheRunThatHoldsTheBoard) {
  CheckerBoard board;
  board.dir.write("PITHY.IDX", hexBytes("02 00"));
  // Declared outside the block so that the result outlives the lock.
  CheckerRun next;
  {
    // BoardLock is given no path, so the test moves into the board folder first. Locals are
    // destroyed in reverse order, so the lock is let go before the old directory comes back.
    testing::CurrentDirectory here(board.dir.path());
    BoardLock held;
    // Zero milliseconds means no waiting; nothing else uses this new board, so the lock must be
    // free at once.
    ASSERT_TRUE(held.acquire(std::chrono::milliseconds{0}));
    // Runs while `held` is still in scope, so PITHYCHK finds the board taken for as long as it
    // tries.
    next = board.check({"--next", "3"});
  }
  EXPECT_EQ(next.exitCode, exitBoardBusy);
  EXPECT_EQ(board.dir.read("PITHY.IDX"), hexBytes("02 00"));
}

}  // namespace
}  // namespace pithy
