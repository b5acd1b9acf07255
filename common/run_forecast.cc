// SPDX-License-Identifier: MIT
// forecastRun follows PITHY's run step by step (startUp, writeBulletinHeaders, selectQuote,
// writeBulletinBody, commitRun) and stops where the run would stop.
#include "common/run_forecast.h"

#include <algorithm>

#include "common/board_files.h"
#include "common/dos_path.h"
#include "common/host_files.h"
#include "common/quote_search.h"
#include "common/screen.h"

namespace pithy {
namespace {

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// The lines the bulletins get from where the file stands, as writeBulletinBody copies them.
void readBody(QuoteFile& file, std::size_t linesKept, QuoteForecast& forecast) {
  readQuoteBody(file, [&forecast, linesKept](const QuoteLine& line) {
    if (forecast.lines.size() < linesKept) forecast.lines.push_back(line.str());
    ++forecast.lineCount;
  });
}

RunStop stopAt(std::string_view fileName, int error, const std::string& hostName, bool heldOpen) {
  RunStop stop;
  stop.fileName = std::string(fileName);
  stop.error = error;
  stop.report =
      RuntimeError(error, fileName, hostName, heldOpen ? fileInUseReason : std::string_view()).what();
  return stop;
}

RunStop stopAt(const RuntimeError& error) {
  RunStop stop;
  stop.fileName = error.fileName();
  stop.error = error.number();
  stop.report = error.what();
  return stop;
}

// The existence probe (fileExists) as the run's user meets it.
bool runFinds(std::string_view dosName, const HostUser& runAs) {
  if (runAs.asksItself) return fileExists(dosName);
  const FileFacts facts = fileFacts(hostPath(dosName), runAs);
  return (facts.kind == FileKind::regular || facts.kind == FileKind::device) && facts.readable;
}

// The replacement of a file the run writes; true when it stops the run, which `forecast` then says.
bool stopsTheRun(RunForecast& forecast, std::string_view fileName, const HostUser& runAs) {
  const ReplacementOutlook outlook = replacementOutlook(fileName, runAs);
  if (outlook.way != ReplacementOutlook::Way::refused) return false;
  forecast.ending = RunForecast::Ending::runtimeError;
  forecast.stop = stopAt(fileName, outlook.error, outlook.target, outlook.heldOpen);
  forecast.stop.outlook = outlook;
  return true;
}

// PITHY.IDX at start-up: a file the probe does not find is written with 1 and read back.
bool readIndex(RunForecast& forecast, const HostUser& runAs) {
  try {
    forecast.index = runAs.asksItself                 ? readIndexAtStart()
                     : runFinds(indexFileName, runAs) ? IndexAtStart{false, readIndexValue()}
                                                      : IndexAtStart{true, 1};
  } catch (const RuntimeError& error) {
    forecast.ending = RunForecast::Ending::runtimeError;
    forecast.stop = stopAt(error);
    return false;
  }
  if (!forecast.index.made) return true;
  if (stopsTheRun(forecast, indexFileName, runAs)) return false;
  // Something stands under the name that the probe could not read: the file written over it
  // keeps what kept the probe out (its permissions, another program's hold), and the read fails.
  if (nameIsTaken(indexFileName)) {
    const FileFacts facts = fileFacts(hostPath(indexFileName), runAs);
    forecast.ending = RunForecast::Ending::runtimeError;
    forecast.stop =
        stopAt(indexFileName, errorAccessDenied, hostPath(indexFileName), facts.heldAgainstReading);
    return false;
  }
  return true;
}

}  // namespace

std::string QuoteForecast::firstLine() const {
  for (const std::string& line : lines) {
    if (isBlank(line)) continue;
    const std::size_t start = line.find_first_not_of(" \t");
    const std::size_t end = line.find_last_not_of(" \t");
    return line.substr(start, end - start + 1);
  }
  return std::string();
}

QuoteForecast forecastQuote(std::string_view quoteFileName, std::uint16_t quoteNumber,
                            std::size_t linesKept) {
  QuoteFile file(quoteFileName);
  QuoteForecast forecast;
  forecast.quoteNumber = quoteNumber;
  forecast.ranOffTheEnd = skipToQuote(file, quoteNumber).ranOffTheEnd;
  if (forecast.ranOffTheEnd) reopenAtQuoteOne(file);
  readBody(file, linesKept, forecast);
  return forecast;
}

QuoteForecast forecastFallback(std::string_view quoteFileName, std::size_t linesKept) {
  QuoteFile file(quoteFileName);
  QuoteForecast forecast;
  forecast.quoteNumber = 1;
  forecast.ranOffTheEnd = true;
  reopenAtQuoteOne(file);
  readBody(file, linesKept, forecast);
  return forecast;
}

unsigned randomDraws(std::uint16_t quoteCount) { return std::max<unsigned>(quoteCount, 1); }

RunForecast forecastRun(unsigned randomDraw, std::size_t linesKept, const HostUser& runAs) {
  RunForecast forecast;
  try {
    // loadRunConfig makes the run's own existence probe; another user's is made before it.
    if (runAs.asksItself || runFinds(configFileName, runAs)) forecast.config = loadRunConfig();
  } catch (const RuntimeError& error) {
    forecast.ending = RunForecast::Ending::runtimeError;
    forecast.stop = stopAt(error);
    return forecast;
  }
  ConfigRecord& config = forecast.config.record;
  if (forecast.config.load != ConfigLoad::loaded) {
    forecast.ending = RunForecast::Ending::stopsAtStartUp;
    forecast.startUpMessage =
        forecast.config.load == ConfigLoad::missing ? configMissingMessage : configUnreadableMessage;
    return forecast;
  }
  normaliseQuoteDir(config);
  forecast.quoteFileName = quoteFileNameOf(config);
  if (!runFinds(forecast.quoteFileName, runAs)) {
    forecast.ending = RunForecast::Ending::stopsAtStartUp;
    forecast.startUpMessage = quoteFileMissingMessage;
    return forecast;
  }
  forecast.sequential = !static_cast<bool>(config.randomPick);
  if (forecast.sequential && !readIndex(forecast, runAs)) return forecast;
  for (const std::string_view bulletin :
       {config.ansiPath.view(), config.asciiPath.view(), config.avatarPath.view()}) {
    if (stopsTheRun(forecast, bulletin, runAs)) return forecast;
  }
  const std::uint16_t quoteNumber = forecast.sequential
                                        ? sequentialQuoteNumber(forecast.index.value)
                                        : randomQuoteNumber(randomDraw % randomDraws(config.quoteCount));
  try {
    forecast.quote = forecastQuote(forecast.quoteFileName, quoteNumber, linesKept);
  } catch (const RuntimeError& error) {
    forecast.ending = RunForecast::Ending::runtimeError;
    forecast.stop = stopAt(error);
    return forecast;
  }
  if (forecast.sequential) {
    if (stopsTheRun(forecast, indexFileName, runAs)) return forecast;
    const auto taken = static_cast<std::int16_t>(forecast.quote.ranOffTheEnd ? 1 : quoteNumber);
    forecast.nextIndex = nextIndexValue(taken, config.quoteCount);
  }
  return forecast;
}

}  // namespace pithy
