// SPDX-License-Identifier: MIT
// selectQuote: picks this run's quote number, finds that quote in PITHY.BBS with a running counter
// on the console, falls back to quote 1 when the text ends first, and in sequential mode prepares
// the next PITHY.IDX.
//
// The running counter is written at the cursor and backspaced over, so it never moves the cursor
// on its own; no screen coordinates are used here.
#include <string>

#include "common/quote_search.h"
#include "generator/generator_run.h"

namespace pithy {
namespace {

constexpr unsigned fallbackPauseMillis = 750;
// The longest counter text: separatorsRead + 1 with a 16-bit separatorsRead is at most 65536.
constexpr std::size_t longestCounterText = 5;

std::uint16_t pickQuoteNumber(GeneratorRun& run) {
  if (run.config.randomPick) {
    run.console.seedRandom();
    return randomQuoteNumber(run.console.random(run.config.quoteCount));
  }
  const std::uint16_t quoteNumber = sequentialQuoteNumber(run.indexValue);
  run.indexValue = static_cast<std::int16_t>(quoteNumber);
  return quoteNumber;
}

void writeProgressLine(Console& console, std::uint16_t quoteNumber) {
  console.writeText("Searching Quote file for Quote #");
  console.writeInteger(quoteNumber);
  console.writeText(".  Reading quote #");
}

// Writes a counter value and as many backspaces, so that the next value is written over it.
void showCounter(Console& console, unsigned value) {
  const std::string digits = std::to_string(value);
  console.writeText(digits);
  console.writeText(std::string(digits.size(), '\b'));
}

// The search as its steps go: one line, one counter value.
void searchLineByLine(Console& console, QuoteFile& file, std::uint16_t quoteNumber) {
  std::uint16_t separatorsRead = 0;
  do {
    const QuoteLine line = readQuoteLine(file);
    showCounter(console, separatorsRead + 1u);
    if (isSeparatorLine(line)) ++separatorsRead;
  } while (!file.endOfText() && separatorsRead != quoteNumber);
}

// The same search when every counter value stays on the cursor's line: each value then lands
// on the same cells and none is shorter than the one before (separatorsRead can wrap from 65535
// to 0 only when quote 0 is sought, and that ends the search), so the screen ends as the last
// value alone leaves it. Only that value is written; the bulk skip passes the lines before it.
void searchBySkipping(Console& console, QuoteFile& file, std::uint16_t quoteNumber) {
  showCounter(console, skipToQuote(file, quoteNumber).counterValue);
}

void fallBackToFirstLine(GeneratorRun& run) {
  Console& console = run.console;
  if (run.config.randomPick) {
    for (const std::string_view message : randomRunOffMessages) console.writeLine(message);
    soundErrorSignal(console);
    console.delay(fallbackPauseMillis);
    console.writeLine(randomFallbackMessage);
  } else {
    console.writeLine(sequentialRunOffMessage);
    // PITHY.IDX gets its value with the sequential update below, in the same replacement.
    run.indexValue = 1;
  }
  reopenAtQuoteOne(*run.quoteFile);
}

// The next number, prepared as the new PITHY.IDX (beside the old one, or in memory for one written
// over in place); commitRun puts it in place.
void updateSequence(GeneratorRun& run) {
  run.nextIndexFile = std::make_unique<ReplacementFile>(indexFileName);
  run.indexValue = nextIndexValue(run.indexValue, run.config.quoteCount);
  run.nextIndexFile->write(encodeIndexValue(run.indexValue));
  run.nextIndexFile->finish();
}

}  // namespace

void selectQuote(GeneratorRun& run) {
  Console& console = run.console;
  run.quoteFile =
      std::make_unique<QuoteFile>(std::string(run.config.quoteDir.view()) + std::string(quoteFileBaseName));
  const std::uint16_t quoteNumber = pickQuoteNumber(run);
  writeProgressLine(console, quoteNumber);
  if (console.fitsOnCursorLine(longestCounterText)) {
    searchBySkipping(console, *run.quoteFile, quoteNumber);
  } else {
    searchLineByLine(console, *run.quoteFile, quoteNumber);
  }
  console.lineEnd();
  if (run.quoteFile->endOfText()) fallBackToFirstLine(run);
  if (!run.config.randomPick) updateSequence(run);
}

}  // namespace pithy
