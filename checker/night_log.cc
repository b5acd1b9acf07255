// SPDX-License-Identifier: MIT
#include "checker/night_log.h"

#include <array>
#include <string_view>

#include "common/host_files.h"
#include "common/quote_search.h"
#include "common/run_start.h"
#include "common/utf8_to_cp437.h"
#include "generator/generator_run.h"

namespace pithy {
namespace {

constexpr std::string_view runtimeErrorStart = "Runtime error ";

bool startsWith(std::string_view line, std::string_view start) {
  return line.substr(0, start.size()) == start;
}

bool endsARun(std::string_view line) {
  return line == completeMessage || line == configMissingMessage || line == configUnreadableMessage ||
         line == quoteFileMissingMessage || line == boardBusyMessage || startsWith(line, runtimeErrorStart);
}

bool callsForALook(std::string_view line) {
  return line == randomRunOffMessages[0] || line == sequentialRunOffMessage ||
         line == unserialisedBoardMessage;
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string asConsoleText(std::string_view utf8) {
  Utf8ToCp437 converter;
  std::string out;
  converter.convert(utf8, out);
  converter.finish(out);
  return out;
}

}  // namespace

LastRunInLog lastRunIn(std::string_view logText) {
  const std::vector<std::string_view> lines = linesOf(logText);
  LastRunInLog run;
  std::size_t end = lines.size();
  while (end > 0 && !endsARun(lines[end - 1])) --end;
  // A run that started after the last ending and has none: ended from outside, or still going.
  for (std::size_t i = lines.size(); i > end; --i) {
    if (lines[i - 1] != preparingMessage) continue;
    run.ending = LastRunInLog::Ending::unfinished;
    std::size_t last = lines.size();
    while (last > i && startsWith(lines[last - 1], "PITHYCHK")) --last;
    run.endingLine = asConsoleText(lines[last - 1]);
    return run;
  }
  if (end == 0) return run;
  const std::string_view ending = lines[end - 1];
  run.ending = ending == completeMessage ? LastRunInLog::Ending::complete : LastRunInLog::Ending::failed;
  run.endingLine = asConsoleText(ending);
  std::size_t start = end - 1;
  while (start > 0 && !endsARun(lines[start - 1])) --start;
  for (std::size_t i = start; i + 1 < end; ++i) {
    if (callsForALook(lines[i])) run.warnings.push_back(asConsoleText(lines[i]));
  }
  return run;
}

LastRunInLog readLastRun(const std::string& logName) {
  InputFile log(logName);
  // A byte more than is kept tells a log longer than that.
  std::string tail(nightLogTail + 1, '\0');
  tail.resize(log.readLast(tail));
  if (tail.empty()) {
    // A log that cannot be read from its end (a pipe), or an empty one: read through.
    std::array<char, 1 << 16> buffer;
    while (const std::size_t got = log.read(buffer)) {
      tail.append(buffer.data(), got);
      if (tail.size() > 2 * nightLogTail) tail.erase(0, tail.size() - (nightLogTail + 1));
    }
  }
  log.close();
  if (tail.size() > nightLogTail) {
    tail.erase(0, tail.size() - nightLogTail);
    // The first line of a cut log is only the end of a line.
    tail.erase(0, tail.find('\n') == std::string::npos ? tail.size() : tail.find('\n') + 1);
  }
  return lastRunIn(tail);
}

}  // namespace pithy
