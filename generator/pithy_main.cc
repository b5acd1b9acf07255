// SPDX-License-Identifier: MIT
// PITHY: puts a fresh quotation into the board's three bulletins. Answers --help and --version;
// other arguments are ignored.
#include <span>

#include "common/host_console.h"
#include "common/program_help.h"
#include "generator/generator_run.h"

namespace {

// Program entry for the generator: a compile-time help record and a main that chooses between
// answering the command line and doing a run. The arguments go first to answerHelpOrVersion
// together with the record; only when that gives no answer does runHostProgram get a callback that
// passes its console to runPithy.
constexpr pithy::ProgramHelp help{
    .name = "PITHY",
    .arguments = "",
    .text =
        "Puts a fresh quotation from PITHY.BBS into the board's three bulletins: ANSI\n"
        "colour, plain PC characters and Avatar. Other arguments are ignored.\n",
    .onPosix =
        "Run it in the board folder once a night, from cron, a systemd timer or the\n"
        "board's event; without a terminal it prints its progress, the night's log.\n"
        "PITHY reports a missing file and ends with 0; run PITHYCHK --after-run after\n"
        "it, so that a night without new bulletins shows as failed:\n"
        "  cd /srv/bbs && { date; PITHY; } >> pithy.log 2>&1\n"
        "  PITHYCHK --after-run --quiet --log pithy.log\n",
    .onWindows =
        "Run it in the board folder once a night, from Task Scheduler or the board's\n"
        "event; with its output in a file it writes its progress there, the night's\n"
        "log. PITHY reports a missing file and ends with 0; run PITHYCHK --after-run\n"
        "after it, so that a night without new bulletins shows as failed:\n"
        "  cd /d C:\\BBS\n"
        "  C:\\PITHY\\PITHY.exe >> PITHY.LOG 2>&1\n"
        "  C:\\PITHY\\PITHYCHK.exe --after-run --log PITHY.LOG >> PITHY.LOG 2>&1\n"
        "examples\\schedule\\pithy-schtasks.cmd makes such a task in Task Scheduler.\n",
    .files =
        "Reads:   PITHY.CFG and PITHY.IDX in the current folder, PITHY.BBS in the\n"
        "         quote folder\n"
        "Writes:  the three bulletins named in PITHY.CFG, and PITHY.IDX in sequential\n"
        "         mode\n",
    .exitCodes =
        "  0                  done, or a missing PITHY.CFG or PITHY.BBS that it reported\n"
        "  2, 3, 5, 100, 101  an unexpected file error, in one line\n"
        "                     \"Runtime error N (...)\"\n"
        "  75                 another PITHY run kept the board busy; nothing was\n"
        "                     changed\n",
    .whenStopped = "nothing was changed",
};

}  // namespace

int main(int argc, char** argv) {
  // Skips the program name, so a plain "PITHY" gives an empty span and "PITHY --help" a span of
  // one. The test is for an answer being there, not for its value, so an exit code of 0 still
  // returns here, before runPithy takes the board lock or reads a file.
  if (const auto answered = pithy::answerHelpOrVersion(std::span(argv + 1, argc - 1), help)) return *answered;
  // The callback returns nothing: runPithy ends early through console.endProgram, with 0 for a
  // missing configuration or quote file and exitBoardBusy for a busy board.
  return pithy::runHostProgram("PITHY", pithy::HeadlessOutput::transcript, [](pithy::Console& console) {
    // Limits the wait for the board lock, which runPithy takes before it reads PITHY.IDX.
    pithy::runPithy(console, pithy::boardLockPatience);
  });
}
