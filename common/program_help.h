// SPDX-License-Identifier: MIT
// --help and --version, which every program of the suite answers before it opens anything: the
// answer goes to standard output and the program ends with 0, having touched no file. Any other
// argument is left to the program (the nightly ones ignore them, as board events pass some out of
// habit). Each host adds what its own programs answer to (/? on Windows) and where the manual is.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pithy {

struct ProgramHelp {
  std::string_view name;       // "PITHY"
  std::string_view arguments;  // what follows the name on the usage line; empty for none
  // What the program does, the files it reads and writes and its exit codes: lines ending in "\n".
  std::string_view text;
};

// The answer when one of the arguments (argv[1] on) asks for help or the version: printed, and the
// exit code 0. None otherwise, and nothing printed.
std::optional<int> answerHelpOrVersion(std::span<char* const> arguments, const ProgramHelp& help);

// The two answers as text, lines ending in "\n".
std::string helpText(const ProgramHelp& help);
std::string versionText(std::string_view programName);

// The host's side.
// True for an argument that asks for help on this host beside --help ("/?" on Windows).
bool isHostHelpSwitch(std::string_view argument);
// Where the program's manual is on this host: "man PITHY", or the text beside the programs.
std::string manualLocation(std::string_view programName);
// Writes text to standard output, its line ends as the host's text files have them; a standard
// output that is closed or gone takes nothing and is no error.
void writeStandardOutput(std::string_view text);
// The same for standard error.
void writeStandardError(std::string_view text);

}  // namespace pithy
