// SPDX-License-Identifier: MIT
#include "common/index_file.h"

#include <cctype>

#include "common/dos_path.h"
#include "common/host_files.h"
#include "common/screen.h"

namespace pithy {

// Converts a signed 16-bit number to two bytes, low byte first, and back, and reads and replaces
// the index file through that pair. The start-up read probes for the file first and, when the
// probe fails, answers 1 without writing anything. The text parser works only on bytes its caller
// passes in.
std::array<std::uint8_t, indexRecordSize> encodeIndexValue(std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  return {static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>(bits >> 8)};
}

std::int16_t decodeIndexValue(std::uint8_t low, std::uint8_t high) {
  // Bytes FF FF join to 65535, which the signed cast turns into -1.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

std::int16_t readIndexValue() {
  const auto record = readFirstRecord(indexFileName, indexRecordSize, OpenMode::readOnly);
  if (!record) throw RuntimeError(errorReadPastEnd, indexFileName, hostPath(indexFileName));
  return decodeIndexValue((*record)[0], (*record)[1]);
}

void writeIndexValue(std::int16_t value) { replaceFileContents(indexFileName, encodeIndexValue(value)); }

IndexAtStart readIndexAtStart() {
  if (!fileExists(indexFileName)) return IndexAtStart{true, 1};
  return IndexAtStart{false, readIndexValue()};
}

// Digits, with blanks and line ends around them: "40", "40\n", " 7\r\n".
std::optional<long> indexTextNumber(const std::string& bytes) {
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = bytes.find_last_not_of(" \t\r\n");
  long number = 0;
  for (std::size_t i = first; i <= last; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // The bound is tested before the multiplication, so the number stays at or below 10,000,009. A
    // sign or an inner blank, as in "4 0", gives none.
    if (!std::isdigit(c) || number > 1'000'000) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace pithy
