// SPDX-License-Identifier: MIT
// Long life of a board: PITHY run 200 times in a row, as a daily event would over half a year.
// The quote numbers must cycle exactly as the sequential rules give them (reset to 1 when the
// next number reaches quoteCount, and the end-of-file fallback when the count is wrong), and all
// three bulletins must be complete after every single run.
#include <gtest/gtest.h>

#include "tests/support/board.h"

#include <string>

#include "tests/support/bulletins.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

using testing::ProgramRun;
using testing::TempDir;

constexpr int runs = 200;

// Five quotes of one to three lines between separator lines, as the sysop writes them.
const std::string fiveQuotes =
    "*\r\nOne.\r\n*\r\nTwo,\r\nlines.\r\n*\r\nThree\r\nshort\r\nlines.\r\n*\r\n\r\nFour, after an empty "
    "line.\r\n"
    "*\r\nFive.\r\n*\r\n";

struct LifeRow {
  const char* name;
  std::uint16_t quoteCount;
  std::vector<int> firstNumbers;  // the quote numbers of the first runs, as the rules give them
};

void PrintTo(const LifeRow& row, std::ostream* os) { *os << row.name; }

class LongLife : public ::testing::TestWithParam<LifeRow> {};

TEST_P(LongLife, TwoHundredRunsCycleTheNumbersAndLeaveCompleteBulletins) {
  const LifeRow& row = GetParam();
  TempDir dir;
  ConfigRecord config = testing::defaultBoardConfig();
  config.fancyScreens = false;
  config.quoteCount = row.quoteCount;
  const ConfigBytes bytes = encodeConfigRecord(config);
  dir.write("PITHY.CFG", std::string(bytes.begin(), bytes.end()));
  dir.write("PITHY.BBS", fiveQuotes);
  const std::vector<std::string> boardFiles = {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT",
                                               "PITHY.BBS", "PITHY.CFG", "PITHY.IDX"};

  std::int16_t index = 1;  // the first run creates PITHY.IDX holding 1
  std::vector<int> numbers;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    const ProgramRun result = testing::runProgram(PITHY_PROGRAM, dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string searching = "Searching Quote file for Quote #" + std::to_string(index) + ".";
    EXPECT_NE(result.output.find(searching), std::string::npos) << result.output;
    numbers.push_back(index);
    const testing::SequentialOutcome outcome = testing::sequentialOutcome(fiveQuotes, index, row.quoteCount);
    ASSERT_EQ(dir.read("PITHY.IDX"), testing::indexBytes(outcome.nextIndex));
    for (testing::BulletinKind kind : testing::bulletinKinds) {
      const char* name = kind == testing::BulletinKind::ansi    ? "PITHY.ANS"
                         : kind == testing::BulletinKind::ascii ? "PITHY.ASC"
                                                                : "PITHY.AVT";
      testing::expectCompleteBulletin(PITHY_PROGRAM, kind, dir / name, config, outcome.quoteLines);
    }
    ASSERT_EQ(dir.names(), boardFiles) << "no file added, none left behind";
    index = outcome.nextIndex;
  }
  ASSERT_GE(numbers.size(), row.firstNumbers.size());
  EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.begin() + static_cast<long>(row.firstNumbers.size())),
            row.firstNumbers);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LongLife,
    ::testing::Values(
        // Six separator lines: quoteCount 6 names the five quotes, and 6 itself is never used.
        LifeRow{"countFromARescan", 6, {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1}},
        // A count that is too small skips the last quotes.
        LifeRow{"countTooSmall", 3, {1, 2, 1, 2, 1}},
        // A count of 0 never resets: the search for quote 6 runs into the end of the file, which
        // resets the sequence to 1, and the next run takes 2.
        LifeRow{"countZero", 0, {1, 2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 2}},
        // A count above the file's behaves the same way.
        LifeRow{"countTooLarge", 40, {1, 2, 3, 4, 5, 6, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pithy
