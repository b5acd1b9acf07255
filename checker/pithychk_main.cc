// SPDX-License-Identifier: MIT
// PITHYCHK: checks a board as tonight's run of PITHY will meet it, and with --fix repairs what needs
// no choice. Answers --help and --version.
#include <span>
#include <string>
#include <vector>

#include "checker/checker_run.h"
#include "common/host_console.h"
#include "common/program_help.h"

namespace {

constexpr pithy::ProgramHelp help{
    "PITHYCHK", "[--fix]",
    "Checks the board in the current folder as tonight's run of PITHY will meet it: PITHY.CFG, where\n"
    "each path lands on this host and whether it may be written, the quote file (line ends, UTF-8,\n"
    "long lines, control bytes, empty quotes, the closing separator line, the count), the quote\n"
    "tonight's run takes and whether a run holds the board now. One line per finding, marked ok,\n"
    "warning or error, with what to do about it. It writes nothing.\n"
    "\n"
    "--fix    repairs what needs no choice, under the board lock: the quote file rewritten in PC\n"
    "         characters with CR LF line ends (UTF-8 and UTF-16 converted where beyond doubt, the\n"
    "         byte-order mark dropped, a separator line added after the last quote; the old file\n"
    "         kept as PITHY.BAK, or PITHY.B01 to PITHY.B99 when that name is taken), and\n"
    "         quoteCount set as a rescan in PITHYCFG sets it; all or none; then it checks again.\n"
    "\n"
    "Reads:   PITHY.CFG and PITHY.IDX in the current folder, PITHY.BBS in the quote folder\n"
    "Writes:  nothing; with --fix PITHY.BBS, a backup of it (PITHY.BAK, PITHY.B01, ...) and PITHY.CFG\n"
    "\n"
    "Exit codes:\n"
    "  0                  all is well\n"
    "  1                  warnings only\n"
    "  2                  an error: tonight's run fails or publishes a wrong bulletin\n"
    "  64                 an argument it does not take\n"
    "  75                 --fix: a PITHY run kept the board busy; nothing was changed\n"
    "  3, 5, 100, 101     --fix: a file it could not write, named with what to do; nothing was changed\n"};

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
