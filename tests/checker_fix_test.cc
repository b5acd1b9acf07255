// SPDX-License-Identifier: MIT
// PITHYCHK --fix: the quote file rewritten (PC characters, CR LF, no byte-order mark, a closing
// separator line) with the old one kept as PITHY.BAK, quoteCount set as a rescan sets it; each
// change named; then the board is all well and PITHY publishes a real quote from it. What needs a
// choice is left alone, and a board that a run holds is not touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "checker/board_check.h"
#include "checker/board_fix.h"
#include "checker/checker_run.h"
#include "checker/quote_rewrite.h"
#include "checker/quote_scan.h"
#include "common/board_lock.h"
#include "common/bulletin_bytes.h"
#include "common/file_facts.h"
#include "common/host_files.h"
#include "common/utf8_to_cp437.h"
#include "generator/generator_run.h"
#include "tests/support/checker_board.h"
#include "tests/support/hex_bytes.h"

namespace pithy {
namespace {

using testing::CheckerBoard;
using testing::CheckerRun;
using testing::hexBytes;

// A quote file as a Linux editor saves it in UTF-8: byte-order mark, line feeds, no closing line.
const std::string utf8Quotes =
    "\xEF\xBB\xBF*\n\xE2\x80\x9C"
    "Caf\xC3\xA9 au lait.\xE2\x80\x9D\n  \xE2\x80\x94 Z\xC3\xB6"
    "e\n*\nSecond.\n*\nThird\xE2\x80\xA6\n";
// The expected bytes in code page 437. One character may become several: the dash turns into two
// hyphens, the ellipsis into three full stops. The literal is split before "e" because a hex
// escape takes in every hex digit that follows, so \x94e would be read as one escape.
const std::string fixedQuotes =
    "*\r\n\"Caf\x82 au lait.\"\r\n  -- Z\x94"
    "e\r\n*\r\nSecond.\r\n*\r\nThird...\r\n*\r\n";

// Keeps the order of the run, so a comparison with the result also checks that the quote file is
// reported before PITHY.CFG.
std::vector<std::string> fixedLines(const CheckerRun& run) {
  std::vector<std::string> lines;
  for (const std::string& line : run.lines) {
    if (line.starts_with("fixed")) lines.push_back(line);
  }
  return lines;
}

// The quote lines of the ASCII bulletin: after its header, up to the separator line.
std::vector<std::string> publishedQuote(const CheckerBoard& board) {
  std::string bulletin = board.dir.read("PITHY.ASC");
  const std::string header = asciiBulletinHeader(productTitle, creditLine);
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns one.
  // After a mismatch the lines are still cut, and the caller's comparison then fails as well.
  EXPECT_TRUE(bulletin.starts_with(header));
  bulletin.erase(0, header.size());
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < bulletin.size();) {
    const std::size_t end = bulletin.find("\r\n", pos);
    const std::string line = bulletin.substr(pos, end - pos);
    // The separator is 79 bytes of 0xC4, the horizontal line of code page 437. Reading stops
    // there, so what follows the quote in the bulletin is not compared.
    if (line == std::string(79, '\xC4')) break;
    lines.push_back(line);
    pos = end + 2;
  }
  return lines;
}

TEST(CheckerFix, RepairsAUtf8FileWithAStaleCountAndPithyPublishesARealQuote) {
  CheckerBoard board;
  // Far from the true count, so both files need a repair. The count is one of separator lines:
  // utf8Quotes has three and the fix adds a closing one, which makes 4 for three quotes.
  board.config.quoteCount = 4200;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", utf8Quotes);
  EXPECT_EQ(board.check().exitCode, 2);

  const CheckerRun run = board.check({"--fix"});
  // The 6 characters are the two curly quotation marks, the e acute, the dash, the o umlaut and
  // the ellipsis. The byte-order mark is not among them; it is named on its own.
  EXPECT_EQ(fixedLines(run),
            (std::vector<std::string>{
                "fixed   PITHY.BBS: rewritten in PC characters with CR LF line ends (6 characters of UTF-8 "
                "turned into PC characters, the byte-order mark dropped, a separator line added after the "
                "last quote); the old file is PITHY.BAK beside it.",
                "fixed   PITHY.CFG: quoteCount 4200 is now 4, as a rescan and save in PITHYCFG make it."}));
  EXPECT_EQ(run.lines.back(), "PITHYCHK: all is well.");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(board.dir.read("PITHY.BBS"), fixedQuotes);
  EXPECT_EQ(board.dir.read("PITHY.BAK"), utf8Quotes);
  // Built from the record the board began with, changing nothing but the count, so the byte
  // comparison fails if the fix alters another field.
  ConfigRecord expected = board.config;
  expected.quoteCount = 4;
  const ConfigBytes bytes = encodeConfigRecord(expected);
  EXPECT_EQ(board.dir.read("PITHY.CFG"), std::string(bytes.begin(), bytes.end()));
  // The exact list of names also shows that the fix leaves no temporary file behind in the folder.
  EXPECT_EQ(board.dir.names(), (std::vector<std::string>{"PITHY.BAK", "PITHY.BBS", "PITHY.CFG"}));

  EXPECT_EQ(board.check().exitCode, 0) << "all is well again without --fix";
  EXPECT_EQ(board.runPithy(), 0);
  // The first quote alone, without the separator lines around it, with its accented letters as
  // single PC bytes and the two spaces before the dash kept.
  EXPECT_EQ(publishedQuote(board), (std::vector<std::string>{"\"Caf\x82 au lait.\"",
                                                             "  -- Z\x94"
                                                             "e"}));
}

TEST(CheckerFix, SetsOnlyTheCountWhenTheFileIsRight) {
  CheckerBoard board;
  board.config.quoteCount = 2;
  board.writeConfig(board.config);
  // Read before the fix, so that the comparison below proves the quote file was left byte for byte
  // as it was.
  const std::string quotes = board.dir.read("PITHY.BBS");
  const CheckerRun run = board.check({"--fix"});
  EXPECT_EQ(fixedLines(run),
            (std::vector<std::string>{
                "fixed   PITHY.CFG: quoteCount 2 is now 4, as a rescan and save in PITHYCFG make it."}));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(board.dir.read("PITHY.BBS"), quotes);
  // A backup is made when the quote file is rewritten; a change of the count alone leaves none.
  EXPECT_FALSE(board.dir.exists("PITHY.BAK"));
}

TEST(CheckerFix, LeavesWhatNeedsAChoiceAndSaysSo) {
  CheckerBoard board;
  board.config.quoteColour = 30;
  board.writeConfig(board.config);
  const CheckerRun run = board.check({"--fix"});
  // No line may claim a fix, and the exit code stays 2 because the finding about the colour still
  // stands after the run.
  EXPECT_TRUE(fixedLines(run).empty());
  EXPECT_EQ(run.lines.front(),
            "PITHYCHK --fix: nothing here can be repaired without a choice; the findings say what to do.");
  EXPECT_EQ(run.exitCode, 2);
  // A board just as the fixture makes it, with no finding to act on. It must get a different first
  // line from the board above, where something is wrong but cannot be repaired without a choice.
  const CheckerRun wellAlready = CheckerBoard().check({"--fix"});
  EXPECT_EQ(wellAlready.lines.front(), "PITHYCHK --fix: nothing to repair.");
  EXPECT_EQ(wellAlready.exitCode, 0);
}

TEST(CheckerFix, KeepsWhatStandsBehindACtrlZAndAddsTheSeparatorBeforeIt) {
  CheckerBoard board;
  // Already right for the repaired file: two separators stand before the Ctrl-Z and the fix adds a
  // third.
  board.config.quoteCount = 3;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", "*\nOne.\n*\nTwo.\x1A\nhidden\r");
  const CheckerRun run = board.check({"--fix"});
  // The text ends at the Ctrl-Z for the reader, so a separator after it would not count. "Two."
  // first gets the line end it lacked, then the separator follows. From the Ctrl-Z on the bytes
  // are copied as they stand, even the lone line feed and the lone carriage return.
  EXPECT_EQ(board.dir.read("PITHY.BBS"), "*\r\nOne.\r\n*\r\nTwo.\r\n*\r\n\x1A\nhidden\r");
  EXPECT_EQ(run.exitCode, 1) << "the Ctrl-Z stays, with its warning";
}

TEST(CheckerFix, TouchesNothingWhileARunHoldsTheBoard) {
  CheckerBoard board;
  board.config.quoteCount = 9;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", utf8Quotes);
  CheckerRun run;
  {
    // The lock is given no path, so the test has to stand in the board folder to hold the lock of
    // this board.
    testing::CurrentDirectory here(board.dir.path());
    BoardLock held;
    ASSERT_TRUE(held.acquire(std::chrono::milliseconds{0}));
    run = board.check({"--fix"});
  }
  EXPECT_EQ(run.exitCode, exitBoardBusy);
  // The busy message must be the sole line: no finding is reported from a board that another run
  // may be changing.
  EXPECT_EQ(run.lines, (std::vector<std::string>{std::string(checkerBusyMessage)}));
  EXPECT_EQ(board.dir.read("PITHY.BBS"), utf8Quotes);
  // Looked at after the inner block has released the lock, so the list shows what remains once
  // both are done: no backup and no half-written file.
  EXPECT_EQ(board.dir.names(), (std::vector<std::string>{"PITHY.BBS", "PITHY.CFG"}));
}

TEST(CheckerFix, SaysSoWhileItWaitsForTheBoard) {
  CheckerBoard board;
  board.dir.write("PITHY.BBS", utf8Quotes);
  CheckerRun run;
  {
    testing::CurrentDirectory here(board.dir.path());
    BoardLock held;
    ASSERT_TRUE(held.acquire(std::chrono::milliseconds{0}));
    // The lock stays held for the whole call, so the 20 milliseconds run out. The waiting message
    // comes first, then the same busy message as without a wait.
    run = board.check({"--fix"}, std::chrono::milliseconds{20});
  }
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{std::string(fixWaitingMessage), std::string(checkerBusyMessage)}));
  EXPECT_EQ(run.exitCode, exitBoardBusy);
  EXPECT_EQ(board.dir.read("PITHY.BBS"), utf8Quotes);
}

// Each night the sysop adds a quote from a Linux editor, and each morning --fix repairs the file:
// every rewrite keeps the file it replaces under a name of its own.
TEST(CheckerFix, FiveFixesInARowLeaveFiveBackupsTheFirstTheOriginal) {
  CheckerBoard board;
  const std::vector<std::string> backups = {"PITHY.BAK", "PITHY.B01", "PITHY.B02", "PITHY.B03", "PITHY.B04"};
  std::vector<std::string> replaced;
  for (std::size_t night = 0; night < backups.size(); ++night) {
    // From the second night on, the new text goes after the closing separator and ends in a bare
    // line feed. That gives the file two things to repair, so each round makes a rewrite and with
    // it a backup.
    const std::string file =
        night == 0 ? utf8Quotes : board.dir.read("PITHY.BBS") + "Night " + std::to_string(night) + "\n";
    board.dir.write("PITHY.BBS", file);
    replaced.push_back(file);
    const CheckerRun run = board.check({"--fix"});
    EXPECT_TRUE(run.lineStartingWith("fixed   PITHY.BBS")
                    .ends_with("; the old file is " + backups[night] + " beside it."))
        << run.lineStartingWith("fixed   PITHY.BBS");
    EXPECT_EQ(run.exitCode, 0);
  }
  // Compared after all five fixes and not inside the loop, so that a later fix that overwrote an
  // earlier backup would be caught.
  for (std::size_t i = 0; i < backups.size(); ++i)
    EXPECT_EQ(board.dir.read(backups[i]), replaced[i]) << backups[i];
  EXPECT_EQ(board.dir.names(), (std::vector<std::string>{"PITHY.B01", "PITHY.B02", "PITHY.B03", "PITHY.B04",
                                                         "PITHY.BAK", "PITHY.BBS", "PITHY.CFG"}));
}

// A file --fix cannot write: the line says which and what to do, and no file changes.
struct UnwritableCase {
  const char* name;
  // Called once both files are written and before their names and bytes are noted, so whatever it
  // adds to the folder counts as the state that must not change.
  std::function<void(CheckerBoard&)> makeUnwritable;
  // "{dir}" the board folder with its closing separator, "{folder}" without, "{writable NAME}" the
  // command that makes that file writable again
  std::string line;
};

// GoogleTest finds this by its name and argument type and prints the case name when a test fails;
// otherwise it would dump the bytes of the struct.
void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class CheckerFixCannotWrite : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(CheckerFixCannotWrite, ChangesNothingAndSaysWhy) {
  const UnwritableCase& c = GetParam();
  CheckerBoard board;
  // With a wrong count and a UTF-8 quote file both files are due for a change. If either cannot be
  // written the other must stay as it is too, or the board would be half repaired.
  board.config.quoteCount = 9;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", utf8Quotes);
  c.makeUnwritable(board);
  const std::vector<std::string> names = board.dir.names();
  const std::string config = board.dir.read("PITHY.CFG");
  const CheckerRun run = board.check({"--fix"});
  std::string expected = testing::inBoard(board, c.line);
  // The folder without its closing separator is not a plain part of {dir}, so it is filled in here
  // by cutting the last character. One occurrence is replaced, which is as many as a case has.
  if (const std::size_t at = expected.find("{folder}"); at != std::string::npos) {
    expected.replace(at, 8, board.folder().substr(0, board.folder().size() - 1));
  }
  for (const std::string name : {"PITHY.BBS", "PITHY.CFG"}) {
    const std::string mark = std::string("{writable ") + name + "}";
    if (const std::size_t at = expected.find(mark); at != std::string::npos) {
      // The command differs between hosts, so the expected text is made by the same functions the
      // program has for it, not written out in the case.
      expected.replace(at, mark.size(),
                       hostNameForConsole(commandToRestore(FileRight::write, board.folder() + name)));
    }
  }
  EXPECT_EQ(run.lines.front(), expected);
  // The same exit code holds for all the cases, also when the files are writable but no backup
  // name is free.
  EXPECT_EQ(run.exitCode, errorAccessDenied);
  EXPECT_EQ(board.dir.read("PITHY.BBS"), utf8Quotes);
  EXPECT_EQ(board.dir.read("PITHY.CFG"), config);
  EXPECT_EQ(board.dir.names(), names);
  // Windows does not delete a read-only file, so the owner's write permission is put back before
  // the folder has to go.
  for (const std::string name : {"PITHY.BBS", "PITHY.CFG"}) {
    std::filesystem::permissions(board.dir / name, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

// All three write bits go, since a file counts as read-only on Windows only when none of them is
// left.
void makeReadOnly(const CheckerBoard& board, const char* name) {
  std::filesystem::permissions(board.dir / name,
                               std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, CheckerFixCannotWrite, ::testing::Values(
    UnwritableCase{"readOnlyQuoteFile", [](CheckerBoard& b) { makeReadOnly(b, "PITHY.BBS"); },
        "error   PITHY.BBS = {dir}PITHY.BBS: read-only, so --fix cannot write it (Runtime error 5); nothing was "
        "changed. Make it writable ({writable PITHY.BBS}) and run PITHYCHK --fix again."},
    UnwritableCase{"readOnlyConfig", [](CheckerBoard& b) { makeReadOnly(b, "PITHY.CFG"); },
        "error   PITHY.CFG = {dir}PITHY.CFG: read-only, so --fix cannot write it (Runtime error 5); nothing was "
        "changed. Make it writable ({writable PITHY.CFG}) and run PITHYCHK --fix again."},
    UnwritableCase{"everyBackupNameTaken", [](CheckerBoard& b) {
          // Takes the names from the program's own list, so the case still fills every one if the
          // list changes: PITHY.BAK and B01 to B99, 100 files.
          for (const std::string& name : backupNames("")) b.dir.write(name, "an old backup"); },
        "error   PITHY.BAK and PITHY.B01 to PITHY.B99 all exist in {folder}; --fix keeps every backup it made, so it "
        "has no name left for one; nothing was changed. Move the old backups elsewhere and run PITHYCHK --fix "
        "again."}));
// clang-format on

// Between the check and the fix, under the board lock, only a program that takes no lock can
// write: the count goes into PITHY.CFG as that program left it.
TEST(CheckerFix, MergesTheCountIntoPithyCfgAsItIsNow) {
  CheckerBoard board;
  board.config.quoteCount = 9;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", utf8Quotes);
  // Neither checkBoard nor fixBoard is given a folder; they work in the current one. The test
  // calls the two steps of --fix itself so that it can write a file between them.
  testing::CurrentDirectory here(board.dir.path());
  Findings silent(nullptr);
  BoardCheck check(silent);
  checkBoard(check, LockProbe::heldByFix);
  ConfigRecord saved = board.config;
  // These two values are newer than what the check has read. A fix that wrote back the record from
  // the check would lose them.
  saved.quoteColour = 12;
  saved.promptText = "Saved meanwhile";
  board.writeConfig(saved);
  Findings report(nullptr);
  EXPECT_EQ(fixBoard(check, report).kind, FixOutcome::Kind::repaired);
  // The expected record has the new colour and prompt with the count from the fix, 4 in place of
  // 9.
  saved.quoteCount = 4;
  const ConfigBytes expected = encodeConfigRecord(saved);
  EXPECT_EQ(board.dir.read("PITHY.CFG"), std::string(expected.begin(), expected.end()));
}

TEST(CheckerFix, LeavesAQuoteFileThatChangedSinceTheCheckForAnotherCheck) {
  CheckerBoard board;
  board.config.quoteCount = 9;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", utf8Quotes);
  testing::CurrentDirectory here(board.dir.path());
  Findings silent(nullptr);
  BoardCheck check(silent);
  checkBoard(check, LockProbe::heldByFix);
  // A rewrite made from the text the check saw would drop this added line, so the fix has to
  // notice that the bytes differ and give up.
  const std::string saved = utf8Quotes + "Fourth, saved meanwhile.\n*\n";
  board.dir.write("PITHY.BBS", saved);
  const std::string config = board.dir.read("PITHY.CFG");
  Findings report(nullptr);
  EXPECT_EQ(fixBoard(check, report).kind, FixOutcome::Kind::fileChanged);
  EXPECT_EQ(board.dir.read("PITHY.BBS"), saved);
  // The count stays at 9 as well: it was worked out from a text that is no longer the one on disk.
  EXPECT_EQ(board.dir.read("PITHY.CFG"), config);
  EXPECT_EQ(board.dir.names(), (std::vector<std::string>{"PITHY.BBS", "PITHY.CFG"}));
}

// The lines of a text by the reader's rules, whole (not cut at 80 characters).
std::vector<std::string> wholeLines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // The body runs at least once, so an empty text gives one empty line. A line end at the very end
  // of the text adds no further line.
  do {
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end;
    // Steps over one line end: the first byte is passed whether it is CR or LF, and an LF right
    // after a CR goes with it. "*\r\r\n\n" thus gives three lines, "*" and two empty ones.
    if (pos < text.size() && text[pos++] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  } while (pos < text.size());
  return lines;
}

TEST(CheckerRewrite, KeepsEveryLineAndEverySeparatorOfRandomFiles) {
  const std::vector<std::string> pieces = {"*",
                                           "*",
                                           "a",
                                           " ",
                                           "\r",
                                           "\n",
                                           "\r\n",
                                           "\xC3\xA9",
                                           "\xE2\x80\x94",
                                           "\xE2\x80\x8B",
                                           "\xCC\x81",
                                           "\xEF\xBB\xBF",
                                           "\xF0\x9F\x98\x80"};
  // A fixed seed, and the remainder in place of a standard distribution, give the same 300 files
  // on every platform, so the file number in a failure is enough to find it again.
  std::mt19937 random(29);
  for (int file = 0; file < 300; ++file) {
    // Odd files begin with a byte-order mark. With no pieces drawn the file is empty or the mark
    // alone, so those edge cases can come up too.
    std::string text = file % 2 ? "\xEF\xBB\xBF" : "";
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    const QuoteScan before = scanQuoteBytes(text);
    QuoteRewriteRules rules;
    rules.convertUtf8 = true;
    // The rules follow from the scan, so the mark is dropped and the separator added just where
    // the file calls for it.
    rules.dropByteOrderMark = before.byteOrderMark;
    rules.addClosingSeparator = before.textAfterLastSeparator;
    const std::string rewritten = rewriteQuoteText(text, rules);
    const QuoteScan after = scanQuoteBytes(rewritten);
    EXPECT_EQ(after.separators, before.separators + (rules.addClosingSeparator ? 1 : 0)) << file;
    // This can hold for the whole file because no piece contains a Ctrl-Z, behind which line ends
    // would be left as they are.
    EXPECT_EQ(after.lfAlone + after.crAlone, 0u) << file;
    EXPECT_FALSE(after.byteOrderMark) << file;
    EXPECT_FALSE(after.textAfterLastSeparator) << file;
    std::vector<std::string> expected;
    // Converts line by line, while the rewrite takes the file as a whole. Equal results show that
    // no character is lost, merged or moved across a line end.
    for (const std::string& line : wholeLines(text)) expected.push_back(utf8ToCp437(line));
    std::vector<std::string> got = wholeLines(rewritten);
    if (rules.addClosingSeparator) {
      // The added separator is taken off before the comparison, since the old file had no such
      // line. The ASSERT makes sure that it is this line that goes.
      ASSERT_EQ(got.back(), "*") << file;
      got.pop_back();
    }
    EXPECT_EQ(got, expected) << file;
    // Stops at the first file that fails, as one is enough to look into and the rest could bury
    // it.
    if (::testing::Test::HasFailure()) return;
  }
}

QuoteRewriteRules rules(bool convertUtf8, bool dropByteOrderMark, bool addClosingSeparator) {
  QuoteRewriteRules rules;
  rules.convertUtf8 = convertUtf8;
  rules.dropByteOrderMark = dropByteOrderMark;
  rules.addClosingSeparator = addClosingSeparator;
  return rules;
}

TEST(CheckerRewrite, ByteOrderMarkIsDroppedOnlyAtTheStart) {
  EXPECT_EQ(rewriteQuoteText("\xEF\xBB\xBF*\r\n", rules(false, true, false)), "*\r\n");
  // Two of the three bytes are not a mark, so they stay. The last line had no line end and gets
  // one.
  EXPECT_EQ(rewriteQuoteText("\xEF\xBB", rules(false, true, false)), "\xEF\xBB\r\n");
  EXPECT_EQ(rewriteQuoteText("a\xEF\xBB\xBF", rules(false, true, false)), "a\xEF\xBB\xBF\r\n");
  EXPECT_EQ(rewriteQuoteText("*\nlast", rules(false, false, true)), "*\r\nlast\r\n*\r\n");
  // What follows the mark must not become a mark at the start of the new file.
  EXPECT_EQ(rewriteQuoteText("\xEF\xBB\xBF\xEF\xBB\xBF*\r\n", rules(false, true, false)),
            "\xEF\xBB\xBF\xEF\xBB\xBF*\r\n");
  // With conversion on, the second mark becomes a space, so the first can be dropped without
  // leaving a mark in front.
  EXPECT_EQ(rewriteQuoteText("\xEF\xBB\xBF\xEF\xBB\xBF*\r\n", rules(true, true, false)), " *\r\n");
  // The three characters after the mark turn into the PC bytes EF BB BF, which are the mark
  // itself. Dropping the real one would put them at the start and a reader would swallow them as a
  // mark, so it is kept.
  EXPECT_EQ(
      rewriteQuoteText("\xEF\xBB\xBF\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90*\r\n", rules(true, true, false)),
      "\xEF\xBB\xBF\xEF\xBB\xBF*\r\n");
  // A lone CR, a CR LF and a lone LF are three line ends, and each becomes one CR LF; taking CR CR
  // LF as a single end would lose an empty line.
  EXPECT_EQ(rewriteQuoteText("*\r\r\n\n", rules(false, false, false)), "*\r\n\r\n\r\n");
}

}  // namespace
}  // namespace pithy
