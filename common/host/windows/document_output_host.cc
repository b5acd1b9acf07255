// SPDX-License-Identifier: MIT
#include <windows.h>

#include <algorithm>
#include <string>

#include "common/document_output.h"

namespace pithy {
namespace {

// Writes a document's bytes to standard output untranslated and puts a Windows error into words
// for the result. The write loop passes its error to reasonOf and flags a closed pipe separately,
// so a caller can tell it from other failures.
std::string reasonOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE: return "the pipe is closed";
    case ERROR_ACCESS_DENIED: return "access is denied";
    default: return "Windows error " + std::to_string(error);
  }
}

// GetConsoleMode succeeds only on a console handle, so a file or a pipe gives false here.
bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace

// Windows has no signal for a closed pipe: a write to one fails with its error.
void prepareStandardOutputForDocument() {}

StandardOutputWrite writeDocumentToStandardOutput(std::string_view bytes) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE)
    return StandardOutputWrite{false, false, "there is none"};
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile counts in a DWORD, so a piece is at most 1 MiB: 2.5 MiB goes out as 1, 1 and 0.5
    // when each write takes its whole piece.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!::WriteFile(output, bytes.data(), chunk, &written, nullptr) || written == 0) {
      const DWORD error = ::GetLastError();
      return StandardOutputWrite{false, error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE,
                                 reasonOf(error)};
    }
    // A write may take less than its chunk; the next round resumes after the bytes taken.
    bytes.remove_prefix(written);
  }
  return StandardOutputWrite{};
}

bool standardErrorIsInteractive() { return isConsole(::GetStdHandle(STD_ERROR_HANDLE)); }

std::string_view hostTextLineEnd() { return "\r\n"; }

}  // namespace pithy
