// SPDX-License-Identifier: MIT
#include "tests/support/hex_bytes.h"

#include <stdexcept>

namespace pithy::testing {

// Separators may stand only between pairs: "1B,5B" gives the bytes 0x1B and 0x5B, and a lone last
// digit throws std::invalid_argument.
std::string hexBytes(std::string_view pairs) {
  std::string bytes;
  std::size_t i = 0;
  while (i < pairs.size()) {
    if (pairs[i] == ' ' || pairs[i] == ',') {
      ++i;
      continue;
    }
    if (i + 1 >= pairs.size()) throw std::invalid_argument("odd hex digit");
    bytes.push_back(static_cast<char>(std::stoi(std::string(pairs.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

}  // namespace pithy::testing
