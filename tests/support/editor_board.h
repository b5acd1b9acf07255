// SPDX-License-Identifier: MIT
// A scratch board for the configuration editor's tests: a folder that is the current directory
// while the editor runs in it on the test console with a script of keys.
//
// Screen rows and columns are counted from 1, as TestConsole counts them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/config_record.h"
#include "common/test_console.h"
#include "tests/support/board.h"
#include "tests/support/temp_dir.h"

namespace pithy::testing {

// The key script of an extended key: 0, then its scan code.
std::string extendedKey(std::uint8_t scanCode);

inline constexpr std::uint8_t scanPageDown = 81;
inline constexpr std::uint8_t scanLeft = 75;
inline constexpr std::uint8_t scanRight = 77;

class EditorBoard {
 public:
  // Writes PITHY.CFG with these values.
  void writeConfig(const ConfigRecord& config) const;
  // Runs PITHYCFG to its end with these keys; returns the exit code.
  int run(std::string_view keys);

  // PITHY.CFG as it is on disk.
  std::string configBytes() const { return dir.read("PITHY.CFG"); }

  // The cells of a screen row from a column: characters, and the attribute of each.
  std::string text(int column, int row, int length) const { return console.text(column, row, length); }
  bool allAttributes(int column, int row, int length, std::uint8_t attribute) const;
  int bells() const;

  TempDir dir;
  TestConsole console;
  // How long a save waits for the board lock: not at all, unless a test says otherwise.
  std::chrono::milliseconds lockPatience{0};
};

std::string bytesOf(const ConfigRecord& config);

}  // namespace pithy::testing
