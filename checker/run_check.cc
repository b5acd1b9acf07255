// SPDX-License-Identifier: MIT
// checkRun: tonight's run as the forecast of the run says it goes (common/run_forecast.h: the
// record's load, PITHY.IDX, each file the run writes, the quote search and its fallback, for the
// board's user), PITHY.IDX as the file it is, and what quoteCount makes of the quote file from
// night to night: quotes that are never shown, or the night on which the search runs off the end
// of the file.
#include <algorithm>
#include <array>

#include "checker/board_check.h"
#include "checker/rights_text.h"
#include "checker/run_prediction.h"
#include "common/dos_path.h"
#include "common/file_facts.h"
#include "common/host_files.h"
#include "common/index_file.h"
#include "common/quote_search.h"
#include "common/run_forecast.h"

namespace pithy {
namespace {

constexpr std::uint64_t largestCount = 65535;
constexpr std::uint16_t highestSequentialNumber = 32767;
// Enough of PITHY.IDX to tell its number from a text an editor left there.
constexpr std::size_t indexBytesRead = 32;

std::string quoted(const QuoteForecast& forecast) { return quotedLine(forecast.firstLine()); }

std::string nightText(std::uint64_t night) {
  if (night == 0) return "tonight";
  return "in " + plural(night, "run", "runs") + " after tonight's";
}

std::string countAdvice() { return "Run PITHYCHK --fix, or rescan (R) and save (Q) in PITHYCFG."; }

// What the fallback puts into the bulletins, for the findings that lead to it.
std::string shownInstead(const QuoteForecast& fallback) {
  if (fallback.lineCount == 0 || fallback.publishesNothing()) return "publishes an empty quote";
  return "shows " + quoted(fallback) + " instead";
}

// The fallback of a sequential run and of a random one, as each run words it.
std::string sequentialFallbackText(const QuoteForecast& fallback) {
  return "prints \"" + std::string(sequentialRunOffMessage) + "\" and " + shownInstead(fallback);
}
std::string randomFallbackText(const QuoteForecast& fallback) {
  return shownInstead(fallback) + ", asks for a rescan and sounds its error tone";
}

// The quotes that PITHYCHK --next takes: the numbers whose search does not run off the end.
struct QuoteRange {
  std::uint64_t lastQuote = 0;  // 0: none
  std::string text() const {
    if (lastQuote == 0) return "no quote";
    return lastQuote == 1 ? "quote 1" : "quotes 1 to " + std::to_string(lastQuote);
  }
};

QuoteRange quoteRange(const BoardCheck& check) {
  if (!check.scan) return {};
  const std::uint64_t separators = check.separators;
  const std::uint64_t last =
      separators == 0 ? 0 : separators - 1 + (check.scan->textAfterLastSeparator ? 1 : 0);
  return {std::min<std::uint64_t>(last, highestSequentialNumber)};
}

std::string nextAdvice(const QuoteRange& range) {
  if (range.lastQuote == 0) return std::string();
  return "Run PITHYCHK --next N to choose the quote the next run shows (" + range.text() + ").";
}

// PITHY.IDX as the bytes it holds; none when it cannot be read here or is missing.
std::optional<std::string> indexBytes() {
  if (!nameIsTaken(indexFileName) || !canOpenForReading(indexFileName)) return std::nullopt;
  try {
    InputFile file(indexFileName);
    std::array<char, indexBytesRead> buffer{};
    std::string bytes;
    while (const std::size_t got = file.read(buffer)) {
      bytes.append(buffer.data(), got);
      if (bytes.size() >= indexBytesRead) break;
    }
    return bytes;
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
}

// A PITHY.IDX that holds the number as text, as an editor or `echo 40 > PITHY.IDX` leaves it: a
// 2-byte file of digits only when the number its bytes make names no quote of the file.
void checkIndexText(BoardCheck& check, const std::string& bytes, std::int16_t value,
                    const QuoteRange& range) {
  const std::optional<long> number = indexTextNumber(bytes);
  if (!number) return;
  if (bytes.size() == indexRecordSize && value >= 1 && static_cast<std::uint64_t>(value) <= range.lastQuote)
    return;
  std::string text =
      std::string(indexFileName) + ": " + plural(bytes.size(), "byte", "bytes") + ", the text \"" +
      printable(bytes.substr(0, bytes.find_last_not_of(" \t\r\n") + 1)) +
      "\", where PITHY keeps the number of the next quote as a 2-byte binary number, low byte first";
  const bool named = *number >= 1 && static_cast<std::uint64_t>(*number) <= range.lastQuote;
  if (named)
    text += " (" + hexText(encodeIndexValue(static_cast<std::int16_t>(*number))) + " for quote " +
            std::to_string(*number) + ")";
  text += "; PITHY reads " + std::to_string(value) + " from it. ";
  if (named) {
    text += "Run PITHYCHK --next " + std::to_string(*number) + " to have the next run show quote " +
            std::to_string(*number) + ".";
  } else {
    text += nextAdvice(range);
  }
  check.findings.warning(text);
}

// A PITHY.IDX that stops the run: too short for its number, or one the run writes but cannot read.
void reportIndexStop(BoardCheck& check, const RunForecast& forecast, const QuoteRange& range) {
  const std::string subject = std::string(indexFileName) + ": ";
  const std::string hostName = hostPath(indexFileName);
  const FileFacts facts = fileFacts(hostName, check.boardUser);
  if (forecast.stop.error == errorReadPastEnd) {
    check.findings.error(
        subject + plural(facts.size, "byte", "bytes") +
        ", too short for the 2-byte binary number of the next quote; PITHY ends with " +
        forecast.stop.report + ". " +
        (range.lastQuote > 0 ? nextAdvice(range) : "Delete it; the next run makes it holding 1."));
  } else if (forecast.index.made && facts.kind == FileKind::regular) {
    check.findings.error(
        subject +
        (facts.heldAgainstReading ? "another program holds it open against reading"
                                  : whoMayNot(check.boardUser, FileRight::read, facts)) +
        "; tonight's run writes 1 into it and then cannot read it back: " + forecast.stop.report + ". " +
        (facts.heldAgainstReading ? "Close that program before the run"
                                  : adviceToLet(check.boardUser, FileRight::read, facts, facts.target)) +
        ".");
  }
}

// PITHY.IDX as a sequential run reads it: its value, none when the run cannot read it.
std::optional<std::int16_t> checkIndex(BoardCheck& check, const RunForecast& forecast, bool& missing) {
  const QuoteRange range = quoteRange(check);
  missing = !nameIsTaken(indexFileName);
  if (missing) return std::int16_t{1};
  if (forecast.ending == RunForecast::Ending::runtimeError && forecast.stop.fileName == indexFileName) {
    reportIndexStop(check, forecast, range);
    return std::nullopt;
  }
  const std::optional<std::string> bytes = indexBytes();
  if (!bytes || bytes->size() < indexRecordSize) return std::nullopt;
  const std::int16_t value =
      decodeIndexValue(static_cast<std::uint8_t>((*bytes)[0]), static_cast<std::uint8_t>((*bytes)[1]));
  checkIndexText(check, *bytes, value, range);
  return value;
}

std::string sequentialStart(std::int16_t index, bool missing) {
  std::string text = "Run: sequential mode; ";
  if (missing) return text + "PITHY.IDX is missing, so tonight's run makes it holding 1 and";
  if (index < 0) {
    return text + "PITHY.IDX holds " + std::to_string(index) +
           ", so tonight's run starts again at quote 1 and";
  }
  return text + "PITHY.IDX holds " + std::to_string(index) + ", so tonight's run";
}

void reportSequentialRun(BoardCheck& check, const RunForecast& forecast, bool missing) {
  const QuoteForecast& tonight = forecast.quote;
  const std::string start = sequentialStart(forecast.index.value, missing);
  if (tonight.ranOffTheEnd) {
    std::string text = start + " searches for quote " + std::to_string(tonight.quoteNumber) +
                       ", which the file does not reach; it " + sequentialFallbackText(tonight) +
                       ", and PITHY.IDX then holds " + std::to_string(forecast.nextIndex) + ".";
    const std::string next = nextAdvice(quoteRange(check));
    if (check.quoteCountStale && !check.quoteCountLeftAlone) text += " " + countAdvice();
    if (!check.quoteCountStale && !next.empty()) text += " " + next;
    check.findings.add(tonight.publishesNothing() ? Mark::error : Mark::warning, text);
  } else if (tonight.publishesNothing()) {
    check.findings.error(start + " takes quote " + std::to_string(tonight.quoteNumber) +
                         ", which is empty; the bulletins get no quote. Write the quote, or remove its "
                         "separator line.");
  } else {
    check.findings.ok(start + " shows quote " + std::to_string(tonight.quoteNumber) + ": " + quoted(tonight));
  }
}

void reportRandomRun(BoardCheck& check, std::uint16_t quoteCount) {
  // Draws 0 and 1 both give quote 1, so a count of 2 has no other outcome; a count of 0 or 1
  // leaves draw 0 alone.
  if (quoteCount < 3) {
    check.findings.ok("Run: random mode; with quoteCount " + std::to_string(quoteCount) +
                      " every run shows quote 1.");
    return;
  }
  // With quoteCount 5 the draws 0 to 4 give quotes 1, 1, 2, 3 and 4, so the highest quote is 4 and
  // quote 1 has two draws.
  check.findings.ok("Run: random mode; each run picks one of quotes 1 to " + std::to_string(quoteCount - 1) +
                    " (quote 1 comes up twice as often as the others).");
}

// A run that does not get as far as its quote.
void reportStoppedRun(BoardCheck& check, const RunForecast& forecast) {
  if (forecast.ending == RunForecast::Ending::stopsAtStartUp) {
    check.findings.error("Run: tonight's run stops at start-up with \"" +
                         std::string(forecast.startUpMessage) +
                         "\" and its error tone, and makes no bulletin; last night's bulletins stay.");
    return;
  }
  // A sequential run that finds no PITHY.IDX makes it at start-up, before anything can stop it.
  const bool madeIndex =
      forecast.sequential && forecast.index.made && forecast.stop.fileName != indexFileName;
  check.findings.error("Run: tonight's run ends with " + forecast.stop.report +
                       (madeIndex ? " after it has made PITHY.IDX holding 1, and changes no other file"
                                  : " before it changes any file") +
                       "; last night's bulletins stay.");
}

// A quoteCount that differs from the file's count, and what the file makes of it.
struct StaleCount {
  std::string text;                  // "PITHY.CFG: quoteCount is 9, but a rescan counts 4"
  std::uint64_t firstNumberOff = 0;  // every number from here on runs off the end of the file
  std::uint64_t lastQuote = 0;       // the highest number that names a quote
  const QuoteForecast& fallback;
};

void reportRunOff(BoardCheck& check, const StaleCount& stale, const std::string& what,
                  const std::string& outcome) {
  const bool emptyFallback = stale.fallback.lineCount == 0 || stale.fallback.publishesNothing();
  check.findings.add(emptyFallback ? Mark::error : Mark::warning,
                     stale.text + "; " + what + ": that run " + outcome + ". " + countAdvice());
}

// The numbers the count lets runs reach, and the quotes above them that no run shows.
void reportNeverShown(BoardCheck& check, const StaleCount& stale, std::uint16_t quoteCount) {
  // The sequence turns over at quoteCount and a draw never reaches it; quote 1 comes up in any case.
  const std::uint64_t highestShown = std::max<std::uint64_t>(quoteCount, 2) - 1;
  // With quoteCount 9 and a last quote of 4, runs reach up to number 8, so no quote is hidden and
  // the finding just names the difference.
  if (highestShown >= stale.lastQuote) {
    check.findings.warning(stale.text + ". " + countAdvice());
    return;
  }
  // With quoteCount 4 and a last quote of 6, runs show up to quote 3, and the text becomes "quotes
  // 4 to 6 are never shown".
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
                     " runs off the end of the file " + nightText(off->night),
                 sequentialFallbackText(stale.fallback));
    return;
  }
  reportNeverShown(check, stale, quoteCount);
}

// A draw is 0 to quoteCount - 1 (0 alone for a count of 0), and 0 gives quote 1.
void reportStaleRandom(BoardCheck& check, const StaleCount& stale) {
  const std::uint16_t quoteCount = check.config->quoteCount;
  const std::uint64_t draws = randomDraws(quoteCount);
  const std::uint64_t drawsOff = stale.firstNumberOff <= 1           ? draws
                                 : quoteCount > stale.firstNumberOff ? quoteCount - stale.firstNumberOff
                                                                     : 0;
  if (drawsOff > 0) {
    check.findings.add(
        stale.fallback.lineCount == 0 || stale.fallback.publishesNothing() ? Mark::error : Mark::warning,
        stale.text + "; " + std::to_string(drawsOff) + " of the " + std::to_string(draws) +
            " draws of a run search beyond the end of the file: such a run " +
            randomFallbackText(stale.fallback) + ". " + countAdvice());
    return;
  }
  reportNeverShown(check, stale, quoteCount);
}

void reportFittingCount(BoardCheck& check, bool sequential, std::uint64_t lastQuote) {
  const std::uint16_t quoteCount = check.config->quoteCount;
  const std::string text =
      "PITHY.CFG: quoteCount is " + std::to_string(quoteCount) + ", as a rescan counts the quote file";
  if (quoteCount < 2) {
    // A count of 1 with a quote: the file has no separator line after its only quote.
    check.findings.warning(
        text +
        ", below 2; random mode always shows quote 1, and sequential mode starts over only "
        "when the search runs off the end of the file. Run PITHYCHK --fix, which adds the "
        "separator line after the last quote and counts again.");
  } else if (sequential && lastQuote > highestSequentialNumber) {
    check.findings.warning(
        text +
        "; but sequential mode reaches only quotes 1 to 32767, so the others are never shown. "
        "Split the file, or use random mode.");
  } else {
    check.findings.ok(text + ".");
  }
}

// A file with no quote that PITHY can show: no count made from it means anything, so --fix
// leaves the count as it is.
void reportNoQuotes(BoardCheck& check, std::uint16_t rescanned, const QuoteForecast& fallback) {
  check.quoteCountLeftAlone = true;
  const std::uint16_t quoteCount = check.config->quoteCount;
  std::string text = "PITHY.CFG: quoteCount is " + std::to_string(quoteCount);
  text += quoteCount == rescanned ? ", as a rescan counts the quote file"
                                  : ", but a rescan counts " + std::to_string(rescanned);
  text += "; the quote file holds no quote PITHY can show, so every run runs off its end and " +
          shownInstead(fallback) + ". Write the quotes, a line \"*\" before each and one after the last";
  text += quoteCount == rescanned ? "." : "; PITHYCHK --fix leaves the count alone until then.";
  check.findings.warning(text);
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
  if (lastQuote == 0) {
    check.quoteCountStale = config.quoteCount != rescanned;
    reportNoQuotes(check, rescanned, fallback);
    return;
  }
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
  const RunForecast forecast = forecastRun(0, predictedLinesKept, check.boardUser);
  if (!check.config) {
    // A damaged PITHY.CFG: the checks had no record to go on, and the run stops at it.
    if (forecast.config.load == ConfigLoad::noWholeRecord) reportStoppedRun(check, forecast);
    return;
  }
  const ConfigRecord& config = *check.config;
  const bool sequential = !static_cast<bool>(config.randomPick);
  std::optional<std::int16_t> index;
  bool missing = false;
  if (sequential) index = checkIndex(check, forecast, missing);
  const bool readerAgrees = check.scan && check.separators == check.scan->separators;
  // A quote file in UTF-16 has no count that means anything until --fix has converted it.
  const bool counted = readerAgrees && !check.scan->utf16.isUtf16();
  if (counted) {
    try {
      const QuoteForecast fallback = forecastFallback(check.quoteFileName, predictedLinesKept);
      // Tonight's quote as the forecast of the run found it, searched for again only where the run
      // stops before its search (the counts still say what the nights after it do).
      std::optional<QuoteForecast> tonight;
      if (sequential && index && forecast.ending == RunForecast::Ending::publishes && forecast.sequential &&
          forecast.index.value == *index) {
        tonight = forecast.quote;
      } else if (sequential && index) {
        tonight = forecastQuote(check.quoteFileName, sequentialQuoteNumber(*index), predictedLinesKept);
      }
      checkQuoteCount(check, index, tonight ? &*tonight : nullptr, fallback);
    } catch (const RuntimeError& error) {
      check.findings.error(std::string(quoteFileBaseName) + ": reading it failed, " + error.what() +
                           "; PITHY ends the same way.");
      return;
    }
  }
  if (forecast.ending != RunForecast::Ending::publishes) {
    reportStoppedRun(check, forecast);
  } else if (forecast.sequential) {
    reportSequentialRun(check, forecast, missing);
  } else {
    reportRandomRun(check, forecast.config.record.quoteCount);
  }
}

}  // namespace pithy
