// SPDX-License-Identifier: MIT
// PITHYCFG's save when PITHY.CFG cannot be written: tried again while another program holds it,
// then the question whether to try again, so that a file held for a moment or made writable meanwhile
// costs the sysop none of the session's changes. Screen rows count from 1.
#pragma once

#include <functional>

#include "editor/editor_run.h"

namespace pithy {

// Runs `save` through saveWhenFree. When it still fails, rows 22 to 24 show the run-time error
// line (cut to the screen's width), why the file was not saved and "Try again (y) or leave without
// saving (n)? ". y blanks them and tries again; n, or keys that end there, ends the program with the
// run-time error as a failed save always did: its report line, and its number as the exit code.
void saveOrAsk(EditorRun& run, const std::function<void()>& save);

}  // namespace pithy
