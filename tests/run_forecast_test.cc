// SPDX-License-Identifier: MIT
// The forecast of tonight's run held against the run: on boards that publish a quote, fall back to
// the start of the file, stop at start-up or end with a run-time error, PITHY runs on the test
// console right after the forecast, and its exit code, its last line, the quote lines of its
// bulletins and the PITHY.IDX it leaves are the ones forecast. Nothing is written by the forecast.
#include "common/run_forecast.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/bulletin_bytes.h"
#include "common/quote_search.h"
#include "generator/generator_run.h"
#include "tests/support/board.h"
#include "tests/support/hex_bytes.h"

namespace pithy {
namespace {

using testing::TempDir;
using Ending = RunForecast::Ending;

// The file opens with a separator, so quote 1 is the text after the first asterisk and quote 3 the
// last one. Searches for 0 or 7 run off the end and fall back to the top, which gives "First
// quote." again. The first quote has two lines, the others one.
constexpr std::string_view threeQuotes =
    "*\r\nFirst quote.\r\n  -- One\r\n*\r\nSecond quote.\r\n*\r\nThird quote.\r\n*\r\n";

// makeBoard may change files on disk, the record or both; the test writes a changed record out
// afterwards. The fields after ending are compared only when it is publishes, so the other rows
// fill them with 0, false and "".
struct ForecastCase {
  const char* name;
  std::function<void(const TempDir&, ConfigRecord&)> makeBoard;
  Ending ending;
  std::uint16_t quoteNumber;  // the number searched for, when the run publishes
  bool ranOffTheEnd;
  std::string firstLine;  // of the quote published
};

void PrintTo(const ForecastCase& c, std::ostream* os) { *os << c.name; }

ConfigRecord boardConfig() {
  ConfigRecord config = testing::defaultBoardConfig();
  // One more than the quotes in the file: a random run's draws 0 to 3 then give quotes 1, 1, 2 and
  // 3, and none runs off the end.
  config.quoteCount = 4;
  return config;
}

// The last line gets its CR LF too, so the length of the result is also the offset of whatever
// follows the quote in the bulletin.
std::string joinedLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

class ForecastOfTonight : public ::testing::TestWithParam<ForecastCase> {};

// The forecast must come before the run, because the run leaves a new PITHY.IDX and a later
// forecast would start from that one.
TEST_P(ForecastOfTonight, IsWhatTheRunDoes) {
  const ForecastCase& c = GetParam();
  TempDir dir;
  ConfigRecord config = boardConfig();
  dir.write("PITHY.BBS", threeQuotes);
  testing::writeConfig(dir, config);
  const ConfigBytes written = encodeConfigRecord(config);
  c.makeBoard(dir, config);
  // Written again only when the case changed the record. Rewriting it every time would restore the
  // PITHY.CFG that a case has just removed, shortened or filled with zeros, and its start-up stop
  // would never happen.
  if (encodeConfigRecord(config) != written) testing::writeConfig(dir, config);
  const std::vector<std::string> before = dir.names();

  RunForecast forecast;
  {
    // forecastRun is given no path, so the board has to be the current directory. The block ends
    // that before runInBoard gets the same folder.
    testing::CurrentDirectory here(dir.path());
    forecast = forecastRun();
  }
  EXPECT_EQ(dir.names(), before) << "the forecast writes nothing";
  // Fatal, because the switch below chooses its checks by this ending.
  ASSERT_EQ(forecast.ending, c.ending);

  TestConsole console;
  const testing::RunResult run = testing::runInBoard(
      console, dir, "PITHY", [](Console& co) { runPithy(co, std::chrono::milliseconds{0}); });
  // back() on an empty transcript would be undefined.
  ASSERT_FALSE(run.transcript.empty());
  const std::string& lastLine = run.transcript.back();
  switch (forecast.ending) {
    case Ending::stopsAtStartUp:
      // A stop at start-up exits with 0 just as a good run does, so only the last line tells them
      // apart.
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(lastLine, forecast.startUpMessage);
      return;
    case Ending::runtimeError:
      EXPECT_EQ(run.exitCode, forecast.stop.error);
      EXPECT_EQ(lastLine, forecast.stop.report);
      return;
    case Ending::publishes: break;
  }
  EXPECT_EQ(run.exitCode, 0) << lastLine;
  EXPECT_EQ(forecast.quote.quoteNumber, c.quoteNumber);
  EXPECT_EQ(forecast.quote.ranOffTheEnd, c.ranOffTheEnd);
  EXPECT_EQ(forecast.quote.firstLine(), c.firstLine);
  const bool printedRunOff = std::find(run.transcript.begin(), run.transcript.end(),
                                       sequentialRunOffMessage) != run.transcript.end();
  // Only a sequential run prints the message. A random run must not print it, even if its quote
  // ran off the end.
  EXPECT_EQ(printedRunOff, forecast.sequential && forecast.quote.ranOffTheEnd);
  const std::string bulletin = dir.read("PITHY.ASC");
  // The header is built here just for its length: the quote starts at the byte right after it.
  const std::size_t header = asciiBulletinHeader(productTitle, creditLine).size();
  EXPECT_EQ(bulletin.substr(header, joinedLines(forecast.quote.lines).size()),
            joinedLines(forecast.quote.lines));
  // The rule of 79 C4 bytes must follow at once. If the bulletin held a line more than the
  // forecast, that line would stand here and the comparison would fail.
  EXPECT_EQ(bulletin.substr(header + joinedLines(forecast.quote.lines).size(), 79), std::string(79, '\xC4'))
      << "the forecast holds every line the bulletin gets";
  if (forecast.sequential) {
    const std::string index = dir.read("PITHY.IDX");
    // Fatal, because both bytes are read next.
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(decodeIndexValue(static_cast<std::uint8_t>(index[0]), static_cast<std::uint8_t>(index[1])),
              forecast.nextIndex);
  }
}

// The bytes are given low byte first: "03 00" is 3, and "FE FF" is -2, for which quote 1 is
// searched. The row that writes "40" as text is read the same way: 34 30 makes 0x3034, or 12340.
void setIndex(const TempDir& dir, std::string_view hex) { dir.write("PITHY.IDX", testing::hexBytes(hex)); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(Boards, ForecastOfTonight, ::testing::Values(
    ForecastCase{"firstNight", [](const TempDir&, ConfigRecord&) {}, Ending::publishes, 1, false, "First quote."},
    ForecastCase{"fromTheIndex", [](const TempDir& d, ConfigRecord&) { setIndex(d, "03 00"); },
        Ending::publishes, 3, false, "Third quote."},
    ForecastCase{"lastOfTheTurn", [](const TempDir& d, ConfigRecord& c) { setIndex(d, "03 00"); c.quoteCount = 4; },
        Ending::publishes, 3, false, "Third quote."},
    ForecastCase{"beyondTheFile", [](const TempDir& d, ConfigRecord& c) { setIndex(d, "07 00"); c.quoteCount = 10; },
        Ending::publishes, 7, true, "First quote."},
    ForecastCase{"indexAsText", [](const TempDir& d, ConfigRecord&) { d.write("PITHY.IDX", "40\n"); },
        Ending::publishes, 12340, true, "First quote."},
    ForecastCase{"negativeIndex", [](const TempDir& d, ConfigRecord&) { setIndex(d, "FE FF"); },
        Ending::publishes, 1, false, "First quote."},
    ForecastCase{"indexZero", [](const TempDir& d, ConfigRecord&) { setIndex(d, "00 00"); },
        Ending::publishes, 0, true, "First quote."},
    ForecastCase{"titledFile", [](const TempDir& d, ConfigRecord& c) {
          // The one separator with a quote after it cannot satisfy a search for quote 5, so the
          // run falls back to the start of the file. Here that is the title above the first
          // separator, not a quote.
          d.write("PITHY.BBS", "Quotes of the board\r\n*\r\nFirst.\r\n*\r\n"); c.quoteCount = 9; setIndex(d, "05 00"); },
        Ending::publishes, 5, true, "Quotes of the board"},
    ForecastCase{"noSeparator", [](const TempDir& d, ConfigRecord& c) { d.write("PITHY.BBS", "Only words.\r\nMore.\r\n"); c.quoteCount = 0; },
        Ending::publishes, 1, true, "Only words."},
    ForecastCase{"randomSmallCount", [](const TempDir&, ConfigRecord& c) { c.randomPick = true; c.quoteCount = 2; },
        Ending::publishes, 1, false, "First quote."},
    ForecastCase{"configMissing", [](const TempDir& d, ConfigRecord&) { std::filesystem::remove(d / "PITHY.CFG"); },
        Ending::stopsAtStartUp, 0, false, ""},
    ForecastCase{"configOf460", [](const TempDir& d, ConfigRecord& c) {
          const ConfigBytes bytes = encodeConfigRecord(c);
          // The short file goes straight to disk and the record stays as it was, so the test does
          // not write the full one over it.
          d.write("PITHY.CFG", std::string(reinterpret_cast<const char*>(bytes.data()), 218)); },
        Ending::stopsAtStartUp, 0, false, ""},
    ForecastCase{"configDamaged", [](const TempDir& d, ConfigRecord&) { d.write("PITHY.CFG", std::string(100, '\0')); },
        Ending::stopsAtStartUp, 0, false, ""},
    ForecastCase{"quoteFileMissing", [](const TempDir& d, ConfigRecord& c) { c.quoteDir = "QUOTES\\"; (void)d; },
        Ending::stopsAtStartUp, 0, false, ""},
    ForecastCase{"indexTooShort", [](const TempDir& d, ConfigRecord&) { setIndex(d, "03"); },
        Ending::runtimeError, 0, false, ""},
    ForecastCase{"indexIsAFolder", [](const TempDir& d, ConfigRecord&) { std::filesystem::create_directory(d / "PITHY.IDX"); },
        Ending::runtimeError, 0, false, ""},
    ForecastCase{"bulletinFolderMissing", [](const TempDir&, ConfigRecord& c) { c.asciiPath = "NOWHERE\\PITHY.ASC"; },
        Ending::runtimeError, 0, false, ""},
    ForecastCase{"bulletinIsAFolder", [](const TempDir& d, ConfigRecord&) { std::filesystem::create_directory(d / "PITHY.AVT"); },
        Ending::runtimeError, 0, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(RunForecast, SaysWhichFileStopsTheRun) {
  TempDir dir;
  ConfigRecord config = boardConfig();
  // Only this path leads to a folder that does not exist, so the file name in the forecast shows
  // which output stopped the run.
  config.avatarPath = "NOWHERE\\PITHY.AVT";
  testing::writeConfig(dir, config);
  dir.write("PITHY.BBS", threeQuotes);
  // Declared after dir, so it is destroyed before the folder is.
  testing::CurrentDirectory here(dir.path());
  const RunForecast forecast = forecastRun();
  ASSERT_EQ(forecast.ending, Ending::runtimeError);
  // The name is the one in the configuration, backslash included, not a host path.
  EXPECT_EQ(forecast.stop.fileName, "NOWHERE\\PITHY.AVT");
  EXPECT_EQ(forecast.stop.error, errorPathNotFound);
  EXPECT_EQ(forecast.stop.outlook.way, ReplacementOutlook::Way::refused);
}

// A random run's quote for each draw, as the viewer shows one: draws 0 and 1 both give quote 1.
TEST(RunForecast, RandomDrawsNameTheirQuotes) {
  TempDir dir;
  ConfigRecord config = boardConfig();
  config.randomPick = true;
  testing::writeConfig(dir, config);
  dir.write("PITHY.BBS", threeQuotes);
  testing::CurrentDirectory here(dir.path());
  EXPECT_EQ(randomDraws(config.quoteCount), 4u);
  // Indexed by draw. Since draws 0 and 1 agree, the table above can expect quote 1 from a random
  // pick with a count of 2.
  const char* const expected[] = {"First quote.", "First quote.", "Second quote.", "Third quote."};
  for (unsigned draw = 0; draw < 4; ++draw) {
    const RunForecast forecast = forecastRun(draw);
    ASSERT_EQ(forecast.ending, Ending::publishes);
    EXPECT_FALSE(forecast.sequential);
    EXPECT_EQ(forecast.quote.firstLine(), expected[draw]) << "draw " << draw;
  }
  // The second argument limits the lines kept, not the lines counted: quote 1 keeps "First quote."
  // alone, while lineCount still includes its "-- One" line and stays 2.
  EXPECT_EQ(forecastRun(1, 1).quote.lines, std::vector<std::string>{"First quote."}) << "one line kept";
  EXPECT_EQ(forecastRun(1, 1).quote.lineCount, 2u);
}

}  // namespace
}  // namespace pithy
