// SPDX-License-Identifier: MIT
// The last run of PITHY as the schedule's log tells it. The log is what the schedule appends each
// night: a line with the date, PITHY's own lines, and PITHYCHK --after-run's line after them. Only
// its end is read (nightLogTail bytes), from the last line PITHY ends a run with back to the one
// before it; lines that are not PITHY's (dates, the shell's, PITHYCHK's) are passed over.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pithy {

inline constexpr std::size_t nightLogTail = 256 * 1024;

struct LastRunInLog {
  enum class Ending {
    none,        // no line of PITHY's in the part of the log that was read
    unfinished,  // a run started after the last ending line, and has none of its own
    complete,    // "PITHY is Complete!"
    failed,      // a line PITHY ends a failed run with: a missing file, a busy board, a run-time error
  };
  Ending ending = Ending::none;
  std::string endingLine;             // the ending line, or the last line of an unfinished run
  std::vector<std::string> warnings;  // lines of the run that call for a look: a stale count, no lock
};

// Reads the log named as the host names it (a relative name from the current folder); a log that
// cannot be read is a RuntimeError. The lines are in UTF-8, as PITHY writes its log; they are
// handed back in code page 437, as the console writes them.
LastRunInLog readLastRun(const std::string& logName);

// The same for the text of a log.
LastRunInLog lastRunIn(std::string_view logText);

}  // namespace pithy
