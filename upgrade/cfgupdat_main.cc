// SPDX-License-Identifier: MIT
// CFGUPDAT: converts a release 4.60 PITHY.CFG in the current directory to the 4.65 layout, once.
// Takes no arguments; answers come from the keyboard, or from a pipe (printf y | CFGUPDAT).
#include "common/host_console.h"
#include "upgrade/upgrade_run.h"

int main() { return pithy::runHostProgram("CFGUPDAT", pithy::HeadlessOutput::transcript, pithy::runUpgrade); }
