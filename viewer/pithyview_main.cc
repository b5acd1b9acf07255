// SPDX-License-Identifier: MIT
// PITHYVIEW: shows display files (the board's bulletins) as a caller's terminal shows them.
// Answers --help and --version before it opens anything.
#include <span>

#include "common/dos_path.h"
#include "common/program_help.h"
#include "viewer/viewer_run.h"

namespace {

constexpr pithy::ProgramHelp help{
    "PITHYVIEW", pithy::viewerUsageArguments,
    "Shows display files as a BBS caller's terminal does: 80 columns, code page 437, the 16 PC\n"
    "colours with blink, ANSI (as ANSI.SYS and BBS clients read it) and AVATAR/0+ codes. Without\n"
    "FILE, the three bulletins named in PITHY.CFG of the current folder.\n"
    "\n"
    "On a terminal or a console window it shows each page in the 80x25 screen:\n"
    "  Up, Down, PgUp, PgDn, Space, Home, End   scroll a page longer than the screen\n"
    "  Tab, 1, 2, 3                             the next file, that file\n"
    "  Q, Escape                                quit\n"
    "Otherwise, or with an option, it writes the pages to standard output:\n"
    "  --text   the page as UTF-8 text, trailing blanks trimmed (the default when not a terminal)\n"
    "  --ansi   UTF-8 with 16-colour SGR, each line ending in a reset (less -R, a mail)\n"
    "  --html   one self-contained HTML page in the VGA palette, for the board's web page\n"
    "\n"
    "Reads:   each FILE, or PITHY.CFG and the bulletins it names; writes no file\n"
    "\n"
    "Exit codes:\n"
    "  0                  done\n"
    "  1                  the keys ran out before Q\n"
    "  2                  a file (or PITHY.CFG) cannot be read, in one line on standard error\n"
    "  64                 a bad argument\n"
    "  129, 130, 143      ended by a hang-up, Ctrl-C or a request to stop\n"};

}  // namespace

int main(int argc, char** argv) {
  const std::span<char* const> arguments(argv + 1, argc - 1);
  if (const auto answered = pithy::answerHelpOrVersion(arguments, help)) return *answered;
  return pithy::runPithyView(pithy::programArguments(arguments));
}
