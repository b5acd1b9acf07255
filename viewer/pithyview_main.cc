// SPDX-License-Identifier: MIT
// PITHYVIEW: shows display files (the board's bulletins) as a caller's terminal shows them.
// Answers --help and --version before it opens anything.
#include <span>

#include "common/dos_path.h"
#include "common/program_help.h"
#include "viewer/viewer_run.h"

namespace {

// Holds the program's help as constant data and starts the viewer. The command line, less the
// program's name, is first offered to the help and version answer; only if that declines does it
// go on to the viewer, whose result becomes the exit status. The key list and exit codes in the
// help are plain text, so a change to the viewer's behaviour has to be repeated here by hand.
constexpr pithy::ProgramHelp help{
    .name = "PITHYVIEW",
    .arguments = pithy::viewerUsageArguments,
    .text =
        "Shows display files as a BBS caller's terminal does: 80 columns, code page\n"
        "437, the 16 PC colours with blink. A file named .AVT, and the Avatar bulletin\n"
        "of PITHY.CFG, is read as AVT/0+ (which takes ANSI too), any other as ANSI-BBS.\n"
        "Without FILE, the three bulletins named in PITHY.CFG of the current folder.\n"
        "\n"
        "On a terminal or a console window it shows the caller's 80x25 screen, or the\n"
        "rows of it that fit (at least 10), with a status line where a row is to spare:\n"
        "  Up, Down, PgUp, PgDn, Space, Home, End   scroll\n"
        "  Tab, 1, 2, 3                             the next file, that file\n"
        "  Q, Escape                                quit\n"
        "Otherwise, or with one of these, it writes the pages to standard output:\n"
        "  --text           UTF-8 text, trailing blanks trimmed (when not a terminal)\n"
        "  --ansi           UTF-8 with 16-colour SGR, each line ending in a reset\n"
        "  --html           one self-contained HTML page in the VGA palette\n"
        "Options:\n"
        "  --output FILE    the page in place of FILE once it is whole\n"
        "  --title TEXT     the HTML page's heading; --no-heading for none\n"
        "  --terminal=ansi|avatar   the caller's terminal for every file\n"
        "  --pause-code     01 is the board's pause code, not shown\n"
        "  --tonight        the bulletins the next run of PITHY will write\n",
    .onPosix =
        "For instance:\n"
        "  PITHYVIEW --ansi PITHY.ANS | less -R\n"
        "  PITHYVIEW --html --output /var/www/html/bulletin.html PITHY.ANS\n",
    .onWindows =
        "For instance:\n"
        "  PITHYVIEW --text PITHY.ANS | more\n"
        "  PITHYVIEW --html --output C:\\WWW\\BULLETIN.HTM PITHY.ANS\n",
    .files =
        "Reads:   each FILE, or PITHY.CFG and the bulletins it names\n"
        "Writes:  the --output FILE, nothing else\n",
    .exitCodes =
        "  0                  done\n"
        "  1                  the keys ran out before Q\n"
        "  2                  a file (or PITHY.CFG) cannot be read, in one line on\n"
        "                     standard error\n"
        "  64                 a bad argument\n"
        "  74                 the pages could not be written, in one line on standard\n"
        "                     error\n",
    .whenStopped = "",
};

}  // namespace

int main(int argc, char** argv) {
  // Skips argv[0], so PITHYVIEW --text A.ANS leaves two arguments and a bare call leaves an empty
  // span. The subtraction relies on argc being at least 1.
  const std::span<char* const> arguments(argv + 1, argc - 1);
  // The test asks whether there is an answer, not what its value is, so an exit status of 0 still
  // returns here and the viewer does not start.
  if (const auto answered = pithy::answerHelpOrVersion(arguments, help)) return *answered;
  // The arguments pass through programArguments only on this path; the help and version answer
  // sees them as the host gave them.
  return pithy::runPithyView(pithy::programArguments(arguments));
}
