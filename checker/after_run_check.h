// SPDX-License-Identifier: MIT
// PITHYCHK --after-run: what the night's run left, looked at by the schedule right after PITHY, so
// that a night without new bulletins shows as failed where the scheduler shows results (Task
// Scheduler's Last Run Result, cron's mail, systemctl --failed), while PITHY's own exit codes stay
// as they are. It looks at the bulletins and PITHY.IDX, written within the last --max-age hours,
// and, given the schedule's log (--log), at the line PITHY ended its last run with. It prints one
// line and exits as a monitoring check does: 0 all is well, 1 a warning, 2 the night failed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checker/findings.h"
#include "common/console.h"

namespace pithy {

inline constexpr int defaultMaxAgeHours = 2;

struct AfterRunOptions {
  int maxAgeHours = defaultMaxAgeHours;
  std::string logName;  // the schedule's log as the host names it; empty for none
  bool quiet = false;   // nothing printed when all is well
};

// The options when the arguments (argv[1] on) ask for the after-run check, none when they do not
// name it or its options. An argument it does not take ends the program with exitBadArgument.
std::optional<AfterRunOptions> afterRunOptions(Console& console, const std::vector<std::string>& arguments);

struct AfterRunVerdict {
  int exitStatus = exitAllWell;
  std::string line;  // "ok      Last run: ..."
};

// The check of the board in the current folder at `nowSeconds` (since 1970-01-01 00:00 UTC).
AfterRunVerdict checkAfterRun(const AfterRunOptions& options, std::int64_t nowSeconds);

// The check at this moment, its line written (unless quiet and well), and the program ended with
// its exit status.
[[noreturn]] void reportAfterRun(Console& console, const AfterRunOptions& options, FindingLayout layout);

}  // namespace pithy
