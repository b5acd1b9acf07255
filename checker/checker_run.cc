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

// Rounds of check and fix while the quote file keeps changing under --fix (an editor saving it).
constexpr int fixRounds = 3;

// A check whose findings are written as they come, then the closing line and the exit status;
// `status` in place of the findings' own, when it is not 0.
[[noreturn]] void checkAndReport(Console& console, LockProbe lock, FindingLayout layout, int status = 0) {
  Findings findings(&console, layout);
  BoardCheck check(findings);
  checkBoard(check, lock);
  console.writeLine(findings.summary());
  console.endProgram(status != 0 ? status : findings.exitStatus());
}

// The board lock for --fix: at once if it is free, else waiting as a run does, and saying so.
bool takeBoardLock(Console& console, BoardLock& lock, std::chrono::milliseconds patience) {
  return acquireBoardLock(lock, patience, [&console] {
    console.writeLine(fixWaitingMessage);
    console.delay(0);  // the line reaches a log or a pipe before the wait, not after it
  });
}

// The repair under the board lock: a silent check says what needs it, each change is written, and
// the board is checked again for the report. A quote file that changed between the check and the
// fix is checked again first; a fix that could not write a file has changed nothing and ends
// with that file's run-time error number.
[[noreturn]] void fixAndReport(Console& console, std::chrono::milliseconds lockPatience,
                               FindingLayout layout) {
  BoardLock lock;
  if (!takeBoardLock(console, lock, lockPatience)) {
    console.writeLine(checkerBusyMessage);
    console.endProgram(exitBoardBusy);
  }
  Findings changes(&console, layout);
  for (int round = 1;; ++round) {
    Findings silent(nullptr);
    BoardCheck before(silent);
    checkBoard(before, LockProbe::heldByFix);
    const FixOutcome outcome = fixBoard(before, changes);
    switch (outcome.kind) {
      case FixOutcome::Kind::nothingToRepair:
        console.writeLine(
            silent.exitStatus() == exitAllWell
                ? "PITHYCHK --fix: nothing to repair."
                : "PITHYCHK --fix: nothing here can be repaired without a choice; the findings say "
                  "what to do.");
        break;
      case FixOutcome::Kind::repaired: break;
      case FixOutcome::Kind::fileChanged:
        if (round < fixRounds) continue;
        console.writeLine(quoteFileChangingMessage);
        console.endProgram(exitBoardBusy);
      case FixOutcome::Kind::failed:
        checkAndReport(console, LockProbe::heldByFix, layout,
                       outcome.errorNumber != 0 ? outcome.errorNumber : exitErrors);
    }
    break;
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
