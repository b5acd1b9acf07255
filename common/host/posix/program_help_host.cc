// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cerrno>

#include "common/program_help.h"

namespace pithy {

// Supplies the POSIX wording of the program help as fixed or argument-built text, and sends text
// to descriptors 1 and 2 through one shared write loop that bypasses stdio's buffers.
std::string_view hostUsage(const ProgramHelp& help) { return help.onPosix; }

// The signals a scheduler, a terminal or a shutdown sends, as the shell reports them (128 + N).
std::string_view stopExitCodes() {
  return "  129, 130, 143      ended by a hang-up, Ctrl-C or a request to stop (SIGHUP,\n"
         "                     SIGINT, SIGTERM)";
}

std::string_view exitCodeNote() { return ""; }

std::string_view helpSwitchesLine() {
  return "--help shows this text, --version the version; neither opens any file.\n";
}

bool isHostHelpSwitch(std::string_view) { return false; }

std::string manualLocation(std::string_view programName) { return "man " + std::string(programName); }

namespace {

void writeAll(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(descriptor, text.data(), text.size());
    // Must precede the next check, which would otherwise take an interrupted write for a failure
    // and drop the rest.
    if (n < 0 && errno == EINTR) continue;
    // Gives up silently: the callers never learn that text was lost.
    if (n <= 0) return;
    // A write may be partial: if 60 of 100 bytes go out, the next pass sends the last 40.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void writeStandardOutput(std::string_view text) { writeAll(STDOUT_FILENO, text); }

void writeStandardError(std::string_view text) { writeAll(STDERR_FILENO, text); }

}  // namespace pithy
