// SPDX-License-Identifier: MIT
#include "tests/support/board.h"

#include "common/host_console.h"
#include "editor/editor_run.h"

namespace pithy::testing {

// Encodes a configuration into a scratch folder's PITHY.CFG and runs a program body on that board,
// handing back its exit code and console lines together.
ConfigRecord defaultBoardConfig() { return defaultConfig(); }

void writeConfig(const TempDir& dir, const ConfigRecord& config) {
  const ConfigBytes bytes = encodeConfigRecord(config);
  dir.write("PITHY.CFG", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

RunResult runInBoard(TestConsole& console, const TempDir& dir, std::string_view programName,
                     const std::function<void(Console&)>& body) {
  // Lives until the return, so that relative file names in the body resolve in `dir`.
  CurrentDirectory here(dir.path());
  RunResult result;
  result.exitCode = runGuarded(console.console(), programName, [&] { body(console.console()); });
  result.transcript = console.transcriptLines();
  return result;
}

}  // namespace pithy::testing
