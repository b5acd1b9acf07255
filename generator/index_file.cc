// SPDX-License-Identifier: MIT
// PITHY.IDX, the sequence file: one signed 16-bit record, low byte first, in the current directory.
#include <array>

#include "common/dos_path.h"
#include "common/host_files.h"
#include "generator/generator_run.h"

namespace pithy {

std::array<std::uint8_t, 2> encodeIndexValue(std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  return {static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>(bits >> 8)};
}

std::int16_t readIndexValue() {
  const auto record = readFirstRecord(indexFileName, 2, OpenMode::readOnly);
  if (!record) throw RuntimeError(errorReadPastEnd, indexFileName, hostPath(indexFileName));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((*record)[0] | ((*record)[1] << 8)));
}

void writeIndexValue(std::int16_t value) { replaceFileContents(indexFileName, encodeIndexValue(value)); }

}  // namespace pithy
