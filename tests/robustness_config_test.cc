// SPDX-License-Identifier: MIT
// The three built programs on every kind of damaged PITHY.CFG a sysop may hand them: every
// length from 0 to 218, random bytes, length bytes of 255, odd booleans, colours above 15,
// placements above 2 and the extreme quote counts. Each program must end by itself with exit code
// 0 or a run-time error number after its report line, and leave no file half-written: a failed
// run leaves every file as it was, a finished one leaves complete files.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "common/config_record.h"
#include "tests/support/bulletins.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

using testing::ProgramRun;
using testing::TempDir;

constexpr double timeLimit = 30;
const std::string oldBulletin = "the bulletin of yesterday\r\n";

std::string sampleFile(const char* name) {
  return testing::readFile(std::filesystem::path(PITHY_EXAMPLES_DIR) / name);
}

struct ConfigRow {
  std::string name;
  std::string bytes;
};

std::string withByte(std::string bytes, std::size_t offset, std::uint8_t value) {
  bytes[offset] = static_cast<char>(value);
  return bytes;
}

// Random bytes, with the bulletin paths and the quote folder of the sample board, so that the
// run writes nowhere but its own folder.
std::string randomRecord(unsigned seed) {
  std::mt19937 generator(seed);
  ConfigBytes raw{};
  for (auto& b : raw) b = static_cast<std::uint8_t>(generator() & 0xFF);
  ConfigRecord record = decodeConfigRecord(raw);
  const ConfigRecord sample = testing::readConfig(std::filesystem::path(PITHY_EXAMPLES_DIR) / "PITHY.CFG");
  record.ansiPath = sample.ansiPath;
  record.asciiPath = sample.asciiPath;
  record.avatarPath = sample.avatarPath;
  record.quoteDir = sample.quoteDir;
  std::string bytes(configRecordSize, '\0');
  const ConfigBytes encoded = encodeConfigRecord(record);
  std::copy(encoded.begin(), encoded.end(), bytes.begin());
  // The bytes behind the texts stay random, as a file written elsewhere may hold them.
  for (std::size_t i = 0; i < configRecordSize; ++i) {
    if (i >= 164) continue;
    const std::size_t field = i / 41;
    if (i % 41 > static_cast<std::uint8_t>(bytes[field * 41])) bytes[i] = static_cast<char>(raw[i]);
  }
  return bytes;
}

std::vector<ConfigRow> configRows() {
  const std::string sample = sampleFile("PITHY.CFG");
  std::vector<ConfigRow> rows;
  for (std::size_t length = 0; length <= legacyConfigRecordSize; ++length) {
    rows.push_back({"length" + std::to_string(length), sample.substr(0, length)});
  }
  for (unsigned seed = 1; seed <= 12; ++seed)
    rows.push_back({"random" + std::to_string(seed), randomRecord(seed)});
  const std::pair<const char*, std::size_t> texts[] = {
      {"ansiPath", 0}, {"asciiPath", 41}, {"avatarPath", 82}, {"quoteDir", 123}, {"promptText", 166}};
  std::string allLong = sample;
  for (auto [name, offset] : texts) {
    rows.push_back({std::string(name) + "Length255", withByte(sample, offset, 255)});
    allLong[offset] = '\xFF';
  }
  rows.push_back({"everyLength255", allLong});
  const std::pair<const char*, std::size_t> flags[] = {
      {"randomPick", 164}, {"pausePrompt", 165}, {"fancyScreens", 218}};
  for (auto [name, offset] : flags) {
    for (std::uint8_t value : {2, 0x80, 0xFF}) {
      rows.push_back({std::string(name) + "Byte" + std::to_string(value), withByte(sample, offset, value)});
    }
  }
  const std::pair<const char*, std::size_t> colours[] = {
      {"separatorColour", 213}, {"promptColour", 214}, {"quoteColour", 215}};
  for (auto [name, offset] : colours) {
    for (std::uint8_t value : {16, 128, 255}) {
      rows.push_back({std::string(name) + std::to_string(value), withByte(sample, offset, value)});
    }
  }
  for (std::uint8_t value : {3, 255}) {
    rows.push_back({"placement" + std::to_string(value), withByte(sample, 212, value)});
  }
  for (unsigned count : {0u, 1u, 65535u}) {
    std::string bytes = withByte(sample, 216, static_cast<std::uint8_t>(count & 0xFF));
    rows.push_back(
        {"quoteCount" + std::to_string(count), withByte(bytes, 217, static_cast<std::uint8_t>(count >> 8))});
  }
  return rows;
}

// A board with the sample quote file, yesterday's bulletins and PITHY.IDX, and the row's record.
struct Board {
  explicit Board(const std::string& config) {
    dir.write("PITHY.CFG", config);
    dir.write("PITHY.BBS", sampleFile("PITHY.BBS"));
    dir.write("PITHY.IDX", std::string("\x05\x00", 2));
    for (const char* name : {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT"}) dir.write(name, oldBulletin);
    before = dir.names();
  }
  TempDir dir;
  std::vector<std::string> before;
};

testing::ProgramOptions limited(std::string keys) {
  testing::ProgramOptions options;
  options.keys = std::move(keys);
  options.timeLimitSeconds = timeLimit;
  return options;
}

// What holds after any run: it ended by itself with 0 or a run-time error after its report.
void expectOrderlyEnd(const ProgramRun& run) {
  EXPECT_FALSE(run.timedOut) << "did not end within " << timeLimit << " s";
  EXPECT_EQ(run.signal, 0) << "ended by a signal";
  const int code = run.exitCode;
  EXPECT_TRUE(code == 0 || code == 2 || code == 3 || code == 5 || code == 100 || code == 101)
      << "exit code " << code;
  if (code != 0) {
    EXPECT_TRUE(run.reportsRuntimeError(code))
        << "exit code " << code << " after " << run.seconds << " s, output:\n"
        << run.output;
  }
}

// Every row on fresh boards, all runs side by side; then the checks, row by row.
struct RowRuns {
  std::vector<ConfigRow> rows = configRows();
  std::vector<std::unique_ptr<Board>> boards;
  std::vector<ProgramRun> runs;

  RowRuns(const std::string& program, const std::string& keys) {
    std::vector<testing::ProgramJob> jobs;
    for (const ConfigRow& row : rows) {
      boards.push_back(std::make_unique<Board>(row.bytes));
      jobs.push_back({program, boards.back()->dir.path(), limited(keys)});
    }
    runs = testing::runProgramsSideBySide(jobs);
  }
};

void expectCompleteRun(const Board& board, const ProgramRun& run) {
  const bool bulletinsKept = board.dir.read("PITHY.ASC") == oldBulletin &&
                             board.dir.read("PITHY.ANS") == oldBulletin &&
                             board.dir.read("PITHY.AVT") == oldBulletin;
  if (run.exitCode != 0 || bulletinsKept) {
    EXPECT_TRUE(bulletinsKept) << "a failed run changed a bulletin";
    EXPECT_EQ(board.dir.read("PITHY.IDX"), std::string("\x05\x00", 2));
    return;
  }
  const ConfigRecord config = testing::readConfig(board.dir / "PITHY.CFG");
  std::optional<std::vector<std::string>> quote;
  if (!config.randomPick) {
    const auto outcome = testing::sequentialOutcome(sampleFile("PITHY.BBS"), 5, config.quoteCount);
    quote = outcome.quoteLines;
    EXPECT_EQ(board.dir.read("PITHY.IDX"), testing::indexBytes(outcome.nextIndex));
  } else {
    EXPECT_EQ(board.dir.read("PITHY.IDX"), std::string("\x05\x00", 2))
        << "random mode leaves PITHY.IDX alone";
  }
  const std::pair<testing::BulletinKind, const char*> bulletins[] = {
      {testing::BulletinKind::ansi, "PITHY.ANS"},
      {testing::BulletinKind::ascii, "PITHY.ASC"},
      {testing::BulletinKind::avatar, "PITHY.AVT"}};
  for (auto [kind, name] : bulletins)
    testing::expectCompleteBulletin(PITHY_PROGRAM, kind, board.dir / name, config, quote);
}

// PITHY reads a record shorter than 219 bytes as an expected failure; any full record either
// makes complete bulletins and the next PITHY.IDX or fails and leaves them as they were.
TEST(DamagedConfig, PithyEndsInOrderAndLeavesNoHalfWrittenFile) {
  const RowRuns all(PITHY_PROGRAM, "");
  for (std::size_t i = 0; i < all.rows.size(); ++i) {
    const ConfigRow& row = all.rows[i];
    const Board& board = *all.boards[i];
    const ProgramRun& run = all.runs[i];
    SCOPED_TRACE(row.name);
    expectOrderlyEnd(run);
    EXPECT_EQ(board.dir.names(), board.before) << "no file added, none left behind";
    EXPECT_EQ(board.dir.read("PITHY.CFG"), row.bytes);
    if (row.bytes.size() < configRecordSize) {
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_NE(run.output.find("Error found when reading PITHY.CFG!  Please run PITHYCFG!"),
                std::string::npos);
      EXPECT_EQ(board.dir.read("PITHY.ASC"), oldBulletin);
      EXPECT_EQ(board.dir.read("PITHY.IDX"), std::string("\x05\x00", 2));
    } else {
      expectCompleteRun(board, run);
    }
  }
}

// The editor, left at once with X and y, saves nothing; a record it cannot read is a run-time error.
TEST(DamagedConfig, PithycfgEndsInOrderAndLeavesTheFileAlone) {
  const RowRuns all(PITHYCFG_PROGRAM, "Xy");
  for (std::size_t i = 0; i < all.rows.size(); ++i) {
    const ConfigRow& row = all.rows[i];
    const Board& board = *all.boards[i];
    SCOPED_TRACE(row.name);
    expectOrderlyEnd(all.runs[i]);
    EXPECT_EQ(all.runs[i].exitCode, row.bytes.size() < configRecordSize ? 100 : 0);
    EXPECT_EQ(board.dir.names(), board.before);
    EXPECT_EQ(board.dir.read("PITHY.CFG"), row.bytes);
  }
}

// The upgrade tool converts any record of 218 bytes or more and refuses a shorter one.
TEST(DamagedConfig, CfgupdatConvertsOrLeavesTheFileAlone) {
  const RowRuns all(CFGUPDAT_PROGRAM, "y");
  for (std::size_t i = 0; i < all.rows.size(); ++i) {
    const ConfigRow& row = all.rows[i];
    const Board& board = *all.boards[i];
    SCOPED_TRACE(row.name);
    expectOrderlyEnd(all.runs[i]);
    EXPECT_EQ(board.dir.names(), board.before);
    const std::string after = board.dir.read("PITHY.CFG");
    if (row.bytes.size() < legacyConfigRecordSize) {
      EXPECT_EQ(all.runs[i].exitCode, 100);
      EXPECT_EQ(after, row.bytes);
      continue;
    }
    EXPECT_EQ(all.runs[i].exitCode, 0);
    ASSERT_EQ(after.size(), configRecordSize);
    EXPECT_EQ(after[218], 1);
    EXPECT_EQ(after.substr(164, 2), row.bytes.substr(164, 2));
    EXPECT_EQ(after.substr(212, 6), row.bytes.substr(212, 6));
  }
}

}  // namespace
}  // namespace pithy
