// SPDX-License-Identifier: MIT
// PITHYVIEW: shows display files (the board's bulletins) as a caller's terminal shows them.
// Answers --help and --version before it opens anything.
#include <span>

#include "common/program_help.h"
#include "viewer/viewer_run.h"

namespace {

constexpr pithy::ProgramHelp help{
    .name = "PITHYVIEW",
    .arguments = pithy::viewerUsageArguments,
    .text =
        "Shows display files as a BBS caller's terminal does: 80 columns, code page\n"
        "437, the 16 PC colours with blink, ANSI (as ANSI.SYS and BBS clients read it)\n"
        "and AVATAR/0+ codes. Without FILE, the three bulletins named in PITHY.CFG of\n"
        "the current folder.\n"
        "\n"
        "On a terminal or a console window it shows each page in the 80x25 screen:\n"
        "  Up, Down, PgUp, PgDn, Space, Home, End   scroll a page longer than the screen\n"
        "  Tab, 1, 2, 3                             the next file, that file\n"
        "  Q, Escape                                quit\n"
        "Otherwise, or with an option, it writes the pages to standard output:\n"
        "  --text   the page as UTF-8 text, trailing blanks trimmed (the default when\n"
        "           not a terminal)\n"
        "  --ansi   UTF-8 with 16-colour SGR, each line ending in a reset\n"
        "  --html   one self-contained HTML page in the VGA palette, for the board's\n"
        "           web page\n",
    .onPosix =
        "For instance:\n"
        "  PITHYVIEW --ansi PITHY.ANS | less -R\n"
        "  PITHYVIEW --html PITHY.ANS > /var/www/html/bulletin.html\n",
    .onWindows =
        "For instance:\n"
        "  PITHYVIEW --text PITHY.ANS | more\n"
        "  PITHYVIEW --html PITHY.ANS > C:\\WWW\\BULLETIN.HTM\n",
    .files = "Reads:   each FILE, or PITHY.CFG and the bulletins it names; writes no file\n",
    .exitCodes =
        "  0                  done\n"
        "  1                  the keys ran out before Q\n"
        "  2                  a file (or PITHY.CFG) cannot be read, in one line on\n"
        "                     standard error\n"
        "  64                 a bad argument\n",
    .whenStopped = "",
};

}  // namespace

int main(int argc, char** argv) {
  const std::span<char* const> arguments(argv + 1, argc - 1);
  if (const auto answered = pithy::answerHelpOrVersion(arguments, help)) return *answered;
  return pithy::runPithyView(arguments);
}
