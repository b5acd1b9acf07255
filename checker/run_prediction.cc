// SPDX-License-Identifier: MIT
#include "checker/run_prediction.h"

#include "common/quote_file.h"
#include "generator/quote_search.h"

namespace pithy {
namespace {

// One turn of the sequence has at most 65536 numbers; past that it repeats.
constexpr std::uint64_t nightsInATurn = 65536 + 2;

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// The lines writeBulletinBody copies: from where the file stands up to the next separator line or
// the end of the text.
QuotePrediction readBody(QuoteFile& file, bool ranOffTheEnd) {
  QuotePrediction prediction;
  prediction.ranOffTheEnd = ranOffTheEnd;
  while (!file.endOfText()) {
    const QuoteLine line = readQuoteLine(file);
    if (isSeparatorLine(line)) break;
    if (prediction.lines.size() < predictedLinesKept) prediction.lines.push_back(line.str());
    ++prediction.lineCount;
  }
  return prediction;
}

}  // namespace

std::string QuotePrediction::firstLine() const {
  for (const std::string& line : lines) {
    if (isBlank(line)) continue;
    const std::size_t start = line.find_first_not_of(" \t");
    const std::size_t end = line.find_last_not_of(" \t");
    return line.substr(start, end - start + 1);
  }
  return std::string();
}

// The search as selectQuote makes it, through the generator's own search and fallback.
QuotePrediction predictQuote(std::string_view quoteFileName, std::uint16_t quoteNumber) {
  QuoteFile file(quoteFileName);
  const bool ranOffTheEnd = skipToQuote(file, quoteNumber).ranOffTheEnd;
  if (ranOffTheEnd) reopenAtQuoteOne(file);
  return readBody(file, ranOffTheEnd);
}

QuotePrediction predictFallback(std::string_view quoteFileName) {
  QuoteFile file(quoteFileName);
  reopenAtQuoteOne(file);
  return readBody(file, true);
}

std::optional<RunOff> firstRunOff(std::int16_t indexValue, std::uint16_t quoteCount,
                                  std::uint64_t firstNumberOff, bool tonightRunsOff) {
  std::int16_t index = indexValue;
  for (std::uint64_t night = 0; night < nightsInATurn; ++night) {
    const std::uint16_t number = sequentialQuoteNumber(index);
    if (index < 0) index = 1;
    const bool runsOff = night == 0 ? tonightRunsOff : number >= firstNumberOff;
    if (runsOff) return RunOff{night, number};
    index = nextIndexValue(index, quoteCount);
  }
  return std::nullopt;
}

}  // namespace pithy
