// SPDX-License-Identifier: MIT
// On Windows a DOS name is a native name: the drive letter is real, `\` and `/` both separate
// folders, and the file system itself matches names without regard to case. The name is used as
// written, with `/` turned into `\` so that the folder of a name is found by one separator.
#include "common/dos_path.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "common/cp437.h"
#include "common/host/windows/wide_names.h"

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
  const std::wstring wide = widePath(hostName);
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return hostName;
  std::wstring full(length, L'\0');
  const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return hostName;
  full.resize(written);
  return cp437Name(full);
}

// The arguments as Windows has them, wide, each in code page 437; a character code page 437 lacks
// becomes "?", as the code page's own programs have it. The narrow argv, in the ANSI code page,
// is taken only where the wide command line cannot be had.
std::vector<std::string> programArguments(std::span<char* const> arguments) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> result;
  if (wide == nullptr || count < 1 || static_cast<std::size_t>(count - 1) != arguments.size()) {
    if (wide != nullptr) ::LocalFree(wide);
    for (const char* argument : arguments) {
      if (argument != nullptr) result.emplace_back(argument);
    }
    return result;
  }
  for (int i = 1; i < count; ++i) result.push_back(cp437Name(wide[i]));
  ::LocalFree(wide);
  return result;
}

std::string hostNameAsUtf8(std::string_view name) { return cp437ToUtf8(name); }

}  // namespace pithy
