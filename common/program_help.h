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

// A program's help, in parts: what is true on every host, and what each host says in its own
// words (its shell, its scheduler, how a program is stopped there). Every line fits in 79
// columns, so that an 80-column console shows it unbroken.
struct ProgramHelp {
  std::string_view name;       // "PITHY"
  std::string_view arguments;  // what follows the name on the usage line; empty for none
  // What the program does: lines ending in "\n".
  std::string_view text;
  // How it is used on a POSIX host (its shells, cron, systemd) and on Windows (cmd, Task
  // Scheduler): lines ending in "\n", or empty.
  std::string_view onPosix;
  std::string_view onWindows;
  // The files it reads and writes, then its own exit codes, one "  N    meaning" entry each.
  std::string_view files;
  std::string_view exitCodes;
  // What a run stopped from outside leaves ("nothing was changed"); empty for a program that
  // changes no file.
  std::string_view whenStopped;
};

// The answer when one of the arguments (argv[1] on) asks for help or the version: printed, and the
// exit code 0. None otherwise, and nothing printed.
std::optional<int> answerHelpOrVersion(std::span<char* const> arguments, const ProgramHelp& help);

// The two answers as text, lines ending in "\n".
std::string helpText(const ProgramHelp& help);
std::string versionText(std::string_view programName);

// The host's side.
// The part of the help in this host's words: the program's own, the exit codes of a stop from
// outside (without the line end, which follows what the program's whenStopped adds) and how this
// host shows an exit code.
std::string_view hostUsage(const ProgramHelp& help);
std::string_view stopExitCodes();
std::string_view exitCodeNote();
// The line that says which arguments ask for the help and the version.
std::string_view helpSwitchesLine();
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
