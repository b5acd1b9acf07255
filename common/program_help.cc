// SPDX-License-Identifier: MIT
#include "common/program_help.h"

#include "common/version.h"

namespace pithy {
namespace {

// Looks through a program's arguments for a help or version switch, writes the matching text to
// standard output and gives exit code 0. The help text is joined from the program's own parts and
// the host's wording.
bool asksForHelp(std::string_view argument) { return argument == "--help" || isHostHelpSwitch(argument); }

}  // namespace

std::string helpText(const ProgramHelp& help) {
  std::string text = "Usage: " + std::string(help.name);
  if (!help.arguments.empty()) text.append(" ").append(help.arguments);
  text.append("\n\n").append(help.text);
  if (const std::string_view usage = hostUsage(help); !usage.empty()) text.append("\n").append(usage);
  text.append("\n").append(help.files);
  text.append("\nExit codes:\n").append(help.exitCodes).append(stopExitCodes());
  // The stop codes come without a line end, so this addition continues their last line, and the
  // next append ends it.
  if (!help.whenStopped.empty()) text.append("; ").append(help.whenStopped);
  text.append("\n").append(exitCodeNote());
  text.append("\n").append(helpSwitchesLine());
  text.append("Manual: ").append(manualLocation(help.name)).append("\n");
  return text;
}

std::string versionText(std::string_view programName) {
  return std::string(programName) + " " + std::string(suiteVersion) +
         "\nCopyright (c) 2026 The PITHY authors\n"
         "MIT licence: free to use, copy, change and pass on, without warranty (LICENSE).\n";
}

std::optional<int> answerHelpOrVersion(std::span<char* const> arguments, const ProgramHelp& help) {
  // The first switch wins: "--version --help" prints the version only, and other arguments are
  // passed over.
  for (const char* argument : arguments) {
    // A string_view must not be built from a null pointer, so this test comes before both
    // comparisons.
    if (argument == nullptr) continue;
    if (asksForHelp(argument)) {
      writeStandardOutput(helpText(help));
      return 0;
    }
    if (std::string_view(argument) == "--version") {
      writeStandardOutput(versionText(help.name));
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace pithy
