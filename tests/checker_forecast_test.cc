// SPDX-License-Identifier: MIT
// Each finding that foretells what tonight's run does, held against the run: the board is made
// wrong on purpose, PITHYCHK says what PITHY will do, and PITHY then runs on that board and does
// it. The rows that need a POSIX or a Windows host are in checker_forecast_posix_test.cc and
// checker_forecast_windows_test.cc.
#include <gtest/gtest.h>

#include <filesystem>

#include "checker/checker_run.h"
#include "common/quote_search.h"
#include "common/run_start.h"
#include "tests/support/foretold_run.h"
#include "tests/support/hex_bytes.h"

namespace pithy {
namespace {

using testing::CheckerBoard;
using testing::endsWith;
using testing::ForetoldCase;
using testing::publishes;
using testing::stopsAtStartUp;

// The table registers as Table/Foretold, so the plain TEST(Foretold, ...) cases at the end form a
// suite of their own and do not use this fixture.
class Foretold : public ::testing::TestWithParam<ForetoldCase> {};

// Each row gives a way to spoil the board, the line PITHYCHK must print with its mark, and what
// PITHY must then do. The check and the run meet the same board, so a row fails when either of
// them changes its behaviour without the other.
TEST_P(Foretold, AsPithyThenDoes) {
  const ForetoldCase& c = GetParam();
  CheckerBoard board;
  c.makeBoard(board);
  const testing::CheckerRun check = board.check();
  // Records the files as the run finds them. It stays outside the call below, where the order of
  // the arguments is open and PITHY might already have run.
  const std::vector<std::string> before = testing::filesARunWrites(board);
  testing::expectForetold(board, c, check, before, testing::runPithyOnTestConsole(board));
}

// Edits board.config in place before writing it, so several calls in one row add up. In
// randomRunOff the first call sets quoteCount to 1, the second sets randomPick, and the file ends
// up with both.
void setConfig(CheckerBoard& board, const std::function<void(ConfigRecord&)>& change) {
  change(board.config);
  board.writeConfig(board.config);
}

// Stores the count as given, without counting the text, so a row can make the two disagree: "Only
// words." with 1 has a stale count, while the same kind of text with 0 matches a rescan.
void quotes(CheckerBoard& board, std::string_view text, std::uint16_t count) {
  board.dir.write("PITHY.BBS", text);
  setConfig(board, [count](ConfigRecord& c) { c.quoteCount = count; });
}

// The raw bytes rather than the record, so that rows can cut the file short (to its first 218 or
// 100 bytes) and a test can notice a change to any byte.
std::string configBytes(const CheckerBoard& board) { return board.dir.read("PITHY.CFG"); }

// A std::string, so that the rows can join it to literals with +. It stands above the table
// because objects in one source file are initialised from top to bottom.
const std::string runOff(sequentialRunOffMessage);
// Exactly 40 characters: 8 for the folder and its backslash, 28 times B, and 4 for .ANS. The row
// that uses it drops the first 8 with substr(8) to get the bare file name. A change to any part
// must keep the sum at 40, or the row no longer meets the limit it tests.
const std::string fortyCharacters = "TONIGHT\\" + std::string(28, 'B') + ".ANS";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, Foretold, ::testing::Values(
    ForetoldCase{"sequentialRunOff", [](CheckerBoard& b) {
          // Low byte first, so this is 7, well past the three quotes of the board. The run falls
          // back to the first quote and goes on from there, which is why the index ends at 2 and
          // not at 8.
          b.dir.write("PITHY.IDX", testing::hexBytes("07 00")); }, Mark::warning,
        "Run: sequential mode; PITHY.IDX holds 7, so tonight's run searches for quote 7, which the file does not "
        "reach; it prints \"" + runOff + "\" and shows \"First quote.\" instead, and PITHY.IDX then holds 2. Run "
        "PITHYCHK --next N to choose the quote the next run shows (quotes 1 to 3).",
        publishes("First quote.", 2, runOff, false)},
    ForetoldCase{"sequentialRunOffOfAStaleCount", [](CheckerBoard& b) {
          // The board's file has four separator lines, one before each of its three quotes and one
          // after the last, so a rescan counts 4 against the 10 stored here.
          setConfig(b, [](ConfigRecord& c) { c.quoteCount = 10; });
          // Quote 4 lies within the stored count of 10 but one past the last real quote, so the
          // stale count does not keep the search from running off the end.
          b.dir.write("PITHY.IDX", testing::hexBytes("04 00")); }, Mark::warning,
        "PITHY.CFG: quoteCount is 10, but a rescan counts 4; the search for quote 4 runs off the end of the file "
        "tonight: that run prints \"" + runOff + "\" and shows \"First quote.\" instead. Run PITHYCHK --fix, or "
        "rescan (R) and save (Q) in PITHYCFG.",
        publishes("First quote.", 2, runOff, false)},
    ForetoldCase{"randomRunOff", [](CheckerBoard& b) {
          // No separator line, so a rescan gives 0 against the 1 stored here. This mismatch is
          // what sets the finding apart from noSeparators, where both are 0.
          quotes(b, "Only words.\r\n", 1);
          // Works on the config the line above left, so the count of 1 stays. With random picks
          // the row expects no index number (std::nullopt) and the random fallback message in
          // place of the sequential one.
          setConfig(b, [](ConfigRecord& c) { c.randomPick = true; }); }, Mark::warning,
        "PITHY.CFG: quoteCount is 1, but a rescan counts 0; the quote file holds no quote PITHY can show, so every "
        "run runs off its end and shows \"Only words.\" instead. Write the quotes, a line \"*\" before each and one "
        "after the last; PITHYCHK --fix leaves the count alone until then.",
        publishes("Only words.", std::nullopt, std::string(randomFallbackMessage), true)},
    ForetoldCase{"noSeparators", [](CheckerBoard& b) { quotes(b, "Only words.\r\nAnd more.\r\n", 0); }, Mark::warning,
        "PITHY.CFG: quoteCount is 0, as a rescan counts the quote file; the quote file holds no quote PITHY can "
        "show, so every run runs off its end and shows \"Only words.\" instead. Write the quotes, a line \"*\" "
        "before each and one after the last.",
        publishes("Only words.", 2, runOff, false)},
    ForetoldCase{"release460Config", [](CheckerBoard& b) { b.writeConfigBytes(configBytes(b).substr(0, 218)); },
        Mark::error, "Run: tonight's run stops at start-up with \"" + std::string(configUnreadableMessage) +
        "\" and its error tone, and makes no bulletin; last night's bulletins stay.",
        stopsAtStartUp(configUnreadableMessage)},
    ForetoldCase{"damagedConfig", [](CheckerBoard& b) { b.writeConfigBytes(configBytes(b).substr(0, 100)); },
        Mark::error, "Run: tonight's run stops at start-up with \"" + std::string(configUnreadableMessage) +
        "\" and its error tone, and makes no bulletin; last night's bulletins stay.",
        stopsAtStartUp(configUnreadableMessage)},
    ForetoldCase{"quoteFileMissing", [](CheckerBoard& b) { std::filesystem::remove(b.dir / "PITHY.BBS"); },
        Mark::error, "Run: tonight's run stops at start-up with \"" + std::string(quoteFileMissingMessage) +
        "\" and its error tone, and makes no bulletin; last night's bulletins stay.",
        stopsAtStartUp(quoteFileMissingMessage)},
    ForetoldCase{"indexMissing", [](CheckerBoard&) {}, Mark::ok,
        "Run: sequential mode; PITHY.IDX is missing, so tonight's run makes it holding 1 and shows quote 1: \"First "
        "quote.\"", publishes("First quote.", 2, "Creating PITHY Quote Index File.")},
    ForetoldCase{"indexAsText", [](CheckerBoard& b) { b.dir.write("PITHY.IDX", "40\r\n"); }, Mark::warning,
        "PITHY.IDX: 4 bytes, the text \"40\", where PITHY keeps the number of the next quote as a 2-byte binary number, low byte "
        "first; PITHY reads 12340 from it. Run PITHYCHK --next N to choose the quote the next run shows (quotes 1 to "
        "3).", publishes("First quote.", 2, "Searching Quote file for Quote #12340.  Reading quote #{*}")},
    ForetoldCase{"indexTooShort", [](CheckerBoard& b) { b.dir.write("PITHY.IDX", testing::hexBytes("02")); },
        Mark::error, "Run: tonight's run ends with Runtime error 100 (read past end of file: PITHY.IDX = "
        "{dir}PITHY.IDX) before it changes any file; last night's bulletins stay.",
        endsWith(100, "Runtime error 100 (read past end of file: PITHY.IDX = {dir}PITHY.IDX)")},
    ForetoldCase{"indexIsAFolder", [](CheckerBoard& b) { std::filesystem::create_directory(b.dir / "PITHY.IDX"); },
        Mark::error, "PITHY.IDX = {dir}PITHY.IDX: a folder; PITHY ends with Runtime error 5. Move the folder away.",
        endsWith(5, "Runtime error 5 (access denied: PITHY.IDX = {dir}PITHY.IDX)")},
    ForetoldCase{"bulletinFolderMissing", [](CheckerBoard& b) {
          // The folder NOWHERE is never made, which gives error 3 (path not found) and not 5.
          // PITHY.IDX is not there either, so the run first makes it with 1 in it and fails only
          // afterwards.
          setConfig(b, [](ConfigRecord& c) { c.asciiPath = "NOWHERE\\PITHY.ASC"; }); }, Mark::error,
        "Run: tonight's run ends with Runtime error 3 (path not found: NOWHERE\\PITHY.ASC = {dir}NOWHERE{/}PITHY.ASC) "
        "after it has made PITHY.IDX holding 1, and changes no other file; last night's bulletins stay.",
        endsWith(3, "Runtime error 3 (path not found: NOWHERE\\PITHY.ASC = {dir}NOWHERE{/}PITHY.ASC)", true)},
    ForetoldCase{"bulletinFolderMissingOnASecondNight", [](CheckerBoard& b) {
          // The one difference from the row before: the index exists. The run then has nothing to
          // make before it meets the missing folder, so the same error leaves every file as it
          // was.
          b.dir.write("PITHY.IDX", testing::hexBytes("02 00"));
          setConfig(b, [](ConfigRecord& c) { c.asciiPath = "NOWHERE\\PITHY.ASC"; }); }, Mark::error,
        "Run: tonight's run ends with Runtime error 3 (path not found: NOWHERE\\PITHY.ASC = {dir}NOWHERE{/}PITHY.ASC) "
        "before it changes any file; last night's bulletins stay.",
        endsWith(3, "Runtime error 3 (path not found: NOWHERE\\PITHY.ASC = {dir}NOWHERE{/}PITHY.ASC)")},
    ForetoldCase{"bulletinIsAFolder", [](CheckerBoard& b) { std::filesystem::create_directory(b.dir / "PITHY.AVT"); },
        Mark::error, "Avatar bulletin PITHY.AVT = {dir}PITHY.AVT: a folder; PITHY ends with Runtime error 5. Move the "
        "folder away, or enter another path in PITHYCFG (C).",
        endsWith(5, "Runtime error 5 (access denied: PITHY.AVT = {dir}PITHY.AVT)", true)},
    ForetoldCase{"bulletinReadOnly", [](CheckerBoard& b) {
          // The file has to exist to be read-only, and its text is unlike any bulletin, so a run
          // that wrote it after all would show.
          b.dir.write("PITHY.ANS", "last night");
          // Called without options, permissions() replaces the whole mode. What stays is 0400,
          // with no write bit for the owner or anyone else.
          std::filesystem::permissions(b.dir / "PITHY.ANS", std::filesystem::perms::owner_read); }, Mark::error,
        "ANSI bulletin PITHY.ANS = {dir}PITHY.ANS: read-only (no write bit); PITHY ends with Runtime error 5. Make it "
        "writable ({u+w:PITHY.ANS}), or enter another path in PITHYCFG (A).",
        endsWith(5, "Runtime error 5 (access denied: PITHY.ANS = {dir}PITHY.ANS)", true)},
    ForetoldCase{"pathInQuoteMarks", [](CheckerBoard& b) {
          // The inner marks are characters of the stored path, so the name starts with a quote
          // mark and not with a drive letter. {*} stands where the resolved path would be, which
          // this row does not spell out.
          setConfig(b, [](ConfigRecord& c) { c.ansiPath = "\"C:\\BBS\\PITHY.ANS\""; }); }, Mark::error,
        "ANSI bulletin \"C:\\BBS\\PITHY.ANS\" = {*}: the path holds quote marks (as Explorer's \"Copy as path\" gives "
        "it); PITHY takes them as part of the name and ends with Runtime error 3. Remove them: type or paste the path again in "
        "PITHYCFG (A), which drops them.",
        endsWith(3, "Runtime error 3 (path not found: \"C:\\BBS\\PITHY.ANS\" = {*})", true)},
    ForetoldCase{"quoteFolderInQuoteMarks", [](CheckerBoard& b) {
          // The closing mark comes after the backslash, so joining the folder and the file name
          // gives "QUOTES\"\PITHY.BBS, as the finding prints it. A bad quote folder stops the run
          // at start-up, where a bad bulletin path ends it with Runtime error 3.
          setConfig(b, [](ConfigRecord& c) { c.quoteDir = "\"QUOTES\\\""; }); }, Mark::error,
        "Quote file \"QUOTES\\\"\\PITHY.BBS = {*}: the quote folder holds quote marks (as Explorer's \"Copy as path\" "
        "gives it); PITHY takes them as part of the name and stops with \"Unable to locate PITHY.BBS!\". Remove them: "
        "type or paste the folder again in PITHYCFG (D), which drops them.", stopsAtStartUp(quoteFileMissingMessage)},
    ForetoldCase{"pathOf40Characters", [](CheckerBoard& b) {
          // With the folder in place the path works, so its length is all PITHYCHK can remark on.
          std::filesystem::create_directory(b.dir / "TONIGHT");
          // A path of exactly 40 characters may be whole or may have been cut, hence a warning and
          // not an error, and the run still publishes.
          setConfig(b, [](ConfigRecord& c) { c.ansiPath = fortyCharacters; }); }, Mark::warning,
        "ANSI bulletin " + fortyCharacters + " = {dir}TONIGHT{/}" + fortyCharacters.substr(8) + ": the editor keeps "
        "40 characters: this path was probably cut. Check it in PITHYCFG (A); a path that needs more than 40 "
        "characters needs a shorter folder.", publishes("First quote.", 2)},
    ForetoldCase{"bulletinOnTheQuoteFile", [](CheckerBoard& b) {
          // Two names for one file: the configured paths differ, so comparing them as text would
          // not find the clash. The run still publishes the first quote, but the bulletin takes
          // the place of the quotes.
          std::filesystem::create_hard_link(b.dir / "PITHY.BBS", b.dir / "PITHY.ASC"); }, Mark::error,
        "ASCII bulletin and Quote file land on one file, {dir}PITHY.ASC; tonight's run puts a bulletin in place of it. "
        "The two paths are two names of one file (hard links); remove the name {dir}PITHY.ASC so that PITHY makes a "
        "file of its own there, or enter another path in PITHYCFG (B, D).", publishes("First quote.", 2)}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// After a hard-linked bulletin the quote file is gone: the run wrote its bulletin over it.
TEST(Foretold, ABulletinOnTheQuoteFileReplacesTheQuotes) {
  CheckerBoard board;
  std::filesystem::create_hard_link(board.dir / "PITHY.BBS", board.dir / "PITHY.ASC");
  // The two names read alike before the run as well, so the comparison below says something only
  // after a run that succeeded.
  ASSERT_EQ(testing::runPithyOnTestConsole(board).exitCode, 0);
  // They still match because PITHY wrote through the shared file. Had it made a new file and
  // renamed it to PITHY.ASC, the quotes would still be in PITHY.BBS and the two would differ.
  EXPECT_EQ(board.dir.read("PITHY.BBS"), board.dir.read("PITHY.ASC"));
}

// A file whose quotes PITHY cannot show keeps the count it has under --fix, and the check says why
// rather than asking for the fix again.
TEST(Foretold, AFileWithoutQuotesKeepsItsCountUnderFix) {
  CheckerBoard board;
  // A count of 4200 against a rescan of 0 is a mismatch of the kind --fix is there for; only the
  // lack of any quote makes it hold back.
  quotes(board, "Only words.\r\nAnd more.\r\n", 4200);
  // Read after quotes() has written the count and before --fix runs, so it is the state that must
  // survive.
  const std::string config = configBytes(board);
  const testing::CheckerRun fix = board.check({"--fix"});
  EXPECT_EQ(configBytes(board), config) << "quoteCount is left alone";
  // Looks through every line, as the advice could come from another finding. The warning expected
  // below also names PITHYCHK --fix, but not after the word "Run", so it passes this search.
  for (const std::string& line : fix.lines) {
    EXPECT_EQ(line.find("Run PITHYCHK --fix"), std::string::npos) << line;
  }
  EXPECT_NE(
      std::find(
          fix.lines.begin(), fix.lines.end(),
          "warning PITHY.CFG: quoteCount is 4200, but a rescan counts 0; the quote file holds no quote "
          "PITHY can show, so every run runs off its end and shows \"Only words.\" instead. Write the "
          "quotes, a line \"*\" before each and one after the last; PITHYCHK --fix leaves the count alone "
          "until then."),
      fix.lines.end());
}

}  // namespace
}  // namespace pithy
