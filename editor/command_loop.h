// One turn of the editor's command loop: a command key, then the edit, rescan, save or exit that
// it names. Screen rows and columns count from 1.
#pragma once

#include <cstdint>

#include "common/quote_file.h"
#include "editor/editor_run.h"

namespace pithy {

// Waits for a command key and carries out its command, redrawing only what it changed.
void runCommand(EditorRun& run);

// The quote count by the shared reading rules: the separator lines from the file's current line
// to the end of its text, at least one line read, as an unsigned 16-bit number that wraps from
// 65535 to 0.
std::uint16_t countSeparatorLines(QuoteFile& file);

}  // namespace pithy
