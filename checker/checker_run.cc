// SPDX-License-Identifier: MIT
#include "checker/checker_run.h"

#include <optional>

#include "checker/after_run_check.h"
#include "checker/board_check.h"
#include "checker/board_fix.h"
#include "checker/next_quote.h"

namespace pithy {
namespace {

constexpr std::string_view fixArgument = "--fix";
constexpr std::string_view nextArgument = "--next";

[[noreturn]] void refuseArguments(Console& console, const std::string& why) {
  console.writeLine("PITHYCHK: " + why);
  console.endProgram(exitBadArgument);
}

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

// PITHY.IDX set under the board lock, then the board checked as --fix checks it after its repair.
[[noreturn]] void setNextAndReport(Console& console, std::int16_t number,
                                   std::chrono::milliseconds lockPatience, FindingLayout layout) {
  BoardLock lock;
  if (!lock.acquire(lockPatience)) {
    console.writeLine(checkerBusyMessage);
    console.endProgram(exitBoardBusy);
  }
  Findings report(&console, layout);
  if (const std::optional<int> refused = setNextQuote(report, number)) console.endProgram(*refused);
  checkAndReport(console, LockProbe::heldByNext, layout);
}

}  // namespace

void runPithyChk(Console& console, const std::vector<std::string>& arguments,
                 std::chrono::milliseconds lockPatience, FindingLayout layout) {
  if (const auto afterRun = afterRunOptions(console, arguments)) reportAfterRun(console, *afterRun, layout);
  bool fix = false;
  std::optional<std::string> next;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == fixArgument) {
      fix = true;
    } else if (argument == nextArgument && i + 1 < arguments.size()) {
      next = arguments[++i];
    } else if (argument.starts_with(std::string(nextArgument) + "=")) {
      next = argument.substr(nextArgument.size() + 1);
    } else if (argument == nextArgument) {
      refuseArguments(console, "--next takes the number of the quote the next run shows, as in --next 5.");
    } else {
      refuseArguments(console,
                      "unknown argument \"" + argument +
                          "\"; it takes --fix, --next N, --after-run, --help and --version, in a board "
                          "folder.");
    }
  }
  if (fix && next)
    refuseArguments(console, "--fix and --next are taken one at a time; run one, then the other.");
  if (next) {
    const std::optional<std::int16_t> number = nextQuoteNumber(*next);
    if (!number) {
      refuseArguments(console, "--next " + printable(*next) +
                                   ": the quote number is a whole number from 1 to 32767, as in --next 5.");
    }
    setNextAndReport(console, *number, lockPatience, layout);
  }
  if (fix) fixAndReport(console, lockPatience, layout);
  checkAndReport(console, LockProbe::probe, layout);
}

}  // namespace pithy
