// SPDX-License-Identifier: MIT
// What PITHY's runs will do, worked out by the generator's own search, fallback and sequence
// update (generator/quote_search.h), and the lines writeBulletinBody copies, night after night.
//
// Nights are counted from tonight's run, 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/quote_search.h"

namespace pithy {

// The quote a run publishes for a quote number.
struct QuotePrediction {
  bool ranOffTheEnd = false;       // the search met the end of the text; the fallback took over
  std::vector<std::string> lines;  // its first lines, as the bulletins get them
  std::uint64_t lineCount = 0;     // all of its lines
  // The first line that is not blank, trimmed, or empty when there is none.
  std::string firstLine() const;
};

inline constexpr std::size_t predictedLinesKept = 8;

// Reads the quote file as selectQuote and writeBulletinBody do for this number.
QuotePrediction predictQuote(std::string_view quoteFileName, std::uint16_t quoteNumber);
// What the end-of-file fallback publishes: quote 1 when the file begins with a separator line,
// else the lines from its first line on.
QuotePrediction predictFallback(std::string_view quoteFileName);

// The first night on which a sequential search runs off the end of the file, and its number, when
// every number from `firstNumberOff` on runs off (and tonight's run does as `tonightRunsOff`
// says); none within one whole turn of the sequence.
struct RunOff {
  std::uint64_t night = 0;
  std::uint16_t quoteNumber = 0;
};
std::optional<RunOff> firstRunOff(std::int16_t indexValue, std::uint16_t quoteCount,
                                  std::uint64_t firstNumberOff, bool tonightRunsOff);

}  // namespace pithy
