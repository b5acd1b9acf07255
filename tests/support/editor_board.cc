// SPDX-License-Identifier: MIT
#include "tests/support/editor_board.h"

#include <algorithm>

#include "editor/editor_run.h"

namespace pithy::testing {

// Drives the configuration editor with scripted keys on a scratch board. run() queues the keys
// before the editor starts, and because the console belongs to the board, its cells and bells can
// still be read after the editor has ended. Key scripts and file contents are strings that may
// hold NUL bytes, so they are built by element or by range, not from C strings.
std::string extendedKey(std::uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

void EditorBoard::writeConfig(const ConfigRecord& config) const { pithy::testing::writeConfig(dir, config); }

int EditorBoard::run(std::string_view keys) {
  console.keys().type(keys);
  return runInBoard(console, dir, "PITHYCFG", [this](Console& c) { runPithyCfg(c, lockPatience); }).exitCode;
}

bool EditorBoard::allAttributes(int column, int row, int length, std::uint8_t attribute) const {
  for (int i = 0; i < length; ++i) {
    if (console.attribute(column + i, row) != attribute) return false;
  }
  return true;
}

int EditorBoard::bells() const {
  return static_cast<int>(
      std::count_if(console.events().begin(), console.events().end(),
                    [](const ConsoleEvent& e) { return e.kind == ConsoleEvent::Kind::bell; }));
}

std::string bytesOf(const ConfigRecord& config) {
  const ConfigBytes bytes = encodeConfigRecord(config);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace pithy::testing
