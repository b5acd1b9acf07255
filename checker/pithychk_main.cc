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

constexpr pithy::ProgramHelp help{
    "PITHYCHK", "[--fix | --next N]",
    "Checks the board in the current folder as tonight's run of PITHY will meet it: PITHY.CFG, where\n"
    "each path lands on this host and whether it may be written, the quote file (line ends, UTF-8,\n"
    "long lines, control bytes, empty quotes, the closing separator line, the count), the quote\n"
    "tonight's run takes and whether a run holds the board now. One line per finding, marked ok,\n"
    "warning or error, with what to do about it. It writes nothing.\n"
    "\n"
    "--fix    repairs what needs no choice, under the board lock: the quote file rewritten in PC\n"
    "         characters with CR LF line ends (UTF-8 converted, the byte-order mark dropped, a\n"
    "         separator line added after the last quote; the old file kept as PITHY.BAK), and\n"
    "         quoteCount set as a rescan in PITHYCFG sets it; then it checks again.\n"
    "--next N sets the quote the next sequential run shows: N goes into PITHY.IDX\n"
    "         (a 2-byte binary number) under the board lock, when the quote file\n"
    "         has a quote N; then it checks again.\n"
    "\n"
    "Reads:   PITHY.CFG and PITHY.IDX in the current folder, PITHY.BBS in the quote folder\n"
    "Writes:  nothing; with --fix PITHY.BBS, PITHY.BAK and PITHY.CFG; with --next\n"
    "         PITHY.IDX\n"
    "\n"
    "Exit codes:\n"
    "  0                  all is well\n"
    "  1                  warnings only\n"
    "  2                  an error: tonight's run fails or publishes a wrong bulletin\n"
    "  64                 an argument it does not take; --next N with no quote N\n"
    "                     or in random mode\n"
    "  75                 --fix, --next: a PITHY run kept the board busy; nothing\n"
    "                     was changed\n"
    "  3, 5, 100, 101     --fix, --next: an unexpected file error, in one line\n"
    "                     \"Runtime error N (...)\"\n"};

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = pithy::answerHelpOrVersion(std::span(argv + 1, argc - 1), help)) return *answered;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pithy::runHostProgram(
      "PITHYCHK", pithy::HeadlessOutput::transcript, [&arguments](pithy::Console& console) {
        const auto layout = pithy::standardOutputIsScreen() ? pithy::FindingLayout::wrappedForScreen
                                                            : pithy::FindingLayout::oneLinePerFinding;
        pithy::runPithyChk(console, arguments, pithy::boardLockPatience, layout);
      });
}
