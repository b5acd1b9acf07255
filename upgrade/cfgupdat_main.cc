// SPDX-License-Identifier: MIT
// CFGUPDAT: converts a release 4.60 PITHY.CFG in the current directory to the 4.65 layout, once.
// Answers come from the keyboard, or from a pipe (printf y | CFGUPDAT). Answers --help and
// --version; other arguments are ignored.
#include <span>

#include "common/host_console.h"
#include "common/program_help.h"
#include "upgrade/upgrade_run.h"

namespace {

constexpr pithy::ProgramHelp help{
    .name = "CFGUPDAT",
    .arguments = "",
    .text =
        "Converts a PITHY.CFG of release 4.60 (218 bytes) in the current folder into\n"
        "the 4.65 layout, once, after you answer y. Every setting is kept and the\n"
        "framed screens are turned on; review the options with PITHYCFG afterwards.\n"
        "Other arguments are ignored.\n",
    .onPosix =
        "The answer may come from a pipe:\n"
        "  printf y | CFGUPDAT\n",
    .onWindows =
        "The answer may come from a pipe:\n"
        "  echo y| CFGUPDAT\n",
    .files = "Reads and writes:  PITHY.CFG in the current folder\n",
    .exitCodes =
        "  0                  converted, or left as it was when the answer was not y\n"
        "  1                  the keys ran out before the answer; nothing was changed\n"
        "  2, 3, 5, 100, 101  an unexpected file error, in one line\n"
        "                     \"Runtime error N (...)\"\n"
        "  75                 a PITHY run or PITHYCHK --fix kept the board busy;\n"
        "                     nothing was changed\n",
    .whenStopped = "nothing was changed",
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = pithy::answerHelpOrVersion(std::span(argv + 1, argc - 1), help)) return *answered;
  return pithy::runHostProgram("CFGUPDAT", pithy::HeadlessOutput::transcript, pithy::runUpgrade);
}
