// SPDX-License-Identifier: MIT
#include "checker/checker_run.h"

#include "checker/after_run_check.h"
#include "checker/board_check.h"
#include "checker/board_fix.h"

namespace pithy {
namespace {

constexpr std::string_view fixArgument = "--fix";

// A check whose findings are written as they come, then the closing line and the exit status.
[[noreturn]] void checkAndReport(Console& console, LockProbe lock, FindingLayout layout) {
  Findings findings(&console, layout);
  BoardCheck check(findings);
  checkBoard(check, lock);
  console.writeLine(findings.summary());
  console.endProgram(findings.exitStatus());
}

// The repair under the board lock: a silent check says what needs it, each change is written, and
// the board is checked again for the report.
[[noreturn]] void fixAndReport(Console& console, std::chrono::milliseconds lockPatience,
                               FindingLayout layout) {
  BoardLock lock;
  if (!lock.acquire(lockPatience)) {
    console.writeLine(checkerBusyMessage);
    console.endProgram(exitBoardBusy);
  }
  Findings silent(nullptr);
  BoardCheck before(silent);
  checkBoard(before, LockProbe::heldByFix);
  Findings changes(&console, layout);
  if (!fixBoard(before, changes)) {
    console.writeLine(silent.exitStatus() == exitAllWell
                          ? "PITHYCHK --fix: nothing to repair."
                          : "PITHYCHK --fix: nothing here can be repaired without a choice; the findings say "
                            "what to do.");
  }
  checkAndReport(console, LockProbe::heldByFix, layout);
}

}  // namespace

void runPithyChk(Console& console, const std::vector<std::string>& arguments,
                 std::chrono::milliseconds lockPatience, FindingLayout layout) {
  if (const auto afterRun = afterRunOptions(console, arguments)) reportAfterRun(console, *afterRun, layout);
  bool fix = false;
  for (const std::string& argument : arguments) {
    if (argument == fixArgument) {
      fix = true;
      continue;
    }
    console.writeLine("PITHYCHK: unknown argument \"" + argument +
                      "\"; it takes --fix, --after-run, --help and --version, in a board folder.");
    console.endProgram(exitBadArgument);
  }
  if (fix) fixAndReport(console, lockPatience, layout);
  checkAndReport(console, LockProbe::probe, layout);
}

}  // namespace pithy
