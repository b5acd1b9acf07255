// SPDX-License-Identifier: MIT
// Host names on Windows: the suite keeps every name in code page 437, as the configuration holds
// it, and the wide calls of the system take it and give it back in UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace pithy {

// The host name in UTF-16, converted from code page 437; empty for an empty name.
std::wstring widePath(const std::string& hostName);
// A name the system gave in UTF-16, in code page 437; a character the code page lacks becomes "?".
std::string cp437Name(std::wstring_view wide);

}  // namespace pithy
