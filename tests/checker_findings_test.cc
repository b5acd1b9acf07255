// SPDX-License-Identifier: MIT
// PITHYCHK on boards made wrong on purpose, one for each thing it looks for: the finding's line,
// mark and text, and the exit status the board gets. The sample board is all well.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "checker/findings.h"
#include "common/board_lock.h"
#include "tests/support/checker_board.h"
#include "tests/support/hex_bytes.h"

namespace pithy {
namespace {

using testing::CheckerBoard;
using testing::CheckerRun;
using testing::hexBytes;

// One row of the tables below. CheckerFinding builds a fresh board, lets makeWrong spoil it, runs
// the checker and looks for mark plus line in the output. To cover a new finding, add a row to the
// suite that fits it; the test body stays as it is.
struct FindingCase {
  // Reaches the test report only through PrintTo: the suites pass no name generator, so GoogleTest
  // numbers the cases by their position in the table.
  const char* name;
  // Runs on a board that is already complete and well, so it makes just the one change the row is
  // about. Rows for an ok finding often pass an empty body and check the board as it was built.
  std::function<void(CheckerBoard&)> makeWrong;
  Mark mark;
  std::string line;  // after the mark; "{dir}" stands for the board folder
  // Status of the whole run, not of this finding: 0 with nothing but ok lines, 1 when the worst is
  // a warning, 2 when there is an error. It can therefore be higher than mark suggests;
  // randomWithNoSeparator expects a warning line but status 2.
  int exitStatus;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FindingCase. Without it a failing case would be shown as a dump of the struct's bytes instead of
// its name.
void PrintTo(const FindingCase& c, std::ostream* os) { *os << c.name; }

// Changes the board's own ConfigRecord and then writes it out, so calls add up: a second setConfig
// keeps what the first one set. Rows that need a quote file and random mode together rely on this.
void setConfig(CheckerBoard& board, const std::function<void(ConfigRecord&)>& change) {
  change(board.config);
  board.writeConfig(board.config);
}

// Gives the config file as it is on disk, for rows that need a file no ConfigRecord would produce:
// cut short, with bytes added, or with one byte damaged. It counts on the board having written
// PITHY.CFG already.
std::string configBytes(const CheckerBoard& board) { return board.dir.read("PITHY.CFG"); }

// Replaces the quote file and sets quoteCount with it, since a new file under the old count would
// bring in a count finding as well. A rescan counts separator lines, not quotes: "*", First, "*",
// Second, "*" holds two quotes and counts 3. Pass that number unless the row is about a wrong
// count.
void quotes(CheckerBoard& board, std::string_view text, std::uint16_t count) {
  board.dir.write("PITHY.BBS", text);
  setConfig(board, [count](ConfigRecord& c) { c.quoteCount = count; });
}

// Exactly at the limit: alone it makes a line of 80, which is a warning, and with one "y" more a
// line of 81, which is an error. The lambdas can use it without a capture because it has static
// storage.
const std::string eightyLetters(80, 'x');

// Holds no state of its own; the board is a local of the test body, so no case sees files another
// one left.
class CheckerFinding : public ::testing::TestWithParam<FindingCase> {};

// Asks only that the expected line is somewhere in the output, so a row may cause further
// findings. The exit status is what catches an unexpected one, when it is worse than the row
// allows for.
TEST_P(CheckerFinding, NamesTheProblemAndTheFix) {
  const FindingCase& c = GetParam();
  CheckerBoard board;
  c.makeWrong(board);
  const CheckerRun run = board.check();
  // No blank is added between the two parts, because the mark text brings its own padding: the
  // findings start in column 9, after "ok      " or "warning ". inBoard fills in the places in
  // braces, which depend on where this board's folder is.
  const std::string expected = std::string(markText(c.mark)) + testing::inBoard(board, c.line);
  // Compares whole lines, so a change of a single character in a message fails here. The wording
  // of the checker and of these tables has to change together.
  EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), expected), run.lines.end()) << expected;
  EXPECT_EQ(run.exitCode, c.exitStatus);
  // Prints all the checker said once either expectation has failed, so that a changed wording can
  // be told from a finding that is absent.
  if (::testing::Test::HasFailure()) {
    for (const std::string& line : run.lines) ADD_FAILURE() << line;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ConfigFile, CheckerFinding, ::testing::Values(
    FindingCase{"missing", [](CheckerBoard& b) { std::filesystem::remove(b.dir / "PITHY.CFG"); }, Mark::error,
        "PITHY.CFG: missing; PITHY stops with \"Unable to locate PITHY.CFG!\" and makes no bulletin. Run PITHYCFG "
        "here to make one, or run PITHYCHK in the board folder.", 2},
    FindingCase{"release460", [](CheckerBoard& b) { b.writeConfigBytes(configBytes(b).substr(0, 218)); },
        Mark::error, "PITHY.CFG: 218 bytes, a release 4.60 file; PITHY stops with \"Error found when reading "
        "PITHY.CFG!\" and PITHYCFG ends with Runtime error 100. Run CFGUPDAT here once.", 2},
    FindingCase{"shorterThanARecord", [](CheckerBoard& b) { b.writeConfigBytes(configBytes(b).substr(0, 100)); },
        Mark::error, "PITHY.CFG: 100 bytes, less than one record of 219 (a damaged file); PITHY stops with \"Error "
        "found when reading PITHY.CFG!\" and PITHYCFG ends with Runtime error 100. Put back a copy, or delete it "
        "and make a new one with PITHYCFG.", 2},
    FindingCase{"longerThanARecord", [](CheckerBoard& b) { b.writeConfigBytes(configBytes(b) + "0123456789"); },
        Mark::warning, "PITHY.CFG: 229 bytes, more than one record of 219; PITHY and PITHYCFG read the first 219 "
        "and pass over the rest. Save it once in PITHYCFG (Q), which writes 219.", 1},
    FindingCase{"colourAbove15", [](CheckerBoard& b) { setConfig(b, [](ConfigRecord& c) { c.quoteColour = 0x9E; }); },
        Mark::error, "PITHY.CFG: the quote colour is 158, above 15; the ANSI bulletin shows it as Yellow and the "
        "Avatar bulletin as Yellow on Blue, blinking. Choose it again in PITHYCFG (K).", 2},
    FindingCase{"placementAbove2", [](CheckerBoard& b) { setConfig(b, [](ConfigRecord& c) { c.promptPlacement = 3; }); },
        Mark::error, "PITHY.CFG: the prompt placement is 3, not 0, 1 or 2 (left, centred, right); PITHY writes no "
        "prompt line. Choose it again in PITHYCFG (H).", 2},
    FindingCase{"quoteFolderWithoutBackslash", [](CheckerBoard& b) { setConfig(b, [](ConfigRecord& c) { c.quoteDir = "."; }); },
        Mark::warning, "PITHY.CFG: the quote folder \".\" has no closing backslash; PITHY adds one, but PITHYCFG's "
        "rescan looks for .PITHY.BBS and counts nothing. Enter it again in PITHYCFG (D).", 1},
    FindingCase{"fullQuoteFolderWithoutBackslash", [](CheckerBoard& b) {
          // Forty characters fill the field, which leaves no room for the backslash PITHY would
          // add. That makes this an error, while the "." of the row before is only a warning:
          // there the backslash still fits.
          setConfig(b, [](ConfigRecord& c) { c.quoteDir = std::string(40, 'Q'); }); }, Mark::error,
        "PITHY.CFG: the quote folder \"" + std::string(40, 'Q') + "\" fills its 40 characters with no closing "
        "backslash; PITHY cannot add one and looks for " + std::string(40, 'Q') + "PITHY.BBS. Enter a shorter "
        "folder in PITHYCFG (D).", 2},
    FindingCase{"countBelowTwo", [](CheckerBoard& b) { quotes(b, "*\r\nThe only quote.\r\n*\r\n", 1); },
        Mark::warning, "PITHY.CFG: quoteCount is 1, but a rescan counts 2; the search for quote 2 runs off the end "
        "of the file in 1 run after tonight's: that run prints \"End of the Quote File Reached!  Resetting to Quote "
        "#1\" and shows \"The only quote.\" instead. Run PITHYCHK --fix, or rescan (R) and save (Q) in PITHYCFG.", 1},
    FindingCase{"countOneWithoutTheClosingLine", [](CheckerBoard& b) { quotes(b, "*\r\nThe only quote.\r\n", 1); },
        Mark::warning, "PITHY.CFG: quoteCount is 1, as a rescan counts the quote file, below 2; random mode always "
        "shows quote 1, and sequential mode starts over only when the search runs off the end of the file. Run "
        "PITHYCHK --fix, which adds the separator line after the last quote and counts again.", 1},
    FindingCase{"flagNeitherZeroNorOne", [](CheckerBoard& b) { setConfig(b, [](ConfigRecord& c) { c.pausePrompt = Flag::fromByte(7); }); },
        Mark::warning, "PITHY.CFG: the pause prompt byte is 7, neither 0 nor 1; the programs take it as yes. Set it "
        "again in PITHYCFG (F).", 1},
    FindingCase{"lengthByteAboveCapacity", [](CheckerBoard& b) {
          // Works on the raw bytes, because the damage is in the length byte in front of the
          // prompt's text, at offset 166 of the record, and not in a value of the prompt.
          std::string bytes = configBytes(b);
          // The cast is needed because 200 does not fit a signed char; the byte stored is C8
          // either way, and the checker has to read it back as 200, not as -56.
          bytes[166] = static_cast<char>(200);
          b.writeConfigBytes(bytes); }, Mark::warning,
        "PITHY.CFG: the prompt's length byte is 200, above its 45 (a damaged file); the programs read its first 45 "
        "characters. Enter it again in PITHYCFG (G).", 1},
    FindingCase{"wellFormed", [](CheckerBoard&) {}, Mark::ok, "PITHY.CFG: 219 bytes, release 4.65.", 0}));

// Paths are judged by the file they land on, not by their spelling: ".\pithy.ans" and "PITHY.ANS"
// clash, since neither the leading ".\" nor the letter case makes another file. Findings on a
// single path show it as the config has it and then as it resolves in the board folder. The
// letters in brackets at the end are the PITHYCFG keys for the paths concerned, so a clash of two
// bulletins names two.
INSTANTIATE_TEST_SUITE_P(Paths, CheckerFinding, ::testing::Values(
    FindingCase{"bulletinFolderMissing", [](CheckerBoard& b) { setConfig(b, [](ConfigRecord& c) { c.ansiPath = "NOWHERE\\PITHY.ANS"; }); },
        Mark::error, "ANSI bulletin NOWHERE\\PITHY.ANS = {dir}NOWHERE{/}PITHY.ANS: its folder {dir}NOWHERE does "
        "not exist; PITHY ends with Runtime error 3. Make the folder, or enter another path in PITHYCFG (A).", 2},
    FindingCase{"bulletinWithoutWriteBit", [](CheckerBoard& b) {
          // The file has to be there before its permissions are changed, since
          // std::filesystem::permissions throws for a missing one. A missing bulletin would also
          // be a different finding, the ok line of bulletinToBeMade.
          b.dir.write("PITHY.ASC", "yesterday");
          // With no option given, permissions replaces the whole mode, so owner read is all that
          // is left and no write bit remains for anyone.
          std::filesystem::permissions(b.dir / "PITHY.ASC", std::filesystem::perms::owner_read); },
        Mark::error, "ASCII bulletin PITHY.ASC = {dir}PITHY.ASC: read-only (no write bit); PITHY ends with Runtime "
        "error 5. Make it writable ({u+w:PITHY.ASC}), or enter another path in PITHYCFG (B).", 2},
    FindingCase{"bulletinIsAFolder", [](CheckerBoard& b) { std::filesystem::create_directory(b.dir / "PITHY.AVT"); },
        Mark::error, "Avatar bulletin PITHY.AVT = {dir}PITHY.AVT: a folder; PITHY ends with Runtime error 5. Move the "
        "folder away, or enter another path in PITHYCFG (C).", 2},
    FindingCase{"bulletinWithoutPath", [](CheckerBoard& b) { setConfig(b, [](ConfigRecord& c) { c.asciiPath = ""; }); },
        Mark::error, "ASCII bulletin: no path; PITHY writes this bulletin into its log (standard output) instead of a "
        "file. Enter a path in PITHYCFG (B).", 2},
    FindingCase{"twoBulletinsOnOneFile", [](CheckerBoard& b) { setConfig(b, [](ConfigRecord& c) { c.avatarPath = ".\\pithy.ans"; }); },
        Mark::error, "ANSI bulletin and Avatar bulletin land on one file, {dir}PITHY.ANS; the one put in place last "
        "replaces the other. Give each its own path in PITHYCFG (A, C).", 2},
    FindingCase{"bulletinOnTheQuoteFile", [](CheckerBoard& b) { setConfig(b, [](ConfigRecord& c) { c.asciiPath = "PITHY.BBS"; }); },
        Mark::error, "ASCII bulletin and Quote file land on one file, {dir}PITHY.BBS; tonight's run puts a bulletin in "
        "place of it. Give each its own path in PITHYCFG (B, D).", 2},
    FindingCase{"bulletinOnTheSequenceFile", [](CheckerBoard& b) { setConfig(b, [](ConfigRecord& c) { c.ansiPath = "PITHY.IDX"; }); },
        Mark::error, "ANSI bulletin and PITHY.IDX land on one file, {dir}PITHY.IDX; the one put in place last "
        "replaces the other. Give each its own path in PITHYCFG (A).", 2},
    FindingCase{"quoteFileMissing", [](CheckerBoard& b) { std::filesystem::remove(b.dir / "PITHY.BBS"); },
        Mark::error, "Quote file .\\PITHY.BBS = {dir}PITHY.BBS: missing; PITHY stops with \"Unable to locate PITHY.BBS! "
        "Please run PITHYCFG!\" and makes no bulletin. Put the quote file there, or enter its folder in PITHYCFG (D).", 2},
    FindingCase{"bulletinThere", [](CheckerBoard& b) { b.dir.write("PITHY.ANS", "yesterday"); },
        Mark::ok, "ANSI bulletin PITHY.ANS = {dir}PITHY.ANS: PITHY may replace it.", 0},
    FindingCase{"bulletinToBeMade", [](CheckerBoard&) {},
        Mark::ok, "Avatar bulletin PITHY.AVT = {dir}PITHY.AVT: PITHY makes it; its folder takes new files.", 0}));

// The count given to quotes matches a rescan in these rows, so the exit status comes from the
// file's text alone. Text behind a Ctrl-Z does not count: ctrlZBeforeTheEnd has three separator
// lines but passes 2, and its 8 unread characters are "Hidden." and "*" without their line ends.
// In mixedLineEnds the CR CR LF counts as one carriage return alone and one CR LF, which gives 3,
// 1 and 2. Line numbers in the findings start at 1 and include separator lines.
INSTANTIATE_TEST_SUITE_P(QuoteFile, CheckerFinding, ::testing::Values(
    FindingCase{"crLfAndAscii", [](CheckerBoard&) {}, Mark::ok, "PITHY.BBS: CR LF line ends, plain ASCII.", 0},
    FindingCase{"lineFeedsAlone", [](CheckerBoard& b) { quotes(b, "*\nFirst.\n*\nSecond.\n*\n", 3); },
        Mark::ok, "PITHY.BBS: line feeds alone as line ends (PITHY reads each as one), plain ASCII.", 0},
    FindingCase{"carriageReturnsAlone", [](CheckerBoard& b) { quotes(b, "*\rFirst.\r*\rSecond.\r*\r", 3); },
        Mark::ok, "PITHY.BBS: carriage returns alone as line ends, plain ASCII.", 0},
    FindingCase{"mixedLineEnds", [](CheckerBoard& b) { quotes(b, "*\r\nFirst.\n*\rSecond.\r\r\n*\r\n", 3); },
        Mark::warning, "PITHY.BBS: mixed line ends (3 CR LF, 1 line feed alone, 2 carriage return alone); PITHY "
        "reads each as a line end, so its CR CR LF gives an empty line more. Run PITHYCHK --fix to make them all CR LF.", 1},
    FindingCase{"mixedLineEndsWithoutCrCrLf", [](CheckerBoard& b) { quotes(b, "*\r\nFirst.\n*\rSecond.\r\n*\r\n", 3); },
        Mark::warning, "PITHY.BBS: mixed line ends (3 CR LF, 1 line feed alone, 1 carriage return alone); PITHY "
        "reads each as a line end. Run PITHYCHK --fix to make them all CR LF.", 1},
    FindingCase{"byteOrderMark", [](CheckerBoard& b) { quotes(b, "\xEF\xBB\xBF*\r\nFirst.\r\n*\r\nSecond.\r\n*\r\n", 3); },
        Mark::warning, "PITHY.BBS: starts with a UTF-8 byte-order mark; PITHY passes over it, but it marks a file "
        "saved as UTF-8. Run PITHYCHK --fix to drop it.", 1},
    FindingCase{"utf8Letters", [](CheckerBoard& b) { quotes(b, "*\r\nFirst.\r\n*\r\nCaf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve.\r\n*\r\n", 3); },
        Mark::error, "PITHY.BBS: UTF-8 text, 3 characters outside ASCII (the first on line 4, quote 2); callers see "
        "two or three PC characters for each. Run PITHYCHK --fix to turn them into PC characters (code page 437).", 2},
    FindingCase{"pcCharacters", [](CheckerBoard& b) { quotes(b, "*\r\nCaf\x82 na\x8Bve.\r\n*\r\n", 2); },
        Mark::ok, "PITHY.BBS: CR LF line ends, PC characters (code page 437).", 0},
    FindingCase{"ctrlZBeforeTheEnd", [](CheckerBoard& b) { quotes(b, "*\r\nFirst.\r\n*\r\n\x1AHidden.\r\n*\r\n", 2); },
        Mark::warning, "PITHY.BBS: a Ctrl-Z on line 4, quote 2 ends the text; the 8 characters behind it (1 separator "
        "line) are never read. Remove the Ctrl-Z in an editor if they should be.", 1},
    FindingCase{"ctrlZAtTheEnd", [](CheckerBoard& b) { quotes(b, "*\r\nFirst.\r\n*\r\n\x1A", 2); },
        Mark::ok, "PITHY.BBS: CR LF line ends, plain ASCII, a Ctrl-Z at the end.", 0},
    FindingCase{"lineLongerThan80", [](CheckerBoard& b) { quotes(b, "*\r\nFirst.\r\n*\r\n" + eightyLetters + "y\r\n*\r\n", 3); },
        Mark::error, "PITHY.BBS: 1 quote line is longer than 80 characters (the first on line 4, quote 2, is 81 characters long); the "
        "bulletins show only the first 80. Break them into lines of at most 79.", 2},
    FindingCase{"lineOf80", [](CheckerBoard& b) { quotes(b, "*\r\n" + eightyLetters + "\r\n" + eightyLetters + "\r\n*\r\n", 2); },
        Mark::warning, "PITHY.BBS: 2 quote lines are 80 characters long (the first on line 2, quote 1); the ANSI and "
        "Avatar bulletins put a blank before each, so they wrap on a caller's 80-column screen. Keep quote lines to "
        "79 characters.", 1},
    FindingCase{"escapeInAQuote", [](CheckerBoard& b) { quotes(b, "*\r\nFirst.\r\n*\r\n\x1B[5mBlink\r\n*\r\n", 3); },
        Mark::warning, "PITHY.BBS: 1 quote line holds control bytes (the first on line 4, quote 2, holds ESC (1B)); the "
        "bulletins pass them on and a caller's terminal acts on them. Remove them unless they are meant as terminal "
        "codes.", 1},
    FindingCase{"emptyQuotes", [](CheckerBoard& b) { quotes(b, "*\r\nFirst.\r\n*\r\n*\r\n  \r\n*\r\nFourth.\r\n*\r\n", 5); },
        Mark::error, "PITHY.BBS: quotes 2 and 3 are empty (nothing but blank lines between two separator lines); a "
        "run that takes one publishes no quote. Write the quote, or remove one of the two separator lines.", 2},
    FindingCase{"noSeparatorAfterTheLastQuote", [](CheckerBoard& b) { quotes(b, "*\r\nFirst.\r\n*\r\nSecond.\r\n", 2); },
        Mark::warning, "PITHY.BBS: no separator line after the last quote, quote 2; it is never shown once quoteCount "
        "is right. Run PITHYCHK --fix to add one.", 1},
    FindingCase{"noSeparatorAtAll", [](CheckerBoard& b) { quotes(b, "Just some words.\r\nAnd more.\r\n", 0); },
        Mark::error, "PITHY.BBS: no separator line (a line that starts with \"*\"); no quote has a number, so every run "
        "runs off the end and publishes the file from its first line. Put a line \"*\" before each quote and one "
        "after the last.", 2},
    FindingCase{"oneSeparatorAndNoQuote", [](CheckerBoard& b) { quotes(b, "*\r\n", 1); },
        Mark::error, "PITHY.BBS: one separator line and no quote after it; every run runs off the end of the file. "
        "Write the quotes after it, each followed by a line \"*\".", 2},
    FindingCase{"empty", [](CheckerBoard& b) { quotes(b, "", 0); },
        Mark::error, "PITHY.BBS: holds no text; every run publishes an empty quote. Write the quotes into it, a line "
        "\"*\" before each and one after the last.", 2},
    FindingCase{"wellLaidOut", [](CheckerBoard&) {},
        Mark::ok, "PITHY.BBS: 3 quotes, each after its separator line, and a separator line after the last.", 0}));

// The board has three quotes and four separator lines, so 4 is the right count. With 10 in
// sequential mode, tonight shows quote 1, the next two runs quotes 2 and 3, and the third run
// after tonight's looks for quote 4 in vain. In random mode draws 0 and 1 both give quote 1, and 2
// and 3 give their own, so 4 to 9 miss: 6 of 10. With 2, only quote 1 is ever shown.
INSTANTIATE_TEST_SUITE_P(QuoteCount, CheckerFinding, ::testing::Values(
    FindingCase{"matches", [](CheckerBoard&) {}, Mark::ok, "PITHY.CFG: quoteCount is 4, as a rescan counts the quote file.", 0},
    FindingCase{"aboveTheFileSequential", [](CheckerBoard& b) { setConfig(b, [](ConfigRecord& c) { c.quoteCount = 10; }); },
        Mark::warning, "PITHY.CFG: quoteCount is 10, but a rescan counts 4; the search for quote 4 runs off the end of "
        "the file in 3 runs after tonight's: that run prints \"End of the Quote File Reached!  Resetting to Quote #1\" "
        "and shows \"First quote.\" instead. Run PITHYCHK --fix, or rescan (R) and save (Q) in PITHYCFG.", 1},
    FindingCase{"aboveTheFileRandom", [](CheckerBoard& b) { setConfig(b, [](ConfigRecord& c) { c.quoteCount = 10; c.randomPick = true; }); },
        Mark::warning, "PITHY.CFG: quoteCount is 10, but a rescan counts 4; 6 of the 10 draws of a run search beyond "
        "the end of the file: such a run shows \"First quote.\" instead, asks for a rescan and sounds its error tone. "
        "Run PITHYCHK --fix, or rescan (R) and save (Q) in PITHYCFG.", 1},
    FindingCase{"randomWithNoSeparator", [](CheckerBoard& b) {
          // Has to come before setConfig only in the sense that both changes must reach the file:
          // each call writes the whole record, and the count of 1 set here is still in it when
          // random mode is added.
          quotes(b, "Only words.\r\n", 1);
          // The count finding is a warning, yet the row expects status 2, because a quote file
          // with no separator line is an error of its own in the same run.
          setConfig(b, [](ConfigRecord& c) { c.randomPick = true; }); }, Mark::warning,
        "PITHY.CFG: quoteCount is 1, but a rescan counts 0; the quote file holds no quote PITHY can show, so every "
        "run runs off its end and shows \"Only words.\" instead. Write the quotes, a line \"*\" before each and one "
        "after the last; PITHYCHK --fix leaves the count alone until then.", 2},
    FindingCase{"noQuotesAndAFittingCount", [](CheckerBoard& b) { quotes(b, "Only words.\r\n", 0); }, Mark::warning,
        "PITHY.CFG: quoteCount is 0, as a rescan counts the quote file; the quote file holds no quote PITHY can show, "
        "so every run runs off its end and shows \"Only words.\" instead. Write the quotes, a line \"*\" before each "
        "and one after the last.", 2},
    FindingCase{"belowTheFile", [](CheckerBoard& b) { setConfig(b, [](ConfigRecord& c) { c.quoteCount = 2; }); },
        Mark::warning, "PITHY.CFG: quoteCount is 2, but a rescan counts 4; quotes 2 to 3 are never shown. Run "
        "PITHYCHK --fix, or rescan (R) and save (Q) in PITHYCFG.", 1},
    FindingCase{"fallbackPublishesNothing", [](CheckerBoard& b) { quotes(b, "\r\n*\r\nFirst.\r\n*\r\n", 9); },
        Mark::error, "PITHY.CFG: quoteCount is 9, but a rescan counts 2; the search for quote 2 runs off the end of "
        "the file in 1 run after tonight's: that run prints \"End of the Quote File Reached!  Resetting to Quote #1\" "
        "and publishes an empty quote. Run PITHYCHK --fix, or rescan (R) and save (Q) in PITHYCFG.", 2}));

// PITHY.IDX holds a signed 16-bit number, low byte first: 03 00 is 3, and FE FF is -2, which
// starts again at quote 1. The text "3" with CR LF is read from its first two bytes, 33 and 0D, as
// 13 * 256 + 51 = 3379. A single byte is an error, because PITHY cannot read a number from it at
// all. With no index file the run starts at quote 1, which is an ok finding.
INSTANTIATE_TEST_SUITE_P(Run, CheckerFinding, ::testing::Values(
    FindingCase{"sequentialFirstNight", [](CheckerBoard&) {}, Mark::ok,
        "Run: sequential mode; PITHY.IDX is missing, so tonight's run makes it holding 1 and shows quote 1: \"First "
        "quote.\"", 0},
    FindingCase{"sequentialFromTheIndex", [](CheckerBoard& b) { b.dir.write("PITHY.IDX", hexBytes("03 00")); }, Mark::ok,
        "Run: sequential mode; PITHY.IDX holds 3, so tonight's run shows quote 3: \"Third quote.\"", 0},
    FindingCase{"negativeIndex", [](CheckerBoard& b) { b.dir.write("PITHY.IDX", hexBytes("FE FF")); }, Mark::ok,
        "Run: sequential mode; PITHY.IDX holds -2, so tonight's run starts again at quote 1 and shows quote 1: \"First "
        "quote.\"", 0},
    FindingCase{"tonightRunsOffTheEnd", [](CheckerBoard& b) {
          // Quote 7 is beyond the three in the file in this row and in indexBeyondTheFile; what
          // differs is the count.
          b.dir.write("PITHY.IDX", hexBytes("07 00"));
          // A count of 10 lets 7 look like a valid number, so the advice is to put the count
          // right. In the next row the count is already 4 and only the index is off, so the advice
          // is --next.
          setConfig(b, [](ConfigRecord& c) { c.quoteCount = 10; }); }, Mark::warning,
        "Run: sequential mode; PITHY.IDX holds 7, so tonight's run searches for quote 7, which the file does not "
        "reach; it prints \"End of the Quote File Reached!  Resetting to Quote #1\" and shows \"First quote.\" "
        "instead, and PITHY.IDX then holds 2. Run PITHYCHK --fix, or rescan (R) and save (Q) in PITHYCFG.", 1},
    FindingCase{"indexBeyondTheFile", [](CheckerBoard& b) { b.dir.write("PITHY.IDX", hexBytes("07 00")); }, Mark::warning,
        "Run: sequential mode; PITHY.IDX holds 7, so tonight's run searches for quote 7, which the file does not "
        "reach; it prints \"End of the Quote File Reached!  Resetting to Quote #1\" and shows \"First quote.\" "
        "instead, and PITHY.IDX then holds 2. Run PITHYCHK --next N to choose the quote the next run shows (quotes "
        "1 to 3).", 1},
    FindingCase{"tonightsQuoteIsEmpty", [](CheckerBoard& b) {
          // Two separator lines in a row make quote 2 empty. The count of 4 is right for this
          // file, which keeps a count finding out of the result.
          quotes(b, "*\r\nFirst.\r\n*\r\n*\r\nThird.\r\n*\r\n", 4);
          // Points tonight's run at the empty quote. Without it the run would start at quote 1 and
          // the Run line would be an ok one.
          b.dir.write("PITHY.IDX", hexBytes("02 00")); }, Mark::error,
        "Run: sequential mode; PITHY.IDX holds 2, so tonight's run takes quote 2, which is empty; the bulletins get no "
        "quote. Write the quote, or remove its separator line.", 2},
    FindingCase{"indexTooShort", [](CheckerBoard& b) { b.dir.write("PITHY.IDX", hexBytes("03")); }, Mark::error,
        "PITHY.IDX: 1 byte, too short for the 2-byte binary number of the next quote; PITHY ends with Runtime error 100 (read "
        "past end of file: PITHY.IDX = {dir}PITHY.IDX). Run PITHYCHK --next N to choose the quote the next run shows "
        "(quotes 1 to 3).", 2},
    FindingCase{"indexAsText", [](CheckerBoard& b) { b.dir.write("PITHY.IDX", "3\r\n"); }, Mark::warning,
        "PITHY.IDX: 3 bytes, the text \"3\", where PITHY keeps the number of the next quote as a 2-byte binary number, low byte first "
        "(03 00 for quote 3); PITHY reads 3379 from it. Run PITHYCHK --next 3 to have the next run show quote 3.", 1},
    FindingCase{"random", [](CheckerBoard& b) { setConfig(b, [](ConfigRecord& c) { c.randomPick = true; }); }, Mark::ok,
        "Run: random mode; each run picks one of quotes 1 to 3 (quote 1 comes up twice as often as the others).", 0},
    FindingCase{"randomWithASmallCount", [](CheckerBoard& b) {
          // One quote and its closing line count 2, so both draws, 0 and 1, give quote 1. That is
          // correct for such a file and so stays an ok finding.
          quotes(b, "*\r\nThe only quote.\r\n*\r\n", 2);
          setConfig(b, [](ConfigRecord& c) { c.randomPick = true; }); }, Mark::ok,
        "Run: random mode; with quoteCount 2 every run shows quote 1.", 0},
    FindingCase{"boardFree", [](CheckerBoard&) {}, Mark::ok, "Board lock: no run holds it now.", 0}));
// clang-format on

TEST(CheckerLock, ARunThatHoldsTheBoardIsNamed) {
  // The counterpart of the boardFree row: the same check, made while another holder has the lock.
  CheckerBoard board;
  // Declared outside the block so that the result is still there after the lock is released.
  CheckerRun run;
  {
    // BoardLock is given no folder, so the test moves into the board's folder before taking it.
    // Being declared first, this object is destroyed last, and the old directory comes back only
    // after the lock is gone.
    testing::CurrentDirectory here(board.dir.path());
    BoardLock held;
    // A wait of zero, as nobody else should hold the lock of a board just made. ASSERT rather than
    // EXPECT, because a check made without the lock would say nothing about this finding.
    ASSERT_TRUE(held.acquire(std::chrono::milliseconds{0}));
    ASSERT_TRUE(held.held());
    // Must stay inside the block: after the closing brace the lock is released and the checker
    // would report the board as free.
    run = board.check();
  }
  EXPECT_EQ(
      run.lineStartingWith("warning Board lock"),
      "warning Board lock: a PITHY run holds it now, so the files may change while this check reads them. "
      "Check again when the run is done.");
  // Status 1 also shows that the lock warning is the worst finding, so a held lock does not turn
  // the rest of the check into errors.
  EXPECT_EQ(run.exitCode, 1);
}

// Ties the example files that go with the program to the checker: an edit to either of them that
// brings up a warning, such as a quote added without a rescan, fails here.
TEST(CheckerRun, TheSampleBoardIsAllWell) {
  CheckerBoard board;
  for (const char* name : {"PITHY.CFG", "PITHY.BBS"}) {
    // Puts the example over the file the board was built with, byte for byte. This bypasses
    // board.config, so a setConfig after it would write the board's own record over the example.
    board.dir.write(name, testing::readFile(std::filesystem::path(PITHY_EXAMPLES_DIR) / name));
  }
  const CheckerRun run = board.check();
  EXPECT_EQ(run.exitCode, 0);
  // back() on an empty vector is undefined, so the test has to stop here if there is no output.
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "PITHYCHK: all is well.");
  for (const std::string& line : run.lines) {
    // The closing line is the one line without a mark, so it is left out of the test for "ok".
    if (line != run.lines.back()) {
      EXPECT_TRUE(line.starts_with("ok      ")) << line;
    }
  }
  // Compares the complete folder listing, so a bulletin, a PITHY.IDX or a lock file left behind
  // would fail as well as a missing input.
  EXPECT_EQ(board.dir.names(), (std::vector<std::string>{"PITHY.BBS", "PITHY.CFG"})) << "nothing was written";
}

// Three faults in one record, to see that the closing line adds up by mark and that "1 error" is
// singular where "2 warnings" is plural.
TEST(CheckerRun, ClosingLineCountsTheFindings) {
  CheckerBoard board;
  setConfig(board, [](ConfigRecord& c) {
    // The first value above the allowed 0 to 15; this is the one error.
    c.quoteColour = 16;
    // Four separator lines against a count of 10: the first warning.
    c.quoteCount = 10;
    // fromByte keeps the raw byte, which assigning true could not express. 2 is taken as yes but
    // reported as neither 0 nor 1: the second warning.
    c.randomPick = Flag::fromByte(2);
  });
  const CheckerRun run = board.check();
  EXPECT_EQ(run.lines.back(), "PITHYCHK: 1 error, 2 warnings.");
  // The worst finding decides, not the number of them: one error outweighs two warnings.
  EXPECT_EQ(run.exitCode, 2);
}

// On a terminal a long finding is broken where its words break, within 79 columns (a full 80th
// would leave a blank row), the rest indented under the subject; in a log it stays one line.
TEST(CheckerFindingLayout, LongFindingsWrapAtWordsOnTheScreen) {
  // A finding as one line, and the rows it should become on the screen.
  struct Case {
    std::string line;
    std::vector<std::string> screen;
  };
  // The mark with its padding is 8 wide, which is also the indent of the rows that follow, so 79 -
  // 8 = 71 columns are left for text.
  const std::string eight = "warning ";
  const std::string word70(70, 'w');
  // Row two is 8 + 71 = 79 and just fits. Row three would be 8 + 60 + 1 + 20 = 89, so it breaks at
  // the blank, which is dropped. Row four has a word of 80 that fits no row: it starts on a row of
  // its own and is cut after 71 characters, 70 "w" and one "y", with the other nine "y" on the
  // next.
  const Case table[] = {
      {"ok      short", {"ok      short"}},
      {eight + std::string(71, 'a'), {eight + std::string(71, 'a')}},
      {eight + std::string(60, 'a') + " " + std::string(20, 'b'),
       {eight + std::string(60, 'a'), "        " + std::string(20, 'b')}},
      {eight + "x " + word70 + "yyyyyyyyyy", {eight + "x", "        " + word70 + "y", "        yyyyyyyyy"}},
  };
  for (const Case& c : table) {
    const std::vector<std::string> lines = wrappedForScreen(c.line);
    EXPECT_EQ(lines, c.screen) << c.line;
    // Checks the limit apart from the expected rows, so a new table entry with a row written too
    // long fails too. size() counts bytes, which equals columns for this ASCII text.
    for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
  }
}

// A misspelled option is refused instead of being ignored, since "--fox" run as a plain check
// would leave the user thinking that --fix had been done. 64 keeps this apart from 0, 1 and 2,
// which tell the state of a board.
TEST(CheckerRun, AnArgumentItDoesNotTakeEndsWith64) {
  CheckerBoard board;
  const CheckerRun run = board.check({"--fox"});
  EXPECT_EQ(run.exitCode, 64);
  // Compares the complete output: the one message and no findings, although the board itself is
  // well and could have been checked.
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{
                "PITHYCHK: unknown argument \"--fox\"; it takes --fix, --next N, --after-run, --help and "
                "--version, in a board folder."}));
}

}  // namespace
}  // namespace pithy
