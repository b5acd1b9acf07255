// SPDX-License-Identifier: MIT
// A board for end-to-end tests: PITHY.CFG with the editor's default values, written into a
// scratch folder, and the run of a program on it through the test console.
#pragma once

#include <functional>
#include <string>

#include "common/config_record.h"
#include "common/test_console.h"
#include "tests/support/temp_dir.h"

namespace pithy::testing {

// The values a new configuration gets from the editor.
ConfigRecord defaultBoardConfig();

void writeConfig(const TempDir& dir, const ConfigRecord& config);

struct RunResult {
  int exitCode = -1;
  std::vector<std::string> transcript;  // console lines as a log reads them
};

// Runs a program body on the test console, in `dir` as the current directory.
RunResult runInBoard(TestConsole& console, const TempDir& dir, std::string_view programName,
                     const std::function<void(Console&)>& body);

}  // namespace pithy::testing
