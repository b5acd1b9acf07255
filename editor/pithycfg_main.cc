// SPDX-License-Identifier: MIT
// PITHYCFG: the full-screen editor of PITHY.CFG in the current directory. Answers --help and
// --version; other arguments are ignored.
#include <span>

#include "common/host_console.h"
#include "common/program_help.h"
#include "editor/editor_run.h"

namespace {

// Answers a help or version request before any console is set up, and otherwise hands the editor
// over as a callback. The help record is fixed at compile time and is read only by the argument
// check. The status that main returns comes from whichever of the two paths ran.
constexpr pithy::ProgramHelp help{
    .name = "PITHYCFG",
    .arguments = "",
    .text =
        "The full-screen editor of PITHY.CFG in the current folder: the bulletin paths,\n"
        "the quote folder, the picking mode, the prompt and the colours; R counts the\n"
        "quotes, Q saves, X leaves. It creates PITHY.CFG with the defaults when it is\n"
        "missing. A path holds at most 40 characters; quote marks around a pasted path\n"
        "are dropped. Other arguments are ignored.\n",
    .onPosix =
        "Keys from a pipe or a file are typed as at the keyboard, each line end one\n"
        "Enter, and the last screen is printed as text at the end. To count the\n"
        "quotes again and save:\n"
        "  printf 'R\\nQy' | PITHYCFG\n",
    .onWindows =
        "Keys from a file are typed as at the keyboard, each line end one Enter, and\n"
        "the last screen is printed as text at the end. To count the quotes again\n"
        "and save, with a file keys.txt that holds the two lines R and Qy:\n"
        "  PITHYCFG < keys.txt\n",
    .files =
        "Reads:   PITHY.CFG in the current folder, PITHY.BBS when it counts the quotes\n"
        "Writes:  PITHY.CFG, when it saves or when it is missing\n",
    .exitCodes =
        "  0                  done, saved or left without saving\n"
        "  1                  the keys ran out before the editor was done; nothing\n"
        "                     was saved\n"
        "  2, 3, 5, 100, 101  an unexpected file error, in one line\n"
        "                     \"Runtime error N (...)\"\n",
    .whenStopped = "nothing was saved",
};

}  // namespace

int main(int argc, char** argv) {
  // The span leaves out the program name, so a start without arguments passes an empty one. The
  // test is whether a status is present, not its value: an answer of 0 still returns here and the
  // editor never starts.
  if (const auto answered = pithy::answerHelpOrVersion(std::span(argv + 1, argc - 1), help)) return *answered;
  // The callback returns nothing, so the exit status is the one runHostProgram gives back. The
  // finalScreen choice belongs with the help text's promise that piped runs print the last screen.
  return pithy::runHostProgram(
      "PITHYCFG", pithy::HeadlessOutput::finalScreen,
      [](pithy::Console& console) { pithy::runPithyCfg(console); }, pithy::MenuScreen::screenNeed);
}
