// SPDX-License-Identifier: MIT
// Tonight's bulletins before callers see them: the three bulletins that the next run of PITHY
// in the current folder would write, composed in memory by the generator's own code from the
// quote that run takes. Nothing is written and the board lock is not taken.
#pragma once

#include <vector>

#include "viewer/viewed_file.h"

namespace pithy {

std::vector<ViewedFile> tonightsBulletins(const TerminalChoice& choice);

}  // namespace pithy
