// SPDX-License-Identifier: MIT
// checkRun: the mode, PITHY.IDX and tonight's quote as tonight's run will take them, and what
// quoteCount makes of the file from night to night: quotes that are never shown, or the night on
// which the search runs off the end of the file.
#include <algorithm>

#include "checker/board_check.h"
#include "checker/run_prediction.h"
#include "common/dos_path.h"
#include "common/file_facts.h"
#include "common/host_files.h"
#include "common/index_file.h"
#include "common/screen.h"

namespace pithy {
namespace {

constexpr std::size_t quotedLineLength = 50;
constexpr std::uint64_t largestCount = 65535;
constexpr std::uint16_t highestSequentialNumber = 32767;

std::string quoted(const QuoteForecast& prediction) {
  std::string line = prediction.firstLine();
  if (line.empty()) return "an empty quote";
  if (line.size() > quotedLineLength) line = line.substr(0, quotedLineLength - 3) + "...";
  return "\"" + line + "\"";
}

std::string nightText(std::uint64_t night) {
  if (night == 0) return "tonight";
  return "in " + plural(night, "run", "runs") + " after tonight's";
}

std::string countAdvice() { return "Run PITHYCHK --fix, or rescan (R) and save (Q) in PITHYCFG."; }

// What the fallback puts into the bulletins, for the findings that lead to it.
std::string fallbackText(const QuoteForecast& fallback) {
  if (fallback.lineCount == 0 || fallback.firstLine().empty()) return "PITHY then publishes an empty quote";
  return "PITHY then shows " + quoted(fallback) + " instead";
}

// PITHY.IDX as a sequential run reads it; none when the run cannot read it.
std::optional<std::int16_t> readIndex(BoardCheck& check, bool& missing) {
  missing = !fileExists(indexFileName) && fileFacts(hostPath(indexFileName)).kind == FileKind::missing;
  if (missing) return std::int16_t{1};
  try {
    return readIndexValue();
  } catch (const RuntimeError& error) {
    check.findings.error(std::string(indexFileName) + ": " + error.what() +
                         "; PITHY ends the same way. Delete it; " +
                         "the next run makes it again and starts at quote 1.");
    return std::nullopt;
  }
}

void reportSequentialRun(BoardCheck& check, std::int16_t index, bool missing, const QuoteForecast& tonight,
                         const QuoteForecast& fallback) {
  const std::uint16_t number = sequentialQuoteNumber(index);
  std::string text = "Run: sequential mode; ";
  if (missing) {
    text += "PITHY.IDX is missing, so tonight's run makes it holding 1 and";
  } else if (index < 0) {
    text += "PITHY.IDX holds " + std::to_string(index) + ", so tonight's run starts again at quote 1 and";
  } else {
    text += "PITHY.IDX holds " + std::to_string(index) + ", so tonight's run";
  }
  if (tonight.ranOffTheEnd) {
    const bool empty = fallback.firstLine().empty();
    text += " searches for quote " + std::to_string(number) + ", which the file does not reach; " +
            fallbackText(fallback) + ", asks for a rescan and sounds its error tone. " + countAdvice();
    check.findings.add(empty ? Mark::error : Mark::warning, text);
  } else if (tonight.firstLine().empty()) {
    check.findings.error(text + " takes quote " + std::to_string(number) +
                         ", which is empty; the bulletins get no quote. Write the quote, or remove its "
                         "separator line.");
  } else {
    check.findings.ok(text + " shows quote " + std::to_string(number) + ": " + quoted(tonight));
  }
}

void reportRandomRun(BoardCheck& check, std::uint16_t quoteCount) {
  if (quoteCount < 3) {
    check.findings.ok("Run: random mode; with quoteCount " + std::to_string(quoteCount) +
                      " every run shows quote 1.");
    return;
  }
  check.findings.ok("Run: random mode; each run picks one of quotes 1 to " + std::to_string(quoteCount - 1) +
                    " (quote 1 comes up twice as often as the others).");
}

// A quoteCount that differs from the file's count, and what the file makes of it.
struct StaleCount {
  std::string text;                  // "PITHY.CFG: quoteCount is 9, but a rescan counts 4"
  std::uint64_t firstNumberOff = 0;  // every number from here on runs off the end of the file
  std::uint64_t lastQuote = 0;       // the highest number that names a quote
  const QuoteForecast& fallback;
};

void reportRunOff(BoardCheck& check, const StaleCount& stale, const std::string& what) {
  const bool emptyFallback = stale.fallback.lineCount == 0 || stale.fallback.firstLine().empty();
  check.findings.add(emptyFallback ? Mark::error : Mark::warning,
                     stale.text + "; " + what + ": " + fallbackText(stale.fallback) +
                         " and asks for a rescan. " + countAdvice());
}

// The numbers the count lets runs reach, and the quotes above them that no run shows.
void reportNeverShown(BoardCheck& check, const StaleCount& stale, std::uint16_t quoteCount) {
  // The sequence turns over at quoteCount and a draw never reaches it; quote 1 comes up in any case.
  const std::uint64_t highestShown = std::max<std::uint64_t>(quoteCount, 2) - 1;
  if (highestShown >= stale.lastQuote) {
    check.findings.warning(stale.text + ". " + countAdvice());
    return;
  }
  const std::string first = std::to_string(highestShown + 1);
  const std::string range = highestShown + 1 == stale.lastQuote
                                ? "quote " + first + " is"
                                : "quotes " + first + " to " + std::to_string(stale.lastQuote) + " are";
  check.findings.warning(stale.text + "; " + range + " never shown. " + countAdvice());
}

void reportStaleSequential(BoardCheck& check, const StaleCount& stale, std::int16_t index,
                           const QuoteForecast& tonight) {
  const std::uint16_t quoteCount = check.config->quoteCount;
  if (const auto off = firstRunOff(index, quoteCount, stale.firstNumberOff, tonight.ranOffTheEnd)) {
    reportRunOff(check, stale,
                 "the search for quote " + std::to_string(off->quoteNumber) +
                     " runs off the end of the file " + nightText(off->night));
    return;
  }
  reportNeverShown(check, stale, quoteCount);
}

// A draw is 0 to quoteCount - 1 (0 alone for a count of 0), and 0 gives quote 1.
void reportStaleRandom(BoardCheck& check, const StaleCount& stale) {
  const std::uint16_t quoteCount = check.config->quoteCount;
  const std::uint64_t draws = std::max<std::uint64_t>(quoteCount, 1);
  const std::uint64_t drawsOff = stale.firstNumberOff <= 1           ? draws
                                 : quoteCount > stale.firstNumberOff ? quoteCount - stale.firstNumberOff
                                                                     : 0;
  if (drawsOff > 0) {
    reportRunOff(check, stale,
                 std::to_string(drawsOff) + " of the " + std::to_string(draws) +
                     " draws of a run search beyond the end of the file");
    return;
  }
  reportNeverShown(check, stale, quoteCount);
}

void reportFittingCount(BoardCheck& check, bool sequential, std::uint64_t lastQuote) {
  const std::string text = "PITHY.CFG: quoteCount is " + std::to_string(check.config->quoteCount) +
                           ", as a rescan counts the quote file";
  if (sequential && lastQuote > highestSequentialNumber) {
    check.findings.warning(
        text +
        "; but sequential mode reaches only quotes 1 to 32767, so the others are never shown. "
        "Split the file, or use random mode.");
  } else {
    check.findings.ok(text + ".");
  }
}

// quoteCount against the file, as a rescan would count it.
void checkQuoteCount(BoardCheck& check, std::optional<std::int16_t> index, const QuoteForecast* tonight,
                     const QuoteForecast& fallback) {
  const QuoteScan& scan = *check.scan;
  const ConfigRecord& config = *check.config;
  const std::uint64_t separators = check.separators;
  if (separators > largestCount) {
    check.findings.warning(
        std::string(quoteFileBaseName) + ": " + std::to_string(separators) +
        " separator lines, more than quoteCount can hold (65535); quotes above 65534 are never "
        "shown. Split the file in two.");
    return;
  }
  const auto rescanned = static_cast<std::uint16_t>(separators);
  const std::uint64_t lastQuote =
      separators == 0 ? 0 : separators - 1 + (scan.textAfterLastSeparator ? 1 : 0);
  const bool sequential = !static_cast<bool>(config.randomPick);
  if (config.quoteCount == rescanned) {
    reportFittingCount(check, sequential, lastQuote);
    return;
  }
  check.quoteCountStale = true;
  const StaleCount stale{"PITHY.CFG: quoteCount is " + std::to_string(config.quoteCount) +
                             ", but a rescan counts " + std::to_string(rescanned),
                         check.lastLineIsSeparator ? separators : separators + 1, lastQuote, fallback};
  if (!sequential) {
    reportStaleRandom(check, stale);
  } else if (index && tonight) {
    reportStaleSequential(check, stale, *index, *tonight);
  }
}

}  // namespace

void checkRun(BoardCheck& check) {
  if (!check.config) return;
  const ConfigRecord& config = *check.config;
  const bool sequential = !static_cast<bool>(config.randomPick);
  std::optional<std::int16_t> index;
  bool missing = false;
  if (sequential) index = readIndex(check, missing);
  // A quote file in UTF-16 has no count that means anything until --fix has converted it.
  if (!check.scan || check.separators != check.scan->separators || check.scan->utf16.isUtf16()) {
    if (!sequential) reportRandomRun(check, config.quoteCount);
    return;
  }
  try {
    const QuoteForecast fallback = forecastFallback(check.quoteFileName, predictedLinesKept);
    std::optional<QuoteForecast> tonight;
    if (sequential && index)
      tonight = forecastQuote(check.quoteFileName, sequentialQuoteNumber(*index), predictedLinesKept);
    checkQuoteCount(check, index, tonight ? &*tonight : nullptr, fallback);
    if (tonight) {
      reportSequentialRun(check, *index, missing, *tonight, fallback);
    } else if (!sequential) {
      reportRandomRun(check, config.quoteCount);
    }
  } catch (const RuntimeError& error) {
    check.findings.error(std::string(quoteFileBaseName) + ": reading it failed, " + error.what() +
                         "; PITHY ends the same way.");
  }
}

}  // namespace pithy
