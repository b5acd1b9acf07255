// SPDX-License-Identifier: MIT
// A fuzzer's input as the file a target reads: as it is, or repeated until it is longer than the
// quote reader's buffer, so that lines and line ends also fall across a refill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/quote_file.h"

namespace pithy::fuzzing {

constexpr std::size_t longFileBytes = 4 * quoteFileBufferBytes + 4464;  // 70 000 in the fuzz build
static_assert(longFileBytes > quoteFileBufferBytes);

inline std::string fileFrom(const std::uint8_t* data, std::size_t size, bool repeated) {
  std::string body(reinterpret_cast<const char*>(data), size);
  if (!repeated || body.empty()) return body;
  std::string file;
  while (file.size() < longFileBytes) file += body;
  return file;
}

}  // namespace pithy::fuzzing
