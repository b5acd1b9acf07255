// SPDX-License-Identifier: MIT
// Byte sequences written as the tables give them: "1B 5B 32 4A" is the four bytes ESC [ 2 J.
#pragma once

#include <string>
#include <string_view>

namespace pithy::testing {

// Pairs of hexadecimal digits separated by blanks or commas, as bytes.
std::string hexBytes(std::string_view pairs);

}  // namespace pithy::testing
