// SPDX-License-Identifier: MIT
// One turn of the editor's command loop: a command key, then the edit, rescan, save or exit that
// it names. Screen rows and columns count from 1.
#pragma once

#include "editor/editor_run.h"

namespace pithy {

// Waits for a command key and carries out its command, redrawing only what it changed.
void runCommand(EditorRun& run);

}  // namespace pithy
