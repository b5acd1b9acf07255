// SPDX-License-Identifier: MIT
#include "common/host/windows/pipe_keys.h"

#include <windows.h>

namespace pithy {
namespace {

constexpr DWORD peekIntervalMillis = 5;

}  // namespace

std::optional<std::size_t> PipeKeys::readInput(std::span<std::uint8_t> bytes, int waitMillis) {
  if (waitMillis != waitWithoutEnd && ::GetFileType(handle_) == FILE_TYPE_PIPE) {
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(waitMillis);
    for (;;) {
      DWORD available = 0;
      // A pipe whose writer has gone fails the peek; the read below then says it has ended.
      if (!::PeekNamedPipe(handle_, nullptr, 0, nullptr, &available, nullptr) || available > 0) break;
      if (::GetTickCount64() >= deadline) return 0;
      ::Sleep(peekIntervalMillis);
    }
  }
  DWORD got = 0;
  if (!::ReadFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) || got == 0) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(got);
}

}  // namespace pithy
