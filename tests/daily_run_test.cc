// SPDX-License-Identifier: MIT
// The daily job end to end on scratch boards: the bulletins and PITHY.IDX a run leaves, and a run
// that fails on a bulletin, which must leave every old bulletin and PITHY.IDX as they were and no
// temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/bulletin_bytes.h"
#include "generator/generator_run.h"
#include "tests/support/board.h"
#include "tests/support/hex_bytes.h"

namespace pithy {
namespace {

using testing::hexBytes;
using testing::RunResult;
using testing::TempDir;

constexpr std::string_view twoQuotes = "*\r\nFirst quote.\r\n  -- One\r\n*\r\nSecond quote.\r\n*\r\n";

RunResult runPithyIn(TestConsole& t, const TempDir& dir) {
  return testing::runInBoard(t, dir, "PITHY", [](Console& c) { runPithy(c); });
}

struct Bulletins {
  std::string ansi, ascii, avatar;
};

// What the default configuration puts into the bulletins for a quote of these lines.
Bulletins expectedBulletins(const std::vector<std::string>& lines) {
  Bulletins b{ansiBulletinHeader(productTitle, creditLine), asciiBulletinHeader(productTitle, creditLine),
              avatarBulletinHeader(productTitle, creditLine)};
  for (const std::string& line : lines) {
    b.ansi += hexBytes("20 1B 5B 31 3B 33 37 3B 34 30 6D") + line + "\r\n";
    b.avatar += hexBytes("20 16 01 0F") + line + "\r\n";
    b.ascii += line + "\r\n";
  }
  const std::string rule(79, '\xC4');
  const std::string prompt = std::string(27, ' ') + "Press (ENTER) to Continue\x01\r\n";
  b.ansi += hexBytes("1B 5B 31 3B 33 36 3B 34 30 6D") + rule + "\r\n" +
            hexBytes("1B 5B 31 3B 33 33 3B 34 30 6D") + prompt;
  b.avatar += hexBytes("16 01 0B 16 19 01 C4 4F 0D 0A 16 01 0E") + prompt;
  b.ascii += rule + "\r\n" + prompt;
  return b;
}

void expectBulletins(const TempDir& dir, const Bulletins& expected) {
  EXPECT_EQ(dir.read("PITHY.ANS"), expected.ansi);
  EXPECT_EQ(dir.read("PITHY.ASC"), expected.ascii);
  EXPECT_EQ(dir.read("PITHY.AVT"), expected.avatar);
}

TEST(DailyRun, DefaultBoardGetsItsBulletinsAndTheNextNumber) {
  TempDir dir;
  testing::writeConfig(dir, testing::defaultBoardConfig());
  dir.write("PITHY.BBS", twoQuotes);
  dir.write("PITHY.ANS", "yesterday's bulletin, longer than today's will be" + std::string(2000, '.'));
  TestConsole t;
  const RunResult result = runPithyIn(t, dir);
  EXPECT_EQ(result.exitCode, 0);
  const std::vector<std::string> transcript = {
      "Preparing PITHY for it's initial procedures!  Reading PITHY.CFG.",
      "Operating in Sequential Quote Mode.",
      "Creating PITHY Quote Index File.",
      "Opening and Creating Output File Headers.",
      "Searching Quote file for Quote #1.  Reading quote #1",
      "Writing Quote to Output Files.",
      "Closing up the Output Files.",
      "PITHY is Complete!",
  };
  EXPECT_EQ(result.transcript, transcript);
  expectBulletins(dir, expectedBulletins({"First quote.", "  -- One"}));
  EXPECT_EQ(dir.read("PITHY.IDX"), hexBytes("02 00"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"PITHY.ANS", "PITHY.ASC", "PITHY.AVT", "PITHY.BBS",
                                                   "PITHY.CFG", "PITHY.IDX"}));

  TestConsole second;
  EXPECT_EQ(runPithyIn(second, dir).exitCode, 0);
  expectBulletins(dir, expectedBulletins({"Second quote."}));
  EXPECT_EQ(dir.read("PITHY.IDX"), hexBytes("03 00"));
}

TEST(DailyRun, RandomModeLeavesNoIndexFile) {
  TempDir dir;
  ConfigRecord config = testing::defaultBoardConfig();
  config.randomPick = true;
  config.quoteCount = 2;  // always quote 1
  testing::writeConfig(dir, config);
  dir.write("PITHY.BBS", twoQuotes);
  TestConsole t;
  EXPECT_EQ(runPithyIn(t, dir).exitCode, 0);
  expectBulletins(dir, expectedBulletins({"First quote.", "  -- One"}));
  EXPECT_FALSE(dir.exists("PITHY.IDX"));
}

// Quote files as today's editors save them (line feeds alone, a UTF-8 byte-order mark) and a
// count that no longer fits the file: each run publishes a real quote, the one the count and the
// numbers name alike, and after the fallback PITHY.IDX names the quote that follows quote 1.
struct QuoteFileCase {
  const char* name;
  std::string quotes;
  std::uint16_t quoteCount;
  bool randomPick;
  std::string index;  // PITHY.IDX before the run, none in random mode
  std::vector<std::string> quoteLines;
  std::string nextIndex;          // PITHY.IDX after the run, none in random mode
  std::string fallbackLine = {};  // the console line of the end-of-file fallback, if it runs
};

void PrintTo(const QuoteFileCase& c, std::ostream* os) { *os << c.name; }

class QuoteFileRun : public ::testing::TestWithParam<QuoteFileCase> {};

TEST_P(QuoteFileRun, PublishesTheQuoteTheNumbersName) {
  const QuoteFileCase& c = GetParam();
  TempDir dir;
  ConfigRecord config = testing::defaultBoardConfig();
  config.quoteCount = c.quoteCount;
  config.randomPick = c.randomPick;
  testing::writeConfig(dir, config);
  dir.write("PITHY.BBS", c.quotes);
  if (!c.index.empty()) dir.write("PITHY.IDX", c.index);
  TestConsole t;
  const RunResult result = runPithyIn(t, dir);
  EXPECT_EQ(result.exitCode, 0);
  expectBulletins(dir, expectedBulletins(c.quoteLines));
  if (c.nextIndex.empty()) {
    EXPECT_FALSE(dir.exists("PITHY.IDX"));
  } else {
    EXPECT_EQ(dir.read("PITHY.IDX"), c.nextIndex);
  }
  const bool fellBack = std::find(result.transcript.begin(), result.transcript.end(), c.fallbackLine) !=
                        result.transcript.end();
  EXPECT_TRUE(c.fallbackLine.empty() || fellBack) << c.fallbackLine;
}

const std::string lineFeedQuotes = "*\nFirst quote.\n  -- One\n*\nSecond quote.\n*\n";
const std::string byteOrderMark = "\xEF\xBB\xBF";
const std::vector<std::string> firstQuote = {"First quote.", "  -- One"};
const std::string resetLine = "End of the Quote File Reached!  Resetting to Quote #1";

INSTANTIATE_TEST_SUITE_P(
    Table, QuoteFileRun,
    ::testing::Values(QuoteFileCase{"lineFeedFile",
                                    lineFeedQuotes,
                                    3,
                                    false,
                                    hexBytes("02 00"),
                                    {"Second quote."},
                                    hexBytes("01 00")},
                      QuoteFileCase{"byteOrderMark", byteOrderMark + std::string(twoQuotes), 3, false,
                                    hexBytes("01 00"), firstQuote, hexBytes("02 00")},
                      QuoteFileCase{"staleCount", std::string(twoQuotes), 9, false, hexBytes("05 00"),
                                    firstQuote, hexBytes("02 00"), resetLine},
                      QuoteFileCase{"staleCountInALineFeedFileWithAByteOrderMark",
                                    byteOrderMark + lineFeedQuotes, 9, false, hexBytes("07 00"), firstQuote,
                                    hexBytes("02 00"), resetLine},
                      QuoteFileCase{"staleCountKeepsTheLinesBeforeTheFirstSeparator",
                                    "Quotes of the board\r\n*\r\nFirst quote.\r\n*\r\n",
                                    9,
                                    false,
                                    hexBytes("05 00"),
                                    {"Quotes of the board"},
                                    hexBytes("02 00"),
                                    resetLine},
                      QuoteFileCase{"staleCountInRandomMode", std::string(twoQuotes), 60000, true, "",
                                    firstQuote, "", "Defaulting to Quote #1."},
                      QuoteFileCase{"staleCountInRandomModeWithAByteOrderMark",
                                    byteOrderMark + lineFeedQuotes, 60000, true, "", firstQuote, "",
                                    "Defaulting to Quote #1."}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  std::string ansiPath, asciiPath, avatarPath;
  int number;
  std::string lineBefore;            // the console line of the step that failed, before the report
  std::string readOnlyFile = {};     // a file of the board marked read-only before the run
  bool unreadableQuoteFile = false;  // PITHY.BBS opens, but its first read fails
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const std::string headersLine = "Opening and Creating Output File Headers.";

class FailedRun : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedRun, LeavesTheBoardAsItFoundIt) {
  const FailureCase& c = GetParam();
  TempDir dir;
  ConfigRecord config = testing::defaultBoardConfig();
  config.ansiPath = c.ansiPath;
  config.asciiPath = c.asciiPath;
  config.avatarPath = c.avatarPath;
  testing::writeConfig(dir, config);
  dir.write("PITHY.BBS", twoQuotes);
  dir.write("PITHY.IDX", hexBytes("02 00"));
  dir.write("PITHY.ANS", "old ANSI bulletin\r\n");
  dir.write("PITHY.ASC", "old ASCII bulletin\r\n");
  dir.write("PITHY.AVT", "old Avatar bulletin\r\n");
  if (!c.readOnlyFile.empty())
    std::filesystem::permissions(dir / c.readOnlyFile, std::filesystem::perms(0444));
  if (c.unreadableQuoteFile) {
    // Reading a process's memory at address 0 fails with an I/O error, as a bad disk would.
    if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
    std::filesystem::remove(dir / "PITHY.BBS");
    std::filesystem::create_symlink("/proc/self/mem", dir / "PITHY.BBS");
  }
  const std::vector<std::string> before = dir.names();
  TestConsole t;
  const RunResult result = runPithyIn(t, dir);
  EXPECT_EQ(result.exitCode, c.number);
  ASSERT_FALSE(result.transcript.empty());
  const std::string report = "Runtime error " + std::to_string(c.number);
  EXPECT_EQ(result.transcript.back().substr(0, report.size()), report) << result.transcript.back();
  ASSERT_GE(result.transcript.size(), 2u);
  EXPECT_EQ(result.transcript[result.transcript.size() - 2], c.lineBefore) << "the run ends at once";
  EXPECT_EQ(dir.read("PITHY.ANS"), "old ANSI bulletin\r\n");
  EXPECT_EQ(dir.read("PITHY.ASC"), "old ASCII bulletin\r\n");
  EXPECT_EQ(dir.read("PITHY.AVT"), "old Avatar bulletin\r\n");
  EXPECT_EQ(dir.read("PITHY.IDX"), hexBytes("02 00"));
  EXPECT_EQ(dir.names(), before) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedRun,
    ::testing::Values(
        FailureCase{"avatarInMissingFolder", "PITHY.ANS", "PITHY.ASC", "NOWHERE\\PITHY.AVT", 3, headersLine},
        FailureCase{"ansiInMissingFolder", "NOWHERE\\PITHY.ANS", "PITHY.ASC", "PITHY.AVT", 3, headersLine},
        FailureCase{"asciiOnFullDisk", "PITHY.ANS", "/dev/full", "PITHY.AVT", 101, headersLine},
        FailureCase{"avatarOnFullDisk", "PITHY.ANS", "PITHY.ASC", "/dev/full", 101, headersLine},
        FailureCase{"bulletinPathIsAFolder", "PITHY.ANS", ".", "PITHY.AVT", 5, headersLine},
        FailureCase{"bulletinIsReadOnly", "PITHY.ANS", "PITHY.ASC", "PITHY.AVT", 5, headersLine, "PITHY.ASC"},
        FailureCase{"indexIsReadOnly", "PITHY.ANS", "PITHY.ASC", "PITHY.AVT", 5,
                    "Searching Quote file for Quote #2.  Reading quote #2", "PITHY.IDX"},
        // The read fails in the middle of the search line: the report has a line of its own
        // all the same.
        FailureCase{"quoteFileReadFails", "PITHY.ANS", "PITHY.ASC", "PITHY.AVT", 100,
                    "Searching Quote file for Quote #2.  Reading quote #", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The program as the board's event runs it, on the sample board.
TEST(DailyRun, ProgramRunsTheSampleBoard) {
  TempDir dir;
  std::filesystem::copy(PITHY_EXAMPLES_DIR "/PITHY.CFG", dir / "PITHY.CFG");
  std::filesystem::copy(PITHY_EXAMPLES_DIR "/PITHY.BBS", dir / "PITHY.BBS");
  const std::string command = "cd '" + dir.path().string() + "' && '" PITHY_PROGRAM "' > log.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("log.txt");
  EXPECT_EQ(dir.read("PITHY.ASC").substr(0, 326), asciiBulletinHeader(productTitle, creditLine));
  EXPECT_EQ(dir.read("PITHY.ANS").substr(0, 478), ansiBulletinHeader(productTitle, creditLine));
  EXPECT_EQ(dir.read("PITHY.IDX"), hexBytes("02 00"));
  const std::string log = dir.read("log.txt");
  EXPECT_NE(log.find("Searching Quote file for Quote #1.  Reading quote #1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("PITHY is Complete!"), std::string::npos) << log;
}

// The configuration names the bulletins in capitals. A sysop whose board software wants them in
// lower case creates them once so; from then on every run replaces those files and makes no
// capitalised copies beside them.
TEST(DailyRun, BulletinsCreatedOnceInLowerCaseAreReplacedUnderThoseNames) {
  TempDir dir;
  std::filesystem::copy(PITHY_EXAMPLES_DIR "/PITHY.CFG", dir / "PITHY.CFG");
  std::filesystem::copy(PITHY_EXAMPLES_DIR "/PITHY.BBS", dir / "PITHY.BBS");
  for (const char* name : {"pithy.ans", "pithy.asc", "pithy.avt"}) dir.write(name, "");
  const std::string command = "cd '" + dir.path().string() + "' && '" PITHY_PROGRAM "' > log.txt 2>&1";
  for (int run = 0; run < 2; ++run) ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("log.txt");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"PITHY.BBS", "PITHY.CFG", "PITHY.IDX", "log.txt",
                                                   "pithy.ans", "pithy.asc", "pithy.avt"}));
  EXPECT_EQ(dir.read("pithy.asc").substr(0, 326), asciiBulletinHeader(productTitle, creditLine));
  EXPECT_EQ(dir.read("pithy.ans").substr(0, 478), ansiBulletinHeader(productTitle, creditLine));
  EXPECT_FALSE(dir.read("pithy.avt").empty());
}

}  // namespace
}  // namespace pithy
