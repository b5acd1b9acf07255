// SPDX-License-Identifier: MIT
#include "common/host/windows/wide_names.h"

#include <windows.h>

namespace pithy {

std::wstring widePath(const std::string& hostName) {
  // A source length of zero is an error to MultiByteToWideChar, so an empty name returns early.
  if (hostName.empty()) return std::wstring();
  const int size = static_cast<int>(hostName.size());
  // With no buffer this call only measures; size is explicit, so no terminator is counted: 8 bytes
  // give 8 units.
  const int length = ::MultiByteToWideChar(437, 0, hostName.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(437, 0, hostName.data(), size, wide.data(), length);
  return wide;
}

std::string cp437Name(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  // The last two nulls choose the system's default replacement character and forgo the report that
  // it was used.
  const int length = ::WideCharToMultiByte(437, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string name(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(437, 0, wide.data(), size, name.data(), length, nullptr, nullptr);
  return name;
}

}  // namespace pithy
