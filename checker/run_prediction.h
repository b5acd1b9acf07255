// SPDX-License-Identifier: MIT
// What PITHY's runs will do night after night, from the forecast of one run (common/
// run_forecast.h) and the sequence update that runs make (common/quote_search.h).
//
// Nights are counted from tonight's run, 0.
#pragma once

#include <cstdint>
#include <optional>

#include "common/quote_search.h"
#include "common/run_forecast.h"

namespace pithy {

// How many lines of a forecast quote the findings keep: they quote its first line that is not blank.
inline constexpr std::size_t predictedLinesKept = 8;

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
