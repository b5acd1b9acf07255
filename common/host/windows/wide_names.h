// SPDX-License-Identifier: MIT
// Host names on Windows: the suite keeps every name in code page 437, as the configuration holds
// it, and the wide calls of the system take it in UTF-16.
#pragma once

#include <string>

namespace pithy {

// The host name in UTF-16, converted from code page 437; empty for an empty name.
std::wstring widePath(const std::string& hostName);

}  // namespace pithy
