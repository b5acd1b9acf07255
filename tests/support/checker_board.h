// SPDX-License-Identifier: MIT
// A board for the checker's tests: a scratch folder with PITHY.CFG (the editor's defaults, a count
// that fits the quote file) and a small quote file of three quotes, ready to be made wrong on
// purpose, and PITHYCHK run in it on the test console.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_record.h"
#include "common/test_console.h"
#include "tests/support/board.h"
#include "tests/support/temp_dir.h"

namespace pithy::testing {

// Three quotes, a separator line before each and after the last: quoteCount 4.
inline constexpr std::string_view threeQuotes =
    "*\r\nFirst quote.\r\n  -- One\r\n*\r\nSecond quote.\r\n*\r\nThird quote.\r\n*\r\n";

struct CheckerRun {
  int exitCode = -1;
  std::vector<std::string> lines;  // the console lines, as a log reads them (code page 437)
  // The line that starts with this mark and subject, or empty.
  std::string lineStartingWith(std::string_view start) const;
};

class CheckerBoard {
 public:
  CheckerBoard();
  // PITHY.CFG with these values (219 bytes), or these bytes.
  void writeConfig(const ConfigRecord& config) const;
  void writeConfigBytes(std::string_view bytes) const;
  // Runs PITHYCHK with these arguments on a fresh test console; --fix waits for the board lock as
  // long as `lockPatience` says, not at all unless told.
  CheckerRun check(const std::vector<std::string>& arguments = {},
                   std::chrono::milliseconds lockPatience = std::chrono::milliseconds{0}) const;
  // Runs PITHY on a fresh test console; its exit code.
  int runPithy() const;
  // The board folder's full host name, with its closing separator, as the checker names it.
  std::string folder() const;

  ConfigRecord config;  // what writeConfig() wrote last
  TempDir dir;
};

// `text` with each "{dir}" replaced by the board folder with its closing separator, "{folder}" by
// the board folder without it, "{/}" by the host's separator, "{user}" and "{group}" by the board's
// user and the board folder's group, and "{u+w:NAME}" by the host's command that lets the owner
// write NAME.
std::string inBoard(const CheckerBoard& board, std::string_view text);

}  // namespace pithy::testing
