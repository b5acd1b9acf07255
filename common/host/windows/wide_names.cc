// SPDX-License-Identifier: MIT
#include "common/host/windows/wide_names.h"

#include <windows.h>

namespace pithy {

std::wstring widePath(const std::string& hostName) {
  if (hostName.empty()) return std::wstring();
  const int size = static_cast<int>(hostName.size());
  const int length = ::MultiByteToWideChar(437, 0, hostName.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(437, 0, hostName.data(), size, wide.data(), length);
  return wide;
}

}  // namespace pithy
