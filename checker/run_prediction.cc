// SPDX-License-Identifier: MIT
#include "checker/run_prediction.h"

namespace pithy {
namespace {

// One turn of the sequence has at most 65536 numbers; past that it repeats.
constexpr std::uint64_t nightsInATurn = 65536 + 2;

}  // namespace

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
