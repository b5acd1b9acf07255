// SPDX-License-Identifier: MIT
// What the checker says tonight's run and the nights after it will do, held against PITHY doing
// it: on boards with fitting and stale counts, negative and missing sequence numbers, files with
// and without a closing separator line, PITHY runs night after night on the test console, and each
// night's quote and fallback are the ones predicted, up to the night the search runs off the end.
#include <gtest/gtest.h>

#include <filesystem>

#include "checker/quote_scan.h"
#include "checker/run_prediction.h"
#include "common/bulletin_bytes.h"
#include "generator/generator_run.h"
#include "tests/support/checker_board.h"

namespace pithy {
namespace {

using testing::CheckerBoard;

struct NightsCase {
  const char* name;
  std::string quotes;
  std::uint16_t quoteCount;
  std::optional<std::int16_t> index;  // none: no PITHY.IDX
};

void PrintTo(const NightsCase& c, std::ostream* os) { *os << c.name; }

constexpr int nightsWatched = 12;

// The first quote line of the ASCII bulletin after its header; empty when the quote is empty.
std::string publishedFirstLine(const CheckerBoard& board) {
  const std::string bulletin = board.dir.read("PITHY.ASC");
  const std::size_t start = asciiBulletinHeader(productTitle, creditLine).size();
  std::size_t pos = start;
  for (;;) {
    const std::size_t end = bulletin.find("\r\n", pos);
    const std::string line = bulletin.substr(pos, end - pos);
    if (line == std::string(79, '\xC4')) return std::string();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos) return line.substr(first, line.find_last_not_of(" \t") - first + 1);
    pos = end + 2;
  }
}

std::int16_t indexOnDisk(const CheckerBoard& board) {
  const std::string bytes = board.dir.read("PITHY.IDX");
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[0]) |
                                   (static_cast<std::uint8_t>(bytes[1]) << 8));
}

class CheckerNights : public ::testing::TestWithParam<NightsCase> {};

TEST_P(CheckerNights, EachNightIsAsPredicted) {
  const NightsCase& c = GetParam();
  CheckerBoard board;
  board.config.quoteCount = c.quoteCount;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", c.quotes);
  if (c.index) {
    const auto bits = static_cast<std::uint16_t>(*c.index);
    board.dir.write("PITHY.IDX", std::string{static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)});
  }
  const std::string quoteFile = (board.dir / "PITHY.BBS").string();
  const QuoteScan scan = scanQuoteBytes(c.quotes);
  const std::uint64_t firstNumberOff = scan.lastLineIsSeparator ? scan.separators : scan.separators + 1;
  std::int16_t index = c.index.value_or(1);
  const QuoteForecast fallback = forecastFallback(quoteFile);
  // What the night before said of this one: the nights left before the search runs off the end,
  // none when it never does; unknown after a night that ran off.
  std::optional<std::optional<std::uint64_t>> foretold;
  for (int night = 0; night < nightsWatched; ++night) {
    const QuoteForecast predicted = forecastQuote(quoteFile, sequentialQuoteNumber(index));
    const auto off = firstRunOff(index, c.quoteCount, firstNumberOff, predicted.ranOffTheEnd);
    const std::optional<std::uint64_t> nightsLeft = off ? std::optional(off->night) : std::nullopt;
    if (foretold) {
      EXPECT_EQ(nightsLeft, *foretold) << "night " << night;
    }
    EXPECT_EQ(predicted.ranOffTheEnd, nightsLeft == 0u) << "night " << night;
    if (predicted.ranOffTheEnd) {
      EXPECT_EQ(predicted.firstLine(), fallback.firstLine());
    }
    foretold.reset();
    if (!nightsLeft) foretold = std::optional<std::uint64_t>();
    if (nightsLeft > 0u) foretold = std::optional(*nightsLeft - 1);
    TestConsole console;
    const testing::RunResult result = testing::runInBoard(
        console, board.dir, "PITHY", [](Console& co) { runPithy(co, std::chrono::milliseconds{0}); });
    ASSERT_EQ(result.exitCode, 0);
    const bool ranOff =
        std::find(result.transcript.begin(), result.transcript.end(),
                  "End of the Quote File Reached!  Resetting to Quote #1") != result.transcript.end();
    EXPECT_EQ(ranOff, predicted.ranOffTheEnd) << "night " << night;
    EXPECT_EQ(publishedFirstLine(board), predicted.firstLine()) << "night " << night;
    index =
        nextIndexValue(predicted.ranOffTheEnd ? std::int16_t{1} : sequentialQuoteNumber(index), c.quoteCount);
    EXPECT_EQ(indexOnDisk(board), index) << "night " << night;
    if (::testing::Test::HasFailure()) return;
  }
}

const std::string threeQuotes(testing::threeQuotes);
const std::string openEnded = "*\r\nFirst.\r\n*\r\nSecond.\r\n*\r\nThird, with no line after it.";
const std::string titled = "Quotes of the board\r\n*\r\nFirst.\r\n*\r\nSecond.\r\n*\r\n";

INSTANTIATE_TEST_SUITE_P(Boards, CheckerNights,
                         ::testing::Values(NightsCase{"countFits", threeQuotes, 4, std::nullopt},
                                           NightsCase{"countTooHigh", threeQuotes, 9, 2},
                                           NightsCase{"countTooLow", threeQuotes, 3, 1},
                                           NightsCase{"countZero", threeQuotes, 0, 1},
                                           NightsCase{"countOne", threeQuotes, 1, 3},
                                           NightsCase{"indexBeyondTheCount", threeQuotes, 4, 8},
                                           NightsCase{"indexNegative", threeQuotes, 4, -7},
                                           NightsCase{"indexZero", threeQuotes, 4, 0},
                                           NightsCase{"lastQuoteOpen", openEnded, 4, 2},
                                           NightsCase{"lastQuoteOpenCountFits", openEnded, 3, 1},
                                           NightsCase{"titleBeforeTheQuotes", titled, 7, 1},
                                           NightsCase{"noSeparator", "Only words.\r\n", 2, 1}));

TEST(CheckerPrediction, TheWrapAfter32767StartsAgainAtOne) {
  EXPECT_EQ(nextIndexValue(32767, 0), -32768);
  EXPECT_EQ(sequentialQuoteNumber(-32768), 1u);
  EXPECT_EQ(nextIndexValue(4, 5), 1);
  EXPECT_FALSE(firstRunOff(32000, 0, 40000, false))
      << "32000 to 32767, then 1 to 32767: 40000 is never sought";
  const auto off = firstRunOff(32767, 0, 5, false);
  ASSERT_TRUE(off.has_value());
  EXPECT_EQ(off->night, 5u) << "32767 tonight, then -32768 taken as 1, then 2, 3, 4 and 5";
  EXPECT_EQ(off->quoteNumber, 5u);
}

}  // namespace
}  // namespace pithy
