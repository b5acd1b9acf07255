// SPDX-License-Identifier: MIT
#include "tests/support/held_file_windows.h"

namespace pithy::testing {

// A failed open leaves INVALID_HANDLE_VALUE in the handle and throws nothing, so callers ask
// held() first.
HeldFile::HeldFile(const std::filesystem::path& path, Sharing sharing)
    : handle_(::CreateFileW(path.wstring().c_str(), GENERIC_READ, static_cast<DWORD>(sharing), nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

std::string HeldFile::contents() const {
  std::string bytes;
  // Earlier reads moved this handle's file pointer, so every call rewinds it before reading.
  if (!held() || !::SetFilePointerEx(handle_, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) return bytes;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(handle_, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

void HeldFile::release() {
  if (held()) ::CloseHandle(handle_);
  // Makes a second release, such as the destructor's, do nothing.
  handle_ = INVALID_HANDLE_VALUE;
}

}  // namespace pithy::testing
