// SPDX-License-Identifier: MIT
// On Windows a DOS name is a native name: the drive letter is real, `\` and `/` both separate
// folders, and the file system itself matches names without regard to case. The name is used as
// written, with `/` turned into `\` so that the folder of a name is found by one separator.
#include "common/dos_path.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace pithy {

std::string hostPath(std::string_view dosName) {
  std::string result(dosName);
  std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

// GetFullPathNameW joins a relative name to the current folder of its drive and takes out "." and
// ".." by their names; the name travels as UTF-16 and comes back in code page 437.
std::string hostFullPath(const std::string& hostName) {
  if (hostName.empty()) return hostName;
  const int size = static_cast<int>(hostName.size());
  std::wstring wide(
      static_cast<std::size_t>(::MultiByteToWideChar(437, 0, hostName.data(), size, nullptr, 0)), L'\0');
  ::MultiByteToWideChar(437, 0, hostName.data(), size, wide.data(), static_cast<int>(wide.size()));
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return hostName;
  std::wstring full(length, L'\0');
  const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return hostName;
  full.resize(written);
  const int bytes =
      ::WideCharToMultiByte(437, 0, full.data(), static_cast<int>(full.size()), nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(437, 0, full.data(), static_cast<int>(full.size()), result.data(), bytes, nullptr,
                        nullptr);
  return result;
}

}  // namespace pithy
