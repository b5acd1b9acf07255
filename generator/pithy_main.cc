// SPDX-License-Identifier: MIT
// PITHY: puts a fresh quotation into the board's three bulletins. Takes no arguments.
#include "common/host_console.h"
#include "generator/generator_run.h"

int main() {
  return pithy::runHostProgram("PITHY", pithy::HeadlessOutput::transcript, [](pithy::Console& console) {
    pithy::runPithy(console, pithy::boardLockPatience);
  });
}
