// SPDX-License-Identifier: MIT
// The after-run check: its arguments, the files of the night and the log, and the one line that
// sums them up.
#include "checker/after_run_check.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "checker/board_check.h"
#include "checker/night_log.h"
#include "common/dos_path.h"
#include "common/file_facts.h"
#include "common/host_files.h"
#include "common/run_start.h"
#include "generator/generator_run.h"

namespace pithy {
namespace {

constexpr std::string_view afterRunArgument = "--after-run";
constexpr std::string_view maxAgeArgument = "--max-age";
constexpr std::string_view logArgument = "--log";
constexpr std::string_view quietArgument = "--quiet";
// 8760 hours, a year of 365 days; maxAgeHours refuses anything above it, and the header's default
// of 2 lies well inside.
constexpr int largestMaxAgeHours = 24 * 365;

constexpr std::string_view subject = "Last run: ";
constexpr std::string_view advice = " Run PITHYCHK in the board folder to see what to do.";

// Callers use the value they were checking right after this call with no branch of their own, so
// it must not return: endProgram has to end the program here.
[[noreturn]] void refuse(Console& console, const std::string& text) {
  console.writeLine("PITHYCHK: " + text);
  console.endProgram(exitBadArgument);
}

// "--max-age 3" and "--max-age=3" alike: the value of an option, taken from the argument itself or
// from the one after it.
bool optionValue(const std::vector<std::string>& arguments, std::size_t& i, std::string_view option,
                 std::string& value, bool& missing) {
  const std::string& argument = arguments[i];
  if (argument == option) {
    // An option that stands last has no value. The caller words the refusal, since each option
    // explains its own need.
    missing = i + 1 >= arguments.size();
    // Moves the caller's index too, so the loop in afterRunOptions does not meet the value again
    // as an argument. The next argument is taken whatever it looks like: "--max-age --quiet"
    // yields "--quiet", which maxAgeHours then refuses.
    if (!missing) value = arguments[++i];
    return true;
  }
  // The size must be strictly greater so that there is a character to compare with '='.
  // "--max-age=" passes with an empty value that does not count as missing; "--max-age3" fails
  // here and ends up as an argument the check does not take.
  if (argument.size() > option.size() && argument.compare(0, option.size(), option) == 0 &&
      argument[option.size()] == '=') {
    value = argument.substr(option.size() + 1);
    missing = false;
    return true;
  }
  return false;
}

int maxAgeHours(Console& console, const std::string& value) {
  int hours = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), hours);
  // from_chars stops at the first character that is no digit, so the end is compared as well: "3h"
  // parses as 3 but is refused. An empty value and a number too large for int come back as an
  // error.
  if (error != std::errc() || end != value.data() + value.size() || hours < 1 || hours > largestMaxAgeHours) {
    refuse(console, "--max-age takes a number of hours from 1 to " + std::to_string(largestMaxAgeHours) +
                        ", not \"" + printable(value) + "\".");
  }
  return hours;
}

// Each unit is kept until two of the next one are full, and the division drops the rest: 7199
// seconds is 119 minutes, 7200 is 2 hours, 172799 is 47 hours, 172800 is 2 days. The caller passes
// no negative age.
std::string ageText(std::int64_t seconds) {
  constexpr std::int64_t minute = 60;
  constexpr std::int64_t hour = 60 * minute;
  constexpr std::int64_t day = 24 * hour;
  if (seconds < minute) return "under a minute ago";
  if (seconds < 2 * hour)
    return plural(static_cast<std::uint64_t>(seconds / minute), "minute", "minutes") + " ago";
  if (seconds < 2 * day) return plural(static_cast<std::uint64_t>(seconds / hour), "hour", "hours") + " ago";
  return plural(static_cast<std::uint64_t>(seconds / day), "day", "days") + " ago";
}

std::string quotedLine(const std::string& line) {
  std::string text(1, '"');
  text.append(printable(line)).push_back('"');
  return text;
}

// What was found, clause by clause, and the status they add up to.
class Verdict {
 public:
  void add(Mark mark, std::string clause) {
    // Taking the larger value relies on the exit codes rising with severity (0, 1, 2), so a later
    // good clause cannot lower an earlier error.
    worst_ = std::max(worst_, mark == Mark::error     ? exitErrors
                              : mark == Mark::warning ? exitWarnings
                                                      : exitAllWell);
    (mark == Mark::ok ? good_ : problems_).push_back(std::move(clause));
  }
  AfterRunVerdict finish() const {
    const Mark mark = worst_ == exitErrors ? Mark::error : worst_ == exitWarnings ? Mark::warning : Mark::ok;
    // Good clauses appear only when there is no problem at all. With fresh bulletins and one
    // warning in the log, the line names the warning alone, adds the advice and the status is 1.
    const std::vector<std::string>& clauses = problems_.empty() ? good_ : problems_;
    std::string line = std::string(markText(mark)) + std::string(subject);
    for (std::size_t i = 0; i < clauses.size(); ++i) line += (i == 0 ? "" : "; ") + clauses[i];
    line += ".";
    if (mark != Mark::ok) line += advice;
    return AfterRunVerdict{worst_, line};
  }

 private:
  int worst_ = exitAllWell;
  std::vector<std::string> good_;
  std::vector<std::string> problems_;
};

// PITHY.CFG as PITHY's start-up loads it; none, and the reason in the verdict, when the run could
// not.
std::optional<ConfigRecord> loadConfig(Verdict& verdict) {
  // A read that fails becomes a clause rather than leaving the check, so what checkLog has already
  // found still reaches the line.
  try {
    const RunConfig loaded = loadRunConfig();
    switch (loaded.load) {
      case ConfigLoad::loaded: return loaded.record;
      case ConfigLoad::missing:
        verdict.add(Mark::error,
                    "no PITHY.CFG in this folder, so PITHY made no bulletin here (is this the "
                    "board folder?)");
        return std::nullopt;
      case ConfigLoad::noWholeRecord:
        verdict.add(Mark::error, "PITHY.CFG is shorter than a whole record, so PITHY made no bulletin");
        return std::nullopt;
    }
  } catch (const RuntimeError& error) {
    verdict.add(Mark::error, std::string("PITHY.CFG cannot be read, ") + error.what());
  }
  return std::nullopt;
}

// The files a run writes: each bulletin that is a file (not standard output, not a device) and,
// in sequential mode, PITHY.IDX. All of them are put in place together, at the end of the run.
void checkWrittenFiles(Verdict& verdict, const ConfigRecord& config, const AfterRunOptions& options,
                       std::int64_t now) {
  // The bulletins must come first: the loop below tells them from PITHY.IDX by their index being
  // under 3.
  std::vector<std::string> names = {config.ansiPath.str(), config.asciiPath.str(), config.avatarPath.str()};
  constexpr std::size_t bulletins = 3;
  if (!static_cast<bool>(config.randomPick)) names.emplace_back(indexFileName);
  const std::int64_t maxAge = std::int64_t{options.maxAgeHours} * 3600;
  std::vector<std::string> old;
  // -1 stands for no regular file seen; real ages are held at 0 or more, so the two cannot be
  // confused.
  std::int64_t oldestAge = -1;
  std::size_t bulletinsSeen = 0;
  bool indexSeen = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (name.empty()) continue;
    const FileFacts facts = fileFacts(hostPath(name));
    // A missing file counts as not written whatever the age limit is.
    if (facts.kind == FileKind::missing) {
      old.push_back(printable(name) + " (missing)");
      continue;
    }
    if (facts.kind != FileKind::regular) continue;
    if (i < bulletins) {
      ++bulletinsSeen;
    } else {
      indexSeen = true;
    }
    // A file time ahead of the clock counts as age 0, just written.
    const std::int64_t age = std::max<std::int64_t>(0, now - facts.modifiedSeconds);
    // The limit itself still passes: with 2 hours, an age of 7200 seconds is fine and 7201 is
    // listed as old.
    if (age > maxAge) old.push_back(printable(name) + " (written " + ageText(age) + ")");
    oldestAge = std::max(oldestAge, age);
  }
  if (!old.empty()) {
    std::string clause = "not written in the last " +
                         plural(static_cast<std::uint64_t>(options.maxAgeHours), "hour", "hours") + ": ";
    for (std::size_t i = 0; i < old.size(); ++i) clause += (i == 0 ? "" : ", ") + old[i];
    verdict.add(Mark::error, clause);
    return;
  }
  // With only empty names, devices and the like there is no age to report, so no clause is added.
  if (oldestAge < 0) return;
  std::string what = bulletinsSeen == bulletins ? "the three bulletins"
                     : bulletinsSeen == 1       ? "the bulletin"
                     : bulletinsSeen > 1        ? "the bulletins"
                                                : "";
  if (indexSeen) what += what.empty() ? "PITHY.IDX" : " and PITHY.IDX";
  // The age given is that of the oldest file, so it holds for all those named. The verb follows
  // the number of files: one bulletin alone "was" written, one bulletin and PITHY.IDX "were".
  verdict.add(Mark::ok, what + (bulletinsSeen + (indexSeen ? 1 : 0) == 1 ? " was" : " were") + " written " +
                            ageText(oldestAge));
}

void checkLog(Verdict& verdict, const AfterRunOptions& options, std::int64_t now) {
  const std::string& name = options.logName;
  const std::string shown = printable(hostNameForConsole(name));
  const FileFacts facts = fileFacts(hostPath(name));
  if (facts.kind == FileKind::missing) {
    verdict.add(Mark::error, "the log " + shown + " does not exist, so the schedule did not run PITHY");
    return;
  }
  LastRunInLog run;
  try {
    run = readLastRun(name);
  } catch (const RuntimeError& error) {
    verdict.add(Mark::error, "the log " + shown + " cannot be read, " + error.what());
    return;
  }
  const std::int64_t age = std::max<std::int64_t>(0, now - facts.modifiedSeconds);
  // No return here: how the last run ended is still looked at, so an old log that ends in a
  // failure gives two clauses, while the good clause of an old but complete one stays hidden
  // behind this error.
  if (age > std::int64_t{options.maxAgeHours} * 3600) {
    verdict.add(Mark::error, shown + " was last written " + ageText(age) + ", so the schedule did not run");
  }
  switch (run.ending) {
    case LastRunInLog::Ending::none: verdict.add(Mark::error, shown + " holds no run of PITHY"); return;
    case LastRunInLog::Ending::unfinished:
      verdict.add(Mark::error, "the last run in " + shown + " did not finish; its last line is " +
                                   quotedLine(run.endingLine));
      return;
    case LastRunInLog::Ending::failed:
      verdict.add(Mark::error, shown + " ends with " + quotedLine(run.endingLine));
      return;
    case LastRunInLog::Ending::complete: break;
  }
  // A completed run can still have warned. Each warning is a clause of its own, and they raise the
  // status to 1 at most.
  for (const std::string& warning : run.warnings)
    verdict.add(Mark::warning, shown + " says " + quotedLine(warning));
  verdict.add(Mark::ok, shown + " ends with " + quotedLine(run.endingLine));
}

}  // namespace

std::optional<AfterRunOptions> afterRunOptions(Console& console, const std::vector<std::string>& arguments) {
  AfterRunOptions options;
  bool afterRun = false;
  bool anyOption = false;
  std::string other;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string value;
    bool missing = false;
    if (arguments[i] == afterRunArgument) {
      afterRun = true;
    } else if (arguments[i] == quietArgument) {
      options.quiet = anyOption = true;
    } else if (optionValue(arguments, i, maxAgeArgument, value, missing)) {
      anyOption = true;
      if (missing) refuse(console, "--max-age needs a number of hours: --max-age 2.");
      // Given twice, the option's last value counts.
      options.maxAgeHours = maxAgeHours(console, value);
    } else if (optionValue(arguments, i, logArgument, value, missing)) {
      anyOption = true;
      if (missing || value.empty())
        refuse(console, "--log needs the name of the schedule's log: --log PITHY.LOG.");
      options.logName = value;
    } else if (other.empty()) {
      // Only the first unknown argument is kept, and it is judged after the loop, because
      // --after-run may still follow it.
      other = arguments[i];
    }
  }
  // Without any of this check's options the arguments are not its business, unknown ones included,
  // so the caller gets none instead of a refusal.
  if (!afterRun && !anyOption) return std::nullopt;
  // Comes before the test of the unknown argument, so "--quiet" with a stray word is told first
  // that --after-run is lacking.
  if (!afterRun) refuse(console, "--max-age, --log and --quiet go with --after-run.");
  if (!other.empty()) {
    refuse(console,
           "--after-run takes --max-age HOURS, --log FILE and --quiet, not \"" + printable(other) + "\".");
  }
  return options;
}

AfterRunVerdict checkAfterRun(const AfterRunOptions& options, std::int64_t nowSeconds) {
  Verdict verdict;
  // The log goes first so that its clauses lead the line. Both checks measure ages from the same
  // nowSeconds.
  if (!options.logName.empty()) checkLog(verdict, options, nowSeconds);
  // When no record comes back, loadConfig has already put the reason in the verdict, and there are
  // no file names to check.
  if (const auto config = loadConfig(verdict)) checkWrittenFiles(verdict, *config, options, nowSeconds);
  return verdict.finish();
}

void reportAfterRun(Console& console, const AfterRunOptions& options, FindingLayout layout) {
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  const AfterRunVerdict verdict = checkAfterRun(options, now.count());
  // Quiet holds back only the line of a good night; warnings and errors are still printed, and the
  // exit status is set either way.
  if (!(options.quiet && verdict.exitStatus == exitAllWell)) {
    if (layout == FindingLayout::wrappedForScreen) {
      for (const std::string& part : wrappedForScreen(verdict.line)) console.writeLine(part);
    } else {
      console.writeLine(verdict.line);
    }
  }
  console.endProgram(verdict.exitStatus);
}

}  // namespace pithy
