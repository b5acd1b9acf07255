// SPDX-License-Identifier: MIT
// PITHYCFG: the full-screen editor of PITHY.CFG in the current directory. Answers --help and
// --version; other arguments are ignored.
#include <span>

#include "common/host_console.h"
#include "common/program_help.h"
#include "editor/editor_run.h"

namespace {

constexpr pithy::ProgramHelp help{
    "PITHYCFG", "",
    "The full-screen editor of PITHY.CFG in the current folder: the bulletin paths, the quote folder,\n"
    "the picking mode, the prompt and the colours; R counts the quotes, Q saves, X leaves. It creates\n"
    "PITHY.CFG with the defaults when it is missing. Keys from a pipe or a file are typed as at the\n"
    "keyboard (printf 'R\\nQy' | PITHYCFG); then the last screen is printed as text at the end.\n"
    "\n"
    "Reads:   PITHY.CFG in the current folder, PITHY.BBS when it counts the quotes\n"
    "Writes:  PITHY.CFG, when it saves or when it is missing\n"
    "\n"
    "Exit codes:\n"
    "  0                  done, saved or left without saving\n"
    "  1                  the keys ran out before the editor was done; nothing was saved\n"
    "  2, 3, 5, 100, 101  an unexpected file error, in one line \"Runtime error N (...)\"\n"
    "  129, 130, 143      ended by a hang-up, Ctrl-C or a request to stop; nothing was saved\n"
    "Other arguments are ignored.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = pithy::answerHelpOrVersion(std::span(argv + 1, argc - 1), help)) return *answered;
  return pithy::runHostProgram(
      "PITHYCFG", pithy::HeadlessOutput::finalScreen,
      [](pithy::Console& console) { pithy::runPithyCfg(console); }, pithy::MenuScreen::screenNeed);
}
