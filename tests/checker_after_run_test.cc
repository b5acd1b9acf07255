// SPDX-License-Identifier: MIT
// PITHYCHK --after-run: after a good night all is well (0); after a night that PITHY ended with a
// message and exit code 0 (no PITHY.BBS), or with a run-time error (a display folder missing, a
// bulletin it may not write), the bulletins are old and the log's last run says why (2); a stale
// count that PITHY worked around is a warning (1). Each night follows a good one a day before, so
// yesterday's bulletins stand on the board as they do on a real failed night.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "checker/after_run_check.h"
#include "checker/night_log.h"
#include "common/dos_path.h"
#include "common/file_facts.h"
#include "generator/generator_run.h"
#include "tests/support/checker_board.h"
#include "tests/support/hex_bytes.h"

namespace pithy {
namespace {

using testing::CheckerBoard;
using testing::CurrentDirectory;
using testing::TempDir;

// Both halves of the file's board tests meet at this name: runNight appends each night to the log,
// and a test sets AfterRunOptions::logName to it only when the check is to read it. One board can
// so be judged without its log and then with it.
constexpr std::string_view logName = "PITHY.LOG";

// Every file of the folder written that much earlier than it was.
void moveBack(const TempDir& dir, std::chrono::hours hours) {
  // Each file goes back from its own time, not to one common moment, so the gaps between the files
  // stay as they were. The quote file, the configuration and the log are moved along with the
  // bulletins.
  for (const std::string& name : dir.names()) {
    const std::filesystem::path path = dir / name;
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - hours);
  }
}

// The moment just after the files of the folder were written, by the file system's clock.
std::int64_t justAfter(const TempDir& dir) {
  // An empty file serves as the clock: its time is stamped as those of the bulletins were and read
  // in whole seconds through fileFacts, so there is no second clock to disagree with. It has to be
  // written after the last run, or the bulletins could seem to come from the future.
  dir.write("NOW", "");
  // hostPath gets a bare name, so the folder must be the current one while the time is read.
  CurrentDirectory here(dir.path());
  const std::int64_t now = fileFacts(hostPath("NOW")).modifiedSeconds;
  // NOW is removed again so that the board holds nothing but its own files when the check looks at
  // it.
  std::filesystem::remove(dir / "NOW");
  return now;
}

// One night as the schedule runs it: a line with the date, then PITHY's log lines appended.
void runNight(const CheckerBoard& board) {
  TestConsole console;
  // The exit code is not looked at here, because several nights are meant to fail; only the lines
  // shown on the console go on to the log.
  const testing::RunResult result = testing::runInBoard(
      console, board.dir, "PITHY", [](Console& c) { runPithy(c, std::chrono::milliseconds{0}); });
  // The first night finds no log and starts an empty one; a later night keeps the old text and
  // adds to it. As the log is written after a failed run too, its file time is new every night,
  // whatever became of the bulletins.
  std::string log = board.dir.exists(logName) ? board.dir.read(logName) : std::string();
  // The same date stands in the log for each night. The ages the tests expect come from the files'
  // modification times, not from this line.
  log += "Fri Jan  2 00:05:00 UTC 2026\r\n";
  for (const std::string& line : result.transcript) log += line + "\r\n";
  board.dir.write(logName, log);
}

// One row is a fault put on the board between a good night and tonight's, with the verdict
// expected from the files alone and then with the log. The two statuses differ where only the log
// shows the trouble: StaleCount has 0 without it and 1 with it.
struct NightCase {
  const char* name;
  std::function<void(CheckerBoard&)> tonight;  // what is wrong with the board tonight
  int status;                                  // the check's status, without the log and with it
  int statusWithLog;
  const char* line;     // a part of the check's line without the log
  const char* logLine;  // a part of its line with the log
};

// The fixture holds no state, as each test builds its own board. The rows run under the name
// Table/AfterTheNight, apart from the plain tests called AfterTheNight further down.
class AfterTheNight : public ::testing::TestWithParam<NightCase> {};

TEST_P(AfterTheNight, TheCheckSaysHowItWent) {
  const NightCase& c = GetParam();
  CheckerBoard board;
  runNight(board);
  // The default limit is 2 hours, as the NoQuoteFile row spells out, so at 26 hours a file that
  // tonight's run does not write again counts as old.
  moveBack(board.dir, std::chrono::hours{26});
  // The fault comes after the good night and after the move back. Put in earlier, it would spoil
  // the first run too, and there would be no bulletins of yesterday to find.
  c.tonight(board);
  runNight(board);
  const std::int64_t now = justAfter(board.dir);
  CurrentDirectory here(board.dir.path());
  AfterRunOptions options;
  // Both checks get the same moment and the same files, so a difference between the verdicts can
  // come only from the log.
  const AfterRunVerdict plain = checkAfterRun(options, now);
  EXPECT_EQ(plain.exitStatus, c.status) << plain.line;
  EXPECT_NE(plain.line.find(c.line), std::string::npos) << plain.line;
  options.logName = logName;
  const AfterRunVerdict withLog = checkAfterRun(options, now);
  EXPECT_EQ(withLog.exitStatus, c.statusWithLog) << withLog.line;
  EXPECT_NE(withLog.line.find(c.logLine), std::string::npos) << withLog.line;
  for (const AfterRunVerdict* verdict : {&plain, &withLog}) {
    EXPECT_EQ(verdict->line.find('\n'), std::string::npos) << "one line";
    // rfind from position 0 can match only at the very start, so this tests for a prefix. Each
    // status other than 0 and 1 is held to the error prefix; the number itself is checked above.
    EXPECT_EQ(verdict->line.rfind(verdict->exitStatus == 0   ? "ok      Last run: "
                                  : verdict->exitStatus == 1 ? "warning Last run: "
                                                             : "error   Last run: ",
                                  0),
              0u)
        << verdict->line;
  }
}

const NightCase nights[] = {
    {"GoodNight", [](CheckerBoard&) {}, 0, 0,
     "the three bulletins and PITHY.IDX were written under a minute ago.",
     "PITHY.LOG ends with \"PITHY is Complete!\""},
    {"RandomMode",
     [](CheckerBoard& b) {
       // With randomPick set, the expected line speaks of the three bulletins alone, where
       // GoodNight names PITHY.IDX with them.
       b.config.randomPick = true;
       b.writeConfig(b.config);
     },
     0, 0, "the three bulletins were written", "PITHY.LOG ends with \"PITHY is Complete!\""},
    {"NoQuoteFile", [](CheckerBoard& b) { std::filesystem::remove(b.dir / "PITHY.BBS"); }, 2, 2,
     "not written in the last 2 hours: PITHY.ANS (written 26 hours ago), PITHY.ASC (written 26 hours ago), "
     "PITHY.AVT (written 26 hours ago), PITHY.IDX (written 26 hours ago).",
     "PITHY.LOG ends with \"Unable to locate PITHY.BBS! Please run PITHYCFG!\""},
    {"DisplayFolderMissing",
     [](CheckerBoard& b) {
       // The folder DISPLAY is not made, so the run stops at its first bulletin and PITHY.ASC
       // keeps its 26 hours. Yesterday's PITHY.ANS still lies in the board folder, but the check
       // goes by the configured path and calls the file missing.
       b.config.ansiPath = "DISPLAY\\PITHY.ANS";
       b.writeConfig(b.config);
     },
     2, 2, "DISPLAY\\PITHY.ANS (missing), PITHY.ASC (written 26 hours ago)",
     "PITHY.LOG ends with \"Runtime error 3 (path not found: DISPLAY\\PITHY.ANS"},
    {"BulletinNobodyMayWrite",
     [](CheckerBoard& b) {
       // This replaces the file's permissions, leaving it readable but not writable, so
       // yesterday's PITHY.AVT stays in place with its old time.
       std::filesystem::permissions(b.dir / "PITHY.AVT", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::others_read);
     },
     2, 2, "PITHY.AVT (written 26 hours ago)",
     "PITHY.LOG ends with \"Runtime error 5 (access denied: PITHY.AVT"},
    {"NoConfig", [](CheckerBoard& b) { std::filesystem::remove(b.dir / "PITHY.CFG"); }, 2, 2,
     "no PITHY.CFG in this folder",
     "PITHY.LOG ends with \"Unable to locate PITHY.CFG!  Please fix and try again!\""},
    // quoteCount 9 for three quotes, and PITHY.IDX at 5: the run shows quote 1 and says so.
    {"StaleCount",
     [](CheckerBoard& b) {
       b.config.quoteCount = 9;
       b.writeConfig(b.config);
       // The two bytes are 5, low byte first: within the stale count of 9 but past the three
       // quotes in the file, so the run meets the end of the file and goes back to quote 1. They
       // are written after the first night because a run writes PITHY.IDX itself.
       b.dir.write("PITHY.IDX", testing::hexBytes("05 00"));
     },
     0, 1, "the three bulletins and PITHY.IDX were written",
     "PITHY.LOG says \"End of the Quote File Reached!  Resetting to Quote #1\". Run PITHYCHK in the board "
     "folder"},
};

// The row's name becomes the end of the test's name. GoogleTest wants such names unique within the
// table and made of letters, digits and underscores; the other two tables follow the same rule.
INSTANTIATE_TEST_SUITE_P(Table, AfterTheNight, ::testing::ValuesIn(nights),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed night right after a good one (the sysop ran PITHY by hand an hour before): the bulletins
// are new, and only the log tells.
TEST(AfterTheNight, TheLogTellsAFailedNightThatFollowsARunByHand) {
  CheckerBoard board;
  runNight(board);
  std::filesystem::remove(board.dir / "PITHY.BBS");
  runNight(board);
  const std::int64_t now = justAfter(board.dir);
  CurrentDirectory here(board.dir.path());
  AfterRunOptions options;
  // The files are not moved back here, so the first run's bulletins pass the age limit although
  // the second run wrote none.
  EXPECT_EQ(checkAfterRun(options, now).exitStatus, 0);
  options.logName = logName;
  const AfterRunVerdict verdict = checkAfterRun(options, now);
  EXPECT_EQ(verdict.exitStatus, 2) << verdict.line;
  // The whole line is compared: with fresh bulletins it gives the log's reason and the advice, and
  // no list of old files.
  EXPECT_EQ(verdict.line,
            "error   Last run: PITHY.LOG ends with \"Unable to locate PITHY.BBS! Please run PITHYCFG!\". "
            "Run PITHYCHK in the board folder to see what to do.");
}

// The log itself: missing (the schedule never ran), or not written for longer than --max-age.
TEST(AfterTheNight, ALogThatIsMissingOrOldIsAFailedNight) {
  CheckerBoard board;
  runNight(board);
  const std::int64_t now = justAfter(board.dir);
  CurrentDirectory here(board.dir.path());
  AfterRunOptions options;
  // Fresh bulletins do not make up for a log that was asked for and is not there.
  options.logName = "NOLOG.TXT";
  AfterRunVerdict verdict = checkAfterRun(options, now);
  EXPECT_EQ(verdict.exitStatus, 2);
  EXPECT_NE(verdict.line.find("the log NOLOG.TXT does not exist"), std::string::npos) << verdict.line;
  options.logName = logName;
  options.maxAgeHours = 3;
  // The clock goes forward instead of the files going back: 4 * 3600 seconds make everything 4
  // hours old, over the limit of 3. Log and bulletins are then both late, and the one line must
  // name both.
  verdict = checkAfterRun(options, now + 4 * 3600);
  EXPECT_EQ(verdict.exitStatus, 2);
  EXPECT_NE(verdict.line.find("PITHY.LOG was last written 4 hours ago, so the schedule did not run"),
            std::string::npos)
      << verdict.line;
  EXPECT_NE(verdict.line.find("not written in the last 3 hours: PITHY.ANS (written 4 hours ago)"),
            std::string::npos)
      << verdict.line;
  // The same 4 hours are within a limit of 5, so the limit alone turns the verdict.
  options.maxAgeHours = 5;
  EXPECT_EQ(checkAfterRun(options, now + 4 * 3600).exitStatus, 0);
}

// One row is the text of a log and what lastRunIn must find in it. endingLine comes without its
// line end and is empty where the log holds no run; warnings are those of the last run only.
struct LogCase {
  const char* name;
  const char* text;
  LastRunInLog::Ending ending;
  const char* endingLine;
  std::vector<std::string> warnings;
};

class LastRunOfTheLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(LastRunOfTheLog, IsFoundFromItsEnd) {
  const LogCase& c = GetParam();
  const LastRunInLog run = lastRunIn(c.text);
  EXPECT_EQ(run.ending, c.ending);
  EXPECT_EQ(run.endingLine, c.endingLine);
  EXPECT_EQ(run.warnings, c.warnings);
}

// These are macros because neighbouring string literals join into one, which named constants would
// not do. Each ends in CR LF, so a row is built from whole lines.
#define PREPARING "Preparing PITHY for it's initial procedures!  Reading PITHY.CFG.\r\n"
#define SEARCH "Searching Quote file for Quote #2.  Reading quote #2\r\n"
#define COMPLETE "PITHY is Complete!\r\n"
#define DATE "Fri 01/02/2026  0:05:00.12\r\n"

// Lines that are not PITHY's, such as dates, the check's own line or a shell's message, are passed
// over. NotFoundByTheShell is therefore complete: the last run in that log is the one before. A
// run that starts and shows no ending is unfinished, and its last line is reported, as in Killed.
// BoardBusy and NoLock show that a run's lines may come before, or without, the "Preparing" line.
const LogCase logs[] = {
    {"Empty", "", LastRunInLog::Ending::none, "", {}},
    {"OnlyDates", DATE DATE, LastRunInLog::Ending::none, "", {}},
    {"Complete", DATE PREPARING SEARCH COMPLETE, LastRunInLog::Ending::complete, "PITHY is Complete!", {}},
    {"LineFeedsOnly",
     "Fri Jan  2\nPreparing PITHY for it's initial procedures!  Reading PITHY.CFG.\nPITHY is Complete!\n",
     LastRunInLog::Ending::complete,
     "PITHY is Complete!",
     {}},
    {"CheckLineAfterIt",
     DATE PREPARING COMPLETE "ok      Last run: the three bulletins ...\r\n",
     LastRunInLog::Ending::complete,
     "PITHY is Complete!",
     {}},
    {"MissingQuoteFile",
     DATE PREPARING COMPLETE DATE PREPARING "Unable to locate PITHY.BBS! Please run PITHYCFG!\r\n",
     LastRunInLog::Ending::failed,
     "Unable to locate PITHY.BBS! Please run PITHYCFG!",
     {}},
    {"RuntimeError",
     DATE PREPARING "Opening and Creating Output File Headers.\r\n"
                    "Runtime error 3 (path not found: C:\\BBS\\TEXT\\PITHY.ANS)\r\n" DATE,
     LastRunInLog::Ending::failed,
     "Runtime error 3 (path not found: C:\\BBS\\TEXT\\PITHY.ANS)",
     {}},
    {"BoardBusy",
     DATE PREPARING COMPLETE DATE "Another PITHY run is busy with this board.  Nothing was changed.\r\n",
     LastRunInLog::Ending::failed,
     "Another PITHY run is busy with this board.  Nothing was changed.",
     {}},
    {"Killed",
     DATE PREPARING COMPLETE DATE PREPARING SEARCH,
     LastRunInLog::Ending::unfinished,
     "Searching Quote file for Quote #2.  Reading quote #2",
     {}},
    {"NotFoundByTheShell",
     DATE PREPARING COMPLETE DATE "sh: 1: /usr/local/bin/PITHY: not found\r\n",
     LastRunInLog::Ending::complete,
     "PITHY is Complete!",
     {}},
    {"StaleCountTonight",
     DATE PREPARING "End of the Quote File Reached!  Resetting to Quote #1\r\n" COMPLETE,
     LastRunInLog::Ending::complete,
     "PITHY is Complete!",
     {"End of the Quote File Reached!  Resetting to Quote #1"}},
    {"StaleCountLastNightOnly",
     DATE PREPARING "Please Rescan the Quote File through PITHYCFG!\r\n" COMPLETE DATE PREPARING COMPLETE,
     LastRunInLog::Ending::complete,
     "PITHY is Complete!",
     {}},
    {"NoLock",
     DATE "PITHY.CFG cannot be locked, so runs of this board are not serialised.\r\n" PREPARING COMPLETE,
     LastRunInLog::Ending::complete,
     "PITHY is Complete!",
     {"PITHY.CFG cannot be locked, so runs of this board are not serialised."}},
    // The log is UTF-8; the line comes back in PC characters.
    {"Utf8Name",
     DATE "Runtime error 2 (file not found: PITHY.CFG = /srv/caf\xC3\xA9/PITHY.CFG)\r\n",
     LastRunInLog::Ending::failed,
     "Runtime error 2 (file not found: PITHY.CFG = /srv/caf\x82/PITHY.CFG)",
     {}},
};

#undef PREPARING
#undef SEARCH
#undef COMPLETE
#undef DATE

INSTANTIATE_TEST_SUITE_P(Table, LastRunOfTheLog, ::testing::ValuesIn(logs),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the end of a long log is read: a year of nights costs no more than one.
TEST(LastRunOfTheLog, OnlyTheEndOfALongLogIsRead) {
  TempDir dir;
  std::string log;
  while (log.size() < 3 * nightLogTail) log += "Fri 01/02/2026  0:05:00.12\r\nPITHY is Complete!\r\n";
  // The failure follows more than three tails' worth of completed nights, with no "Preparing" line
  // of its own, and must still be taken as the ending.
  log += "Runtime error 101 (write failed, disk full: PITHY.ANS)\r\n";
  dir.write("big.log", log);
  CurrentDirectory here(dir.path());
  const LastRunInLog run = readLastRun("big.log");
  EXPECT_EQ(run.ending, LastRunInLog::Ending::failed);
  EXPECT_EQ(run.endingLine, "Runtime error 101 (write failed, disk full: PITHY.ANS)");
}

// One row is a command line with its outcome. Refused arguments give 64, which keeps them apart
// from the verdicts 0, 1 and 2.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitCode;
  const char* firstLine;  // its start; empty for no line at all
};

class AfterRunArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(AfterRunArguments, AreTakenOrRefused) {
  const ArgumentCase& c = GetParam();
  CheckerBoard board;
  // A good run comes first, so bulletins are never the cause of a failing row. Unlike runNight it
  // leaves no PITHY.LOG, which the Log row counts on.
  ASSERT_EQ(board.runPithy(), 0);
  const testing::CheckerRun run = board.check(c.arguments);
  EXPECT_EQ(run.exitCode, c.exitCode);
  if (std::string_view(c.firstLine).empty()) {
    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(run.lines.empty()) << run.lines.front();
  } else {
    // This must be an ASSERT: the next line calls front(), which needs a line to be there.
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines.front().rfind(c.firstLine, 0), 0u) << run.lines.front();
  }
}

// Values may follow a space or an equals sign, and the options may come before --after-run. A
// value such as 2h is refused as a whole, not read as 2. --quiet drops the line of a good verdict
// but not that of a failed one.
const ArgumentCase argumentCases[] = {
    {"Alone", {"--after-run"}, 0, "ok      Last run: the three bulletins and PITHY.IDX were written"},
    {"MaxAge", {"--after-run", "--max-age", "24"}, 0, "ok      Last run: "},
    {"MaxAgeWithEquals", {"--max-age=1", "--after-run"}, 0, "ok      Last run: "},
    {"Log", {"--after-run", "--log", "PITHY.LOG"}, 2, "error   Last run: the log PITHY.LOG does not exist"},
    {"QuietWhenWell", {"--after-run", "--quiet"}, 0, ""},
    {"QuietButFailed", {"--after-run", "--quiet", "--log=NONE.LOG"}, 2, "error   Last run: "},
    {"MaxAgeZero",
     {"--after-run", "--max-age", "0"},
     64,
     "PITHYCHK: --max-age takes a number of hours from 1"},
    {"MaxAgeNotANumber", {"--after-run", "--max-age=2h"}, 64, "PITHYCHK: --max-age takes a number of hours"},
    {"MaxAgeWithoutValue", {"--after-run", "--max-age"}, 64, "PITHYCHK: --max-age needs a number of hours"},
    {"LogWithoutName", {"--after-run", "--log"}, 64, "PITHYCHK: --log needs the name of the schedule's log"},
    {"OptionWithoutAfterRun",
     {"--max-age", "2"},
     64,
     "PITHYCHK: --max-age, --log and --quiet go with --after-run."},
    {"WithFix",
     {"--after-run", "--fix"},
     64,
     "PITHYCHK: --after-run takes --max-age HOURS, --log FILE and --quiet, "
     "not \"--fix\"."},
};

INSTANTIATE_TEST_SUITE_P(Table, AfterRunArguments, ::testing::ValuesIn(argumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pithy
