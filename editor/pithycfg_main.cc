// SPDX-License-Identifier: MIT
// PITHYCFG: the full-screen editor of PITHY.CFG in the current directory. Takes no arguments.
#include "common/host_console.h"
#include "editor/editor_run.h"

int main() {
  return pithy::runHostProgram("PITHYCFG", pithy::HeadlessOutput::finalScreen, pithy::runPithyCfg);
}
