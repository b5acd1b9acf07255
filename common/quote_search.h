// SPDX-License-Identifier: MIT
// The decisions of the quote search that do not show anything: which number a run takes, where
// the search through PITHY.BBS stops, where the end-of-file fallback starts again, and the number
// PITHY.IDX gets for the next run, and the lines of the quote that the bulletins get. selectQuote
// and writeBulletinBody act on them; the forecast of a run (run_forecast.h) asks them what
// tonight's run will do, so the two cannot disagree.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/quote_file.h"

namespace pithy {

// The lines a run writes when its search meets the end of the text: in sequential mode one line
// and no tone; in random mode two lines, the error tone, a pause and a third line.
inline constexpr std::string_view sequentialRunOffMessage =
    "End of the Quote File Reached!  Resetting to Quote #1";
inline constexpr std::string_view randomRunOffMessages[] = {"Please Rescan the Quote File through PITHYCFG!",
                                                            "Invalid Upper Quote Limit Specified!"};
inline constexpr std::string_view randomFallbackMessage = "Defaulting to Quote #1.";

// The quote number of a random draw from 0 to quoteCount - 1: 0 is quote 1.
std::uint16_t randomQuoteNumber(unsigned drawn);
// The quote number a sequential run takes from PITHY.IDX. A negative value comes only from a
// damaged PITHY.IDX or the wrap after 32767: the sequence starts again at quote 1.
std::uint16_t sequentialQuoteNumber(std::int16_t indexValue);
// PITHY.IDX for the next run after one that took `indexValue`: one more, wrapping from 32767 to
// -32768, and 1 when that is the quote count (compared as numbers, so a negative value never is).
std::int16_t nextIndexValue(std::int16_t indexValue, std::uint16_t quoteCount);

// Where a search for a quote number stopped: the last value of the running counter (the number of
// separator lines read before the last line read, plus one, cut to 16 bits) and whether the text
// ended first, which the fallback then takes over.
struct QuoteSearchEnd {
  unsigned counterValue = 1;
  bool ranOffTheEnd = false;
};
// Reads on from the first line of the file to the first line of the quote, reading at least one
// line, passing separator lines in bulk.
QuoteSearchEnd skipToQuote(QuoteFile& file, std::uint16_t quoteNumber);

// Back to the first line of the file; when that line is a separator line, on after it, so that
// the bulletins get quote 1 and not the nothing before its separator. A file that begins with
// quote lines is left at its first line.
void reopenAtQuoteOne(QuoteFile& file);

// The lines of the quote the file stands at, as the bulletins get them: each line up to the next
// separator line or the end of the text is handed to `take`.
template <typename Take>
void readQuoteBody(QuoteFile& file, Take&& take) {
  while (!file.endOfText()) {
    const QuoteLine line = readQuoteLine(file);
    if (isSeparatorLine(line)) return;
    take(line);
  }
}

}  // namespace pithy
