// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>

#include "common/program_help.h"

namespace pithy {

// Windows programs answer /? as well as --help.
bool isHostHelpSwitch(std::string_view argument) { return argument == "/?" || argument == "-?"; }

// The ZIP holds the manual pages as text beside the programs.
std::string manualLocation(std::string_view programName) {
  return "manual\\" + std::string(programName) + ".TXT, beside " + std::string(programName) + ".exe";
}

namespace {

// Text files on Windows end their lines in CR LF; the bytes go out as they are (no code page).
void writeWithLineEnds(DWORD standardHandle, std::string_view text) {
  const HANDLE output = ::GetStdHandle(standardHandle);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  std::string bytes;
  for (const char c : text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
  }
  DWORD written = 0;
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (!::WriteFile(output, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                     nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

}  // namespace

void writeStandardOutput(std::string_view text) { writeWithLineEnds(STD_OUTPUT_HANDLE, text); }

void writeStandardError(std::string_view text) { writeWithLineEnds(STD_ERROR_HANDLE, text); }

}  // namespace pithy
