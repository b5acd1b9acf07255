// SPDX-License-Identifier: MIT
// Writing a whole buffer to a file handle on Windows, for every file the suite writes through a
// handle of its own (host_files.cc, backup_file.cc).
#pragma once

#include <windows.h>

#include <cstddef>

namespace pithy {

// Writes `size` bytes, in pieces a single WriteFile takes. False on a failure, with the reason in
// GetLastError(): the system's, or ERROR_DISK_FULL for a write that took nothing.
bool writeAll(HANDLE handle, const char* data, std::size_t size);

}  // namespace pithy
