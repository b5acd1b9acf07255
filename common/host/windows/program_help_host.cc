// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>

#include "common/program_help.h"

namespace pithy {

std::string_view hostUsage(const ProgramHelp& help) { return help.onWindows; }

// How a console program is stopped on Windows; the codes are those of the signals on Linux.
std::string_view stopExitCodes() {
  return "  129, 130, 143      its console window was closed, Ctrl-C or Ctrl-Break, or\n"
         "                     Windows shut down";
}

// Where a sysop reads an exit code on Windows, and in which base.
std::string_view exitCodeNote() {
  return "\nIn a Command Prompt, echo %ERRORLEVEL% shows the exit code of the program\n"
         "before it; Task Scheduler's Last Run Result shows it in hexadecimal (0x2 is 2,\n"
         "0x4B is 75, 0x82 is 130).\n";
}

std::string_view helpSwitchesLine() {
  return "/? or --help shows this text, --version the version; neither opens any file.\n";
}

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
