// SPDX-License-Identifier: MIT
// PITHY: puts a fresh quotation into the board's three bulletins. Answers --help and --version;
// other arguments are ignored.
#include <span>

#include "common/host_console.h"
#include "common/program_help.h"
#include "generator/generator_run.h"

namespace {

// The exit codes restate by hand what the run does: 0 also covers failStartUp, which ends the
// program with 0 after its message, and 75 is exitBoardBusy from runPithy. A changed code there
// needs a changed line here.
constexpr pithy::ProgramHelp help{
    "PITHY", "",
    "Puts a fresh quotation from PITHY.BBS into the board's three bulletins: ANSI colour, plain PC\n"
    "characters and Avatar. Run it in the board folder once a night (cron, a systemd timer, Task\n"
    "Scheduler or the board's event); without a terminal it prints its progress as the night's log.\n"
    "\n"
    "Reads:   PITHY.CFG and PITHY.IDX in the current folder, PITHY.BBS in the quote folder\n"
    "Writes:  the three bulletins named in PITHY.CFG, and PITHY.IDX in sequential mode\n"
    "\n"
    "Exit codes:\n"
    "  0                  done, or a missing PITHY.CFG or PITHY.BBS that it reported\n"
    "  2, 3, 5, 100, 101  an unexpected file error, in one line \"Runtime error N (...)\"\n"
    "  75                 another PITHY run kept the board busy; nothing was changed\n"
    "  129, 130, 143      ended by a hang-up, Ctrl-C or a request to stop; nothing was changed\n"
    "Other arguments are ignored.\n"};

}  // namespace

int main(int argc, char** argv) {
  // Skips the program name: "PITHY --help" has argc 2 and gives a span of one argument. An
  // answered request returns here, before runPithy takes the board lock.
  if (const auto answered = pithy::answerHelpOrVersion(std::span(argv + 1, argc - 1), help)) return *answered;
  // The callback returns no value; a run that stops early passes its exit code to
  // Console::endProgram.
  return pithy::runHostProgram("PITHY", pithy::HeadlessOutput::transcript, [](pithy::Console& console) {
    pithy::runPithy(console, pithy::boardLockPatience);
  });
}
