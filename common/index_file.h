// SPDX-License-Identifier: MIT
// PITHY.IDX, the sequence file of sequential mode: one signed 16-bit record, low byte first, in
// the current folder. It holds the number of the quote the next sequential run shows: 01 00 is
// quote 1, 2C 01 quote 300. Only PITHY writes it in a run (and PITHYCHK --next when the sysop asks).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/board_files.h"

namespace pithy {

inline constexpr std::size_t indexRecordSize = 2;

// The record bytes of a value, and the value of record bytes.
std::array<std::uint8_t, indexRecordSize> encodeIndexValue(std::int16_t value);
std::int16_t decodeIndexValue(std::uint8_t low, std::uint8_t high);

// The first record of PITHY.IDX; a file too short for one is a RuntimeError (100), as is any
// failure to open it.
std::int16_t readIndexValue();
// Replaces PITHY.IDX at once.
void writeIndexValue(std::int16_t value);

// PITHY.IDX as a sequential run finds it at start-up, read and never written: a run that does not
// find it (the existence probe fails) writes 1 into it and reads that back.
struct IndexAtStart {
  bool made = false;       // the probe fails: the run writes 1 before it reads the file
  std::int16_t value = 1;  // what the run reads
};
// Reads as the run reads; a failure is the RuntimeError the run ends with. For a file that the
// run makes, the value is 1, the value written.
IndexAtStart readIndexAtStart();

// A PITHY.IDX that holds text instead of its binary number, as an editor or `echo 40 >
// PITHY.IDX` leaves it: the number the text spells when it is one, none otherwise.
std::optional<long> indexTextNumber(const std::string& bytes);

}  // namespace pithy
