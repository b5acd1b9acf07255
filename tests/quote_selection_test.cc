// SPDX-License-Identifier: MIT
// selectQuote: the sequential numbers and their wrap rules, the end-of-file fallback in both
// modes, random mode's range, and the running counter, which must leave the screen exactly as
// writing it line by line would.
#include <gtest/gtest.h>

#include <set>

#include "common/host_random.h"
#include "generator/generator_run.h"
#include "tests/support/board.h"

namespace pithy {
namespace {

using testing::CurrentDirectory;
using testing::TempDir;
using Kind = ConsoleEvent::Kind;

// The one line of quote n in the files below.
std::string quoteText(unsigned n) { return std::string("q").append(std::to_string(n)); }

// A file of `quotes` quotes "qN", each after its separator line, ending with a separator line:
// its count is quotes + 1.
std::string quoteFileOf(int quotes) {
  std::string bytes;
  // Quote n follows separator n: two quotes give "*", "q1", "*", "q2", "*", with a count of 3. The
  // last separator has no quote behind it.
  for (int n = 1; n <= quotes; ++n)
    bytes.append("*\r\n").append(quoteText(static_cast<unsigned>(n))).append("\r\n");
  return bytes + "*\r\n";
}

struct Selection {
  std::vector<std::string> transcript;
  std::vector<ConsoleEvent> events;
  std::string nextLine;                  // the line the quote file gives next
  std::optional<std::string> indexFile;  // PITHY.IDX after the run commits, if there is one
  // The number the run holds after the selection, apart from what is in the file.
  std::int16_t indexValue = 0;
};

Selection select(const ConfigRecord& config, std::string_view quotes, std::int16_t indexValue,
                 const std::optional<std::string>& oldIndexFile = std::nullopt,
                 TestConsole* console = nullptr) {
  // Each call works in a folder of its own, so no index file is left over from an earlier
  // selection; the caller passes one in when it wants one.
  TempDir dir;
  CurrentDirectory here(dir.path());
  dir.write("PITHY.BBS", quotes);
  if (oldIndexFile) dir.write("PITHY.IDX", *oldIndexFile);
  TestConsole own;
  // A caller passes its own console to set the seed material beforehand; otherwise a new one
  // serves, so that transcript and events belong to this call alone.
  TestConsole& t = console ? *console : own;
  Selection s;
  {
    GeneratorRun run(t.console());
    run.config = config;
    run.indexValue = indexValue;
    selectQuote(run);
    // Reading on from where selectQuote left the file shows which quote was selected. It consumes
    // the line, so it is done once and kept.
    s.nextLine = readQuoteLine(*run.quoteFile).str();
    s.indexValue = run.indexValue;
    // The next number is only pending after selectQuote; this commit puts it into PITHY.IDX, so it
    // has to come before the file is read below. There may be no pending file, and then nothing is
    // written.
    if (run.nextIndexFile) run.nextIndexFile->commit();
  }
  if (dir.exists("PITHY.IDX")) s.indexFile = dir.read("PITHY.IDX");
  s.transcript = t.transcriptLines();
  s.events = t.events();
  return s;
}

std::string indexBytes(std::int16_t value) {
  const auto bytes = encodeIndexValue(value);
  return std::string(bytes.begin(), bytes.end());
}

ConfigRecord sequentialConfig(std::uint16_t quoteCount) {
  // Only the count is set here, so this depends on the default board being in sequential mode.
  ConfigRecord config = testing::defaultBoardConfig();
  config.quoteCount = quoteCount;
  return config;
}

std::string searchLine(unsigned quoteNumber, unsigned lastCounter) {
  // The counter is one more than the separators passed before the last line read. Asking for quote
  // 9 in a file of five separators stops at the fifth with 4 passed, so it ends at 5.
  return "Searching Quote file for Quote #" + std::to_string(quoteNumber) + ".  Reading quote #" +
         std::to_string(lastCounter);
}

const std::string sequentialFallback = "End of the Quote File Reached!  Resetting to Quote #1";

struct SequentialCase {
  const char* name;
  std::string quotes;
  std::int16_t indexValue;
  // The configured count, which may differ from the real one in the file: it decides when the
  // index wraps, while the search goes by the file.
  std::uint16_t quoteCount;
  std::vector<std::string> transcript;
  std::string nextLine;
  // One more than the quote shown, or 1 when that sum equals the configured count: quote 4 of
  // count 5 stores 1. After a fallback the quote shown is 1, so the value is 2, or 1 with a count
  // of 2. Counts 0 and 1 never match.
  std::int16_t nextIndex;
};

void PrintTo(const SequentialCase& c, std::ostream* os) { *os << c.name; }

class SequentialSelection : public ::testing::TestWithParam<SequentialCase> {};

TEST_P(SequentialSelection, UsesTheIndexAndStoresTheNextNumber) {
  const SequentialCase& c = GetParam();
  // The old index file holds the number being used. In each row the next number differs from it,
  // so a file left unwritten fails the test.
  const Selection s =
      select(sequentialConfig(c.quoteCount), c.quotes, c.indexValue, indexBytes(c.indexValue));
  EXPECT_EQ(s.transcript, c.transcript);
  EXPECT_EQ(s.nextLine, c.nextLine);
  EXPECT_EQ(s.indexFile, indexBytes(c.nextIndex));
  EXPECT_TRUE(s.events.empty()) << "the sequential fallback sounds no tone";
}

// Four quotes but five separators: quote 4 is the last real one, and a search for 5 finds its
// separator right at the end of text.
const std::string fiveCount = quoteFileOf(4);
// One quote more than the largest signed 16-bit number, so quote 32767 is found with text still
// behind it.
const std::string manyQuotes = quoteFileOf(32768);

// Reaching the end of text counts as a failed search even if the wanted separator was the last
// line. The fallback passes the first line only if it separates, so "intro" stays. Number 0 is
// tested only after a line was read: a preamble line stops it at once, a leading separator makes
// the count 1 and the search runs off the end. 32767 + 1 is stored as -32768 and does not match
// the count 32768.
INSTANTIATE_TEST_SUITE_P(
    Table, SequentialSelection,
    ::testing::Values(
        SequentialCase{"first", fiveCount, 1, 5, {searchLine(1, 1)}, "q1", 2},
        SequentialCase{"second", fiveCount, 2, 5, {searchLine(2, 2)}, "q2", 3},
        SequentialCase{"third", fiveCount, 3, 5, {searchLine(3, 3)}, "q3", 4},
        SequentialCase{"fourthWrapsToOne", fiveCount, 4, 5, {searchLine(4, 4)}, "q4", 1},
        SequentialCase{"countZeroNeverResets", fiveCount, 3, 0, {searchLine(3, 3)}, "q3", 4},
        SequentialCase{"countOneNeverResets", fiveCount, 1, 1, {searchLine(1, 1)}, "q1", 2},
        SequentialCase{"pastTheEndFallsBackToQuoteOne",
                       fiveCount,
                       9,
                       5,
                       {searchLine(9, 5), sequentialFallback},
                       "q1",
                       2},
        SequentialCase{
            "fallbackWithCountTwo", fiveCount, 9, 2, {searchLine(9, 5), sequentialFallback}, "q1", 1},
        SequentialCase{
            "lastSeparatorCountsAsTheEnd", fiveCount, 5, 9, {searchLine(5, 5), sequentialFallback}, "q1", 2},
        SequentialCase{"endWithoutSeparatorShowsOneMore",
                       "*\r\na\r\n*\r\nb",
                       7,
                       9,
                       {searchLine(7, 3), sequentialFallback},
                       "a",
                       2},
        SequentialCase{"fallbackKeepsTheLinesBeforeTheFirstSeparator",
                       "intro\r\n*\r\nq1\r\n*\r\n",
                       4,
                       5,
                       {searchLine(4, 2), sequentialFallback},
                       "intro",
                       2},
        SequentialCase{"fallbackInALineFeedFileWithAByteOrderMark",
                       "\xEF\xBB\xBF*\nq1\n*\nq2\n*\n",
                       3,
                       3,
                       {searchLine(3, 3), sequentialFallback},
                       "q1",
                       2},
        SequentialCase{"emptyFile", "", 1, 5, {searchLine(1, 1), sequentialFallback}, "", 2},
        SequentialCase{"firstSeparatorOnTenthLine",
                       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n*\r\nq\r\n*",
                       1,
                       5,
                       {searchLine(1, 1)},
                       "q",
                       2},
        SequentialCase{"negativeRestartsAtOne", fiveCount, -5, 5, {searchLine(1, 1)}, "q1", 2},
        SequentialCase{"mostNegativeRestartsAtOne", fiveCount, -32768, 5, {searchLine(1, 1)}, "q1", 2},
        SequentialCase{
            "wrapsFrom32767", manyQuotes, 32767, 40000, {searchLine(32767, 32767)}, "q32767", -32768},
        SequentialCase{"negativeNeverMatchesALargeCount",
                       manyQuotes,
                       32767,
                       32768,
                       {searchLine(32767, 32767)},
                       "q32767",
                       -32768},
        SequentialCase{"zeroStopsAfterAPreambleLine",
                       "intro\r\nmore\r\n*\r\nq\r\n",
                       0,
                       5,
                       {searchLine(0, 1)},
                       "more",
                       1},
        SequentialCase{"zeroRunsOffAFileThatStartsWithASeparator",
                       fiveCount,
                       0,
                       5,
                       {searchLine(0, 5), sequentialFallback},
                       "q1",
                       2}),
    [](const auto& info) { return std::string(info.param.name); });

// 00:05:00.00 on a night in 2024 (UTC), and one hundredth of a second.
constexpr std::uint64_t nightlyStart = 1'717'200'300'000'000'000ull;
// In nanoseconds: 10,000,000 of them make 0.01 seconds, the step by which the runs below move
// their clock.
constexpr std::uint64_t hundredth = 10'000'000ull;

ConfigRecord randomConfig(std::uint16_t quoteCount) {
  ConfigRecord config = testing::defaultBoardConfig();
  config.randomPick = true;
  config.quoteCount = quoteCount;
  return config;
}

// The quote number from the search line.
unsigned pickedNumber(const Selection& s) {
  const std::string& line = s.transcript.at(0);
  // The first "#" stands before the wanted number, the second before the counter. The conversion
  // stops at the full stop behind the digits.
  const std::size_t hash = line.find('#');
  return static_cast<unsigned>(std::stoul(line.substr(hash + 1)));
}

TEST(RandomSelection, DrawsFromOneToBelowTheCountAndNeverTouchesTheIndex) {
  struct Case {
    std::uint16_t quoteCount;
    std::set<unsigned> possible;
  };
  // The count itself is never drawn, as it is one more than the number of quotes: count 10 gives 1
  // to 9. Counts 0 and 1 leave no range and give 1.
  const Case table[] = {{0, {1}}, {1, {1}}, {2, {1}}, {3, {1, 2}}, {10, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  // Twelve quotes are more than the largest number drawn, 9, so no draw here falls back to quote
  // 1.
  const std::string quotes = quoteFileOf(12);
  for (const Case& c : table) {
    std::set<unsigned> seen;
    for (std::uint64_t run = 0; run < 180; ++run) {
      TestConsole t;
      // The random part is left empty, so the clock value alone decides the draw and the 180 runs
      // give the same numbers every time.
      t.clock().setSeedMaterial({nightlyStart + run * hundredth, {}});
      const Selection s = select(randomConfig(c.quoteCount), quotes, 0, std::nullopt, &t);
      const unsigned n = pickedNumber(s);
      seen.insert(n);
      ASSERT_EQ(s.nextLine, quoteText(n));
      ASSERT_FALSE(s.indexFile.has_value()) << "random mode writes no PITHY.IDX";
    }
    // Equality asks for both: no number outside the range, and each number inside it drawn at
    // least once.
    EXPECT_EQ(seen, c.possible) << "count " << c.quoteCount;
  }
}

TEST(RandomSelection, TheSameSeedMaterialDrawsTheSameNumber) {
  const std::string quotes = quoteFileOf(200);
  std::set<unsigned> numbers;
  for (int i = 0; i < 2; ++i) {
    TestConsole t;
    // Clock value and random words are both fixed; a draw that used anything else could differ
    // between the two rounds.
    t.clock().setSeedMaterial({nightlyStart, {0x1234, 0x5678}});
    numbers.insert(pickedNumber(select(randomConfig(200), quotes, 0, std::nullopt, &t)));
  }
  EXPECT_EQ(numbers.size(), 1u);
}

// A scheduler starts the job at the same minute every night, and a clock read to the hundredth
// (or a clock held still, as some hosts and containers keep it) then gives the same few seeds.
// The host's random source sets such runs apart: 30 runs at one clock time give about 28
// distinct quotes of 200 (17 or fewer: odds below one in a billion).
TEST(RandomSelection, RunsAtTheSameClockTimeDrawApartWithTheHostRandomSource) {
  const std::string quotes = quoteFileOf(199);
  std::set<unsigned> numbers;
  for (int night = 0; night < 30; ++night) {
    SeedMaterial seed = hostSeedMaterial();
    // Replaces the real clock value, so that only the host's random words can set the 30 runs
    // apart.
    seed.clockNanoseconds = nightlyStart;
    TestConsole t;
    t.clock().setSeedMaterial(seed);
    numbers.insert(pickedNumber(select(randomConfig(200), quotes, 0, std::nullopt, &t)));
  }
  EXPECT_GE(numbers.size(), 18u);
}

TEST(RandomSelection, FallbackWritesItsMessagesWithToneAndPauseAndLeavesTheIndexAlone) {
  // A count far above the file's real count: draw until a number beyond the file comes up.
  Selection s;
  // A draw of 1 to 3 finds its quote and writes a single line, so the next hundredth is tried;
  // more than one line means that the fallback ran.
  for (std::uint64_t run = 0; run < 60; ++run) {
    // A new console for each try, so the transcript and events checked below come from the last
    // run alone.
    TestConsole fresh;
    fresh.clock().setSeedMaterial({nightlyStart + run * hundredth, {}});
    s = select(randomConfig(60000), quoteFileOf(3), 0, indexBytes(7), &fresh);
    if (s.transcript.size() > 1) break;
  }
  ASSERT_EQ(s.transcript.size(), 4u);
  // The file of three quotes has four separators, and the last line read is the fourth, so the
  // counter ends at 4 whatever number was drawn.
  EXPECT_EQ(s.transcript[0], searchLine(pickedNumber(s), 4));
  EXPECT_EQ(s.transcript[1], "Please Rescan the Quote File through PITHYCFG!");
  EXPECT_EQ(s.transcript[2], "Invalid Upper Quote Limit Specified!");
  EXPECT_EQ(s.transcript[3], "Defaulting to Quote #1.");
  // The last number fits the time at which each event starts: the tone begins at 0, ends at 500
  // after its delay, and the pause of 750 starts there.
  const std::vector<ConsoleEvent> signal = {
      {Kind::toneOn, 1000, 0}, {Kind::delay, 500, 0}, {Kind::toneOff, 0, 500}, {Kind::delay, 750, 500}};
  EXPECT_EQ(s.events, signal);
  EXPECT_EQ(s.nextLine, "q1") << "the file is reopened after its first line, a separator line";
  EXPECT_EQ(s.indexFile, indexBytes(7));
}

// The search exactly as its steps say: a counter value and its backspaces for every line.
void referenceSearch(Console& console, std::string_view fileName, std::uint16_t quoteNumber) {
  QuoteFile file(fileName);
  console.writeText("Searching Quote file for Quote #");
  console.writeInteger(quoteNumber);
  console.writeText(".  Reading quote #");
  // Sixteen bits on purpose for this model: after 65535 comes 0, which can end a search for quote
  // 0.
  std::uint16_t separatorsRead = 0;
  // The test comes after the first line, so a search for 0 does not stop before reading anything.
  do {
    const QuoteLine line = readQuoteLine(file);
    // Adding 1u makes the sum wider than 16 bits, so the counter after 65535 separators shows
    // 65536 and not 0.
    const std::string digits = std::to_string(separatorsRead + 1u);
    console.writeText(digits);
    // Counted after the counter is written, so the line that ends the search shows the separator's
    // own number: the third separator is read under a 3.
    if (isSeparatorLine(line)) ++separatorsRead;
    // One backspace for each digit puts the cursor back where the counter began, and the next
    // value overwrites it. At the right edge the digits can wrap, which the test's positions bring
    // about.
    console.writeText(std::string(digits.size(), '\b'));
  } while (!file.endOfText() && separatorsRead != quoteNumber);
  console.lineEnd();
  // Checked even if the number was reached, so a separator on the last line gives the fallback
  // message too.
  if (file.endOfText()) console.writeLine(sequentialFallback);
}

struct CounterCase {
  const char* name;
  std::string quotes;
  std::int16_t quoteNumber;
};

void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }

class RunningCounter : public ::testing::TestWithParam<CounterCase> {};

// In the framed window (68 columns, 10 rows) the progress line ends from 0 to 7 cells before the
// right edge, also on the last row, where a counter that wraps scrolls the window.
TEST_P(RunningCounter, EndsAsTheLineByLineWritesLeaveIt) {
  const CounterCase& c = GetParam();
  TempDir dir;
  CurrentDirectory here(dir.path());
  dir.write("PITHY.BBS", c.quotes);
  // The length of the fixed text with the number in it but without the counter: 50 characters and
  // 1 digit make 51 for quote 1.
  const std::size_t progressLength =
      std::string("Searching Quote file for Quote #.  Reading quote #").size() +
      std::to_string(c.quoteNumber).size();
  // Row 3 leaves room for a wrapped counter to go down a row; row 10 is the last, where the window
  // has to scroll.
  for (int row : {3, 10}) {
    for (int room = 0; room <= 7; ++room) {
      TestConsole expected, actual;
      // Both consoles get the same start, so a difference afterwards comes from the search alone.
      for (TestConsole* t : {&expected, &actual}) {
        t->console().setWindow(6, 8, 73, 17);
        // Puts a line on the screen that moves when the window scrolls, so a missing or extra
        // scroll shows.
        t->console().writeLine("Opening and Creating Output File Headers.");
        // For a length of 51 and no room the text starts in column 18 and ends in column 68, the
        // last one. Each further cell of room moves the start one column to the left.
        t->console().moveCursor(68 - room - static_cast<int>(progressLength) + 1, row);
      }
      referenceSearch(expected.console(), "PITHY.BBS", static_cast<std::uint16_t>(c.quoteNumber));
      {
        GeneratorRun run(actual.console());
        // The count matters for the next index, which is not compared here, so one value serves
        // every case.
        run.config = sequentialConfig(9);
        run.indexValue = c.quoteNumber;
        selectQuote(run);
      }
      const std::string where = "row " + std::to_string(row) + " room " + std::to_string(room);
      ASSERT_EQ(actual.console().displayedScreen(), expected.console().displayedScreen()) << where;
      // The screens can look alike with the cursor elsewhere, and the next output would then land
      // in the wrong place.
      ASSERT_EQ(actual.console().cursorColumn(), expected.console().cursorColumn()) << where;
      ASSERT_EQ(actual.console().cursorRow(), expected.console().cursorRow()) << where;
      ASSERT_EQ(actual.transcriptLines(), expected.transcriptLines()) << where;
    }
  }
}

std::string separatorsOnly(int count) {
  std::string bytes;
  // Each line is a separator, so after n lines the running count is n modulo 65536.
  for (int i = 0; i < count; ++i) bytes += "*\r\n";
  return bytes;
}

// Quotes 9, 10 and 100 bring the counter to one, two and three digits, which changes where it
// wraps. With 65537 separators the count is back at 0 after 65536 of them, and the search ends
// with text left. With 65535 the text ends at a count of 65535, one short of the wrap, and the
// fallback message follows.
INSTANTIATE_TEST_SUITE_P(
    Table, RunningCounter,
    ::testing::Values(CounterCase{"firstQuote", quoteFileOf(150), 1},
                      CounterCase{"ninth", quoteFileOf(150), 9}, CounterCase{"tenth", quoteFileOf(150), 10},
                      CounterCase{"hundredth", quoteFileOf(150), 100},
                      CounterCase{"lastSeparator", quoteFileOf(150), 151},
                      CounterCase{"pastTheEnd", quoteFileOf(150), 999},
                      CounterCase{"pastTheEndWithoutSeparator", "*\r\na\r\n*\r\nb\r\nc", 99},
                      CounterCase{"preamble", "x\r\ny\r\n*\r\nq\r\n*\r\nr\r\n", 2},
                      CounterCase{"emptyFile", "", 1}, CounterCase{"zeroAfterAPreamble", "x\r\n*\r\n", 0},
                      // separatorsRead wraps from 65535 to 0, which ends the search for 0.
                      CounterCase{"zeroWrapsTheCount", separatorsOnly(65537) + "tail\r\n", 0},
                      CounterCase{"zeroWrapsTheCountAtTheEnd", separatorsOnly(65535), 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pithy
