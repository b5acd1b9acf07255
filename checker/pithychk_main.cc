// SPDX-License-Identifier: MIT
// PITHYCHK: checks a board as tonight's run of PITHY will meet it, with --fix repairs what needs no
// choice, and with --next N sets the quote the next sequential run shows. Answers --help and
// --version.
#include <span>
#include <string>
#include <vector>

#include "checker/checker_run.h"
#include "common/host_console.h"
#include "common/program_help.h"

namespace {

// Starts the board checker from the command line. A request for help or the version is answered
// first from the constant text below; otherwise the arguments go unparsed to runPithyChk, called
// inside runHostProgram, which supplies the console and whose result becomes the exit status. The
// help is plain text that nothing here ties to the checker's behaviour, so a change to an option,
// an exit status or a file that is written has to be made here by hand as well.
constexpr pithy::ProgramHelp help{
    .name = "PITHYCHK",
    .arguments =
        "[--fix | --next N | --after-run [--max-age HOURS] [--log FILE]\n"
        "                [--quiet]]",
    .text =
        "Checks the board in the current folder as tonight's run of PITHY will meet it:\n"
        "PITHY.CFG, where each path lands on this host and whether it may be written,\n"
        "the quote file (line ends, UTF-8, long lines, control bytes, empty quotes, the\n"
        "closing separator line, the count), the quote tonight's run takes and whether\n"
        "a run holds the board now. One line per finding, marked ok, warning or error,\n"
        "with what to do about it. It writes nothing.\n"
        "\n"
        "--fix        repairs what needs no choice, under the board lock: the quote file\n"
        "             rewritten in PC characters with CR LF line ends (UTF-8 and UTF-16\n"
        "             converted where beyond doubt, the byte-order mark dropped, a\n"
        "             separator line added after the last quote; the old file kept as\n"
        "             PITHY.BAK, or PITHY.B01 to PITHY.B99 when that name is taken), and\n"
        "             quoteCount set as a rescan in PITHYCFG sets it; all or none; then\n"
        "             it checks again.\n"
        "--next N     sets the quote the next sequential run shows: N goes into\n"
        "             PITHY.IDX (a 2-byte binary number) under the board lock, when the\n"
        "             quote file has a quote N; then it checks again.\n"
        "--after-run  looks at what the night's run left, for the schedule to run right\n"
        "             after PITHY: the bulletins and PITHY.IDX written within the last\n"
        "             --max-age hours (2 unless given) and, with --log, the line PITHY\n"
        "             ended its last run with in the schedule's log. One line; with\n"
        "             --quiet none when all is well.\n",
    .onPosix =
        "A scheduled night that mails the sysop when it failed (see pithy.cron and\n"
        "pithy.service among the examples):\n"
        "  cd /srv/bbs && { date; PITHY; } >> pithy.log 2>&1\n"
        "  PITHYCHK --after-run --quiet --log pithy.log\n",
    .onWindows =
        "The task that examples\\schedule\\pithy-schtasks.cmd makes runs, in the board\n"
        "folder, PITHY and then PITHYCHK --after-run, so that Task Scheduler's Last\n"
        "Run Result is not 0 when the night failed:\n"
        "  C:\\PITHY\\PITHY.exe >> PITHY.LOG 2>&1\n"
        "  C:\\PITHY\\PITHYCHK.exe --after-run --log PITHY.LOG >> PITHY.LOG 2>&1\n",
    .files =
        "Reads:   PITHY.CFG and PITHY.IDX in the current folder, PITHY.BBS in the\n"
        "         quote folder; with --after-run the bulletins' dates and the log\n"
        "Writes:  nothing; with --fix PITHY.BBS, a backup of it (PITHY.BAK, PITHY.B01,\n"
        "         ...) and PITHY.CFG; with --next PITHY.IDX\n",
    .exitCodes =
        "  0                  all is well\n"
        "  1                  warnings only\n"
        "  2                  an error: tonight's run fails or publishes a wrong\n"
        "                     bulletin; with --after-run, the night failed\n"
        "  64                 an argument it does not take; --next N with no quote N\n"
        "                     or in random mode\n"
        "  75                 --fix, --next: a PITHY run kept the board busy; nothing\n"
        "                     was changed\n"
        "  3, 5, 100, 101     --fix: a file it could not write, named with what to do;\n"
        "                     nothing was changed; --next: an unexpected file error,\n"
        "                     in one line \"Runtime error N (...)\"\n",
    .whenStopped = "nothing was changed",
};

}  // namespace

int main(int argc, char** argv) {
  // Comes before the console and the checker are set up, so a request for help or the version
  // neither looks at the board nor waits for its lock. The span leaves out the program's own name
  // in argv[0]; an empty answer means that the arguments are for the checker.
  if (const auto answered = pithy::answerHelpOrVersion(std::span(argv + 1, argc - 1), help)) return *answered;
  // The function below captures this vector by reference, so it has to be a local of main that
  // lives until runHostProgram has returned; it too leaves out argv[0].
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // The function passed in returns nothing, so the checker's outcome does not travel through it as
  // a value: the status main ends with is whatever runHostProgram returns.
  return pithy::runHostProgram(
      "PITHYCHK", pithy::HeadlessOutput::transcript, [&arguments](pithy::Console& console) {
        // Asked of standard output itself rather than of an option, so the same command wraps its
        // findings on a terminal and, when redirected with >> PITHY.LOG, keeps each finding on one
        // line that grep can match whole.
        const auto layout = pithy::standardOutputIsScreen() ? pithy::FindingLayout::wrappedForScreen
                                                            : pithy::FindingLayout::oneLinePerFinding;
        // The lock patience and the layout are handed in as parameters, so runPithyChk itself
        // depends neither on a fixed wait nor on where standard output leads.
        pithy::runPithyChk(console, arguments, pithy::boardLockPatience, layout);
      });
}
