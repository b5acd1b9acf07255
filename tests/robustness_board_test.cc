// SPDX-License-Identifier: MIT
// The built programs on damaged or odd board files besides PITHY.CFG: PITHY.IDX of the wrong
// size or with values at the ends of its range, and quote files with NUL bytes, a 10 MB line,
// nothing but separator lines or nothing but Ctrl-Z. Each row says what PITHY must do with it;
// the editor's rescan of each quote file must store the count the quote file rules give.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "fuzz/quote_model.h"
#include "tests/support/bulletins.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

using testing::ProgramRun;
using testing::TempDir;

// Each test builds one fresh board per row of boardRows(), runs a built program on all the boards
// side by side, and then checks run i against row i and board i. Rows, boards, jobs and runs must
// therefore keep the same order. The first test runs PITHY and holds its exit code, console
// output, PITHY.IDX and bulletins against the row. The second sends keys to PITHYCFG and compares
// the quote count it saved with one counted by the quote model. The boards stay alive until the
// checks end, because these read the files back from the folders.
const std::string oldBulletin = "the bulletin of yesterday\r\n";

std::string sampleFile(const char* name) {
  return testing::readFile(std::filesystem::path(PITHY_EXAMPLES_DIR) / name);
}

struct BoardRow {
  std::string name;
  std::optional<std::string> index;  // PITHY.IDX, or none
  std::string quotes;                // PITHY.BBS
  // What must hold: the exit code, a console line, and the PITHY.IDX left (none: as it was).
  int exitCode;
  // An empty text means the console output is not searched.
  std::string consoleLine;
  // When unset, a run that ends with 0 has only the size of its PITHY.IDX checked; after a failed
  // run the file is compared with the row's own index bytes instead.
  std::optional<std::int16_t> nextIndex;
  // The quote lines of the bulletins; none when the model leaves the choice to the program.
  std::optional<std::vector<std::string>> quoteLines;
};

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::vector<BoardRow> boardRows() {
  const std::string sample = sampleFile("PITHY.BBS");
  // The length is passed because a string built from the literal alone would stop at the first
  // NUL, after the A. The 19 bytes take in the literal's closing NUL.
  const std::string nulQuotes = std::string("*\r\nA\0B\r\n\0\r\n*\r\n\0*\r\n", 19);
  const std::string longLine = "*\r\n" + std::string(10 << 20, 'x') + "\r\n*\r\nshort\r\n*\r\n";
  // The expected lines of the sample come from the sequential model, with 24 as the quote count,
  // so they need no copy here.
  const auto sampleQuote = [&](std::int16_t index) {
    return testing::sequentialOutcome(sample, index, 24).quoteLines;
  };
  const std::string resetLine = "End of the Quote File Reached!  Resetting to Quote #1";
  // Index bytes are a signed 16-bit number, low byte first: 10 27 is 0x2710, or 10000, which runs
  // past 5000 separators, so the reset line appears and the next index is 2. Index 7 in the same
  // kind of file is within reach and gives 8. Bytes holding a zero need an explicit length. An
  // empty quoteLines vector demands a bulletin without quote lines, while nullopt leaves them
  // open. The 10 MB line is expected cut to its first 80 characters.
  return {
      {"indexEmpty", "", sample, 100, "Runtime error 100", std::nullopt, std::nullopt},
      {"indexOneByte", "\x05", sample, 100, "Runtime error 100", std::nullopt, std::nullopt},
      {"indexThreeBytes", std::string("\x05\x00\x07", 3), sample, 0, "", 6, sampleQuote(5)},
      {"indexMinusOne", "\xFF\xFF", sample, 0, "", std::nullopt, std::nullopt},
      {"indexMinus32768", std::string("\x00\x80", 2), sample, 0, "", std::nullopt, std::nullopt},
      {"index32767", "\xFF\x7F", sample, 0, resetLine, 2, sampleQuote(1)},
      {"quotesWithNulBytes", std::string("\x01\x00", 2), nulQuotes, 0, "", 2,
       std::vector<std::string>{std::string("A\0B", 3), std::string(1, '\0')}},
      {"quoteOfOneTenMegabyteLine", std::string("\x01\x00", 2), longLine, 0, "", 2,
       std::vector<std::string>{std::string(80, 'x')}},
      {"tenMegabyteLineSought", std::string("\x02\x00", 2), longLine, 0, "", 3,
       std::vector<std::string>{"short"}},
      {"onlySeparators", std::string("\x07\x00", 2), repeated("*\r\n", 5000), 0, "", 8,
       std::vector<std::string>{}},
      {"onlySeparatorsRunOff", std::string("\x10\x27", 2), repeated("*\r\n", 5000), 0, resetLine, 2,
       std::vector<std::string>{}},
      {"onlyCtrlZ", std::string("\x01\x00", 2), repeated("\x1a", 100), 0, resetLine, 2,
       std::vector<std::string>{}},
      {"emptyQuoteFile", std::string("\x01\x00", 2), "", 0, resetLine, 2, std::vector<std::string>{}},
  };
}

struct Board {
  explicit Board(const BoardRow& row) {
    dir.write("PITHY.CFG", sampleFile("PITHY.CFG"));
    dir.write("PITHY.BBS", row.quotes);
    if (row.index) dir.write("PITHY.IDX", *row.index);
    for (const char* name : {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT"}) dir.write(name, oldBulletin);
    // Taken after the last write, so that a later comparison shows only files the program added or
    // removed.
    before = dir.names();
  }
  TempDir dir;
  std::vector<std::string> before;
};

testing::ProgramOptions withKeys(std::string keys) {
  testing::ProgramOptions options;
  options.keys = std::move(keys);
  options.timeLimitSeconds = 60;
  return options;
}

TEST(DamagedBoard, PithyDoesWhatEachRowSays) {
  const std::vector<BoardRow> rows = boardRows();
  std::vector<std::unique_ptr<Board>> boards;
  std::vector<testing::ProgramJob> jobs;
  for (const BoardRow& row : rows) {
    boards.push_back(std::make_unique<Board>(row));
    jobs.push_back({PITHY_PROGRAM, boards.back()->dir.path(), withKeys("")});
  }
  const std::vector<ProgramRun> runs = testing::runProgramsSideBySide(jobs);
  // Every board got this same sample configuration, so one record serves for all the bulletin
  // checks.
  const ConfigRecord config = testing::readConfig(std::filesystem::path(PITHY_EXAMPLES_DIR) / "PITHY.CFG");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const BoardRow& row = rows[i];
    const Board& board = *boards[i];
    const ProgramRun& run = runs[i];
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
    if (!row.consoleLine.empty()) {
      EXPECT_NE(run.output.find(row.consoleLine), std::string::npos) << run.output;
    }
    if (row.exitCode != 0) {
      EXPECT_TRUE(run.reportsRuntimeError(row.exitCode));
    }
    EXPECT_EQ(board.dir.names(), board.before) << "no file added, none left behind";
    EXPECT_EQ(board.dir.read("PITHY.BBS"), row.quotes);
    // A failed run must leave yesterday's bulletins and the damaged index byte for byte, so the
    // checks for fresh output below are skipped.
    if (row.exitCode != 0) {
      for (const char* name : {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT"})
        EXPECT_EQ(board.dir.read(name), oldBulletin);
      EXPECT_EQ(board.dir.read("PITHY.IDX"), row.index.value_or(""));
      continue;
    }
    const std::string index = board.dir.read("PITHY.IDX");
    // Holds for the three-byte index too: the file must be rewritten at two bytes, not patched at
    // its start.
    EXPECT_EQ(index.size(), 2u);
    if (row.nextIndex) {
      EXPECT_EQ(index, testing::indexBytes(*row.nextIndex));
    }
    const std::pair<testing::BulletinKind, const char*> bulletins[] = {
        {testing::BulletinKind::ansi, "PITHY.ANS"},
        {testing::BulletinKind::ascii, "PITHY.ASC"},
        {testing::BulletinKind::avatar, "PITHY.AVT"}};
    for (auto [kind, name] : bulletins) {
      testing::expectCompleteBulletin(PITHY_PROGRAM, kind, board.dir / name, config, row.quoteLines);
    }
  }
}

// R counts the quote file, Enter clears the count's message, Q and y save it.
TEST(DamagedBoard, PithycfgRescanStoresTheCountOfEachQuoteFile) {
  const std::vector<BoardRow> rows = boardRows();
  std::vector<std::unique_ptr<Board>> boards;
  std::vector<testing::ProgramJob> jobs;
  for (const BoardRow& row : rows) {
    boards.push_back(std::make_unique<Board>(row));
    jobs.push_back({PITHYCFG_PROGRAM, boards.back()->dir.path(), withKeys("R\rQy")});
  }
  const std::vector<ProgramRun> runs = testing::runProgramsSideBySide(jobs);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_FALSE(runs[i].timedOut);
    // Every row must end with 0 here, even those whose PITHY.IDX stops PITHY with error 100.
    EXPECT_EQ(runs[i].exitCode, 0) << runs[i].output;
    // Sixteen bits are enough for the table, whose largest count is 5000; a row with more than
    // 65535 separators would wrap.
    std::uint16_t separators = 0;
    for (const auto& line : model::modelLines(rows[i].quotes))
      separators += model::modelIsSeparator(line.text);
    // The count is read back from the saved file, so the test fails if the rescan works but the
    // save does not.
    EXPECT_EQ(testing::readConfig(boards[i]->dir / "PITHY.CFG").quoteCount, separators);
    EXPECT_EQ(boards[i]->dir.names(), boards[i]->before);
  }
}

}  // namespace
}  // namespace pithy
