// SPDX-License-Identifier: MIT
#include "common/host/windows/handle_writes.h"

#include <algorithm>

namespace pithy {

// Repeats WriteFile until nothing is left, moving on by the count each call reports, which may be
// less than the chunk.
bool writeAll(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD n = 0;
    if (!::WriteFile(handle, data, chunk, &n, nullptr)) return false;
    // Without this check, a write that takes nothing would repeat forever.
    if (n == 0) {
      ::SetLastError(ERROR_DISK_FULL);
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

}  // namespace pithy
