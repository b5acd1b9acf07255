// SPDX-License-Identifier: MIT
// Running a built program as a sysop's batch file would: in a board folder, with its keys on
// standard input and its console text captured from standard output, under a time limit, and if
// asked as the unprivileged user nobody (the same drop setpriv --reuid=nobody --regid=nogroup
// --clear-groups makes: supplementary groups cleared, then group, then user).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/unprivileged.h"

namespace pithy::testing {

struct ProgramRun {
  int exitCode = -1;      // -1 when the program did not exit by itself
  int signal = 0;         // the signal that ended it, if one did
  bool timedOut = false;  // killed at the time limit
  std::string output;     // standard output and standard error together
  double seconds = 0;

  // The output as lines, line feeds removed.
  std::vector<std::string> lines() const;
  // True when some line begins with "Runtime error N".
  bool reportsRuntimeError(int number) const;
};

struct ProgramOptions {
  std::vector<std::string> arguments;  // argv[1] on
  std::string keys;                    // standard input; it ends after these bytes
  double timeLimitSeconds = 60;        // the program is killed after this
  bool unprivileged = false;
  // Runs as this user instead of nobody (root only), with the program copied where it may run it.
  std::optional<HostUser> user;
  // NAME=value entries added to the program's environment.
  std::vector<std::string> environment;
  // Asked about every millisecond while the program runs, with its process id; true kills it
  // with SIGKILL.
  std::function<bool(int pid)> killWhen;
};

ProgramRun runProgram(const std::string& program, const std::filesystem::path& folder,
                      const ProgramOptions& options = {});

// Many runs at once (several programs wait out their tones and pauses in real time).
struct ProgramJob {
  std::string program;
  std::filesystem::path folder;
  ProgramOptions options;
};
// How far a running process has read into its open file whose path ends in `name`, from the
// file position the host reports for the descriptor; none when it has no such file open.
std::optional<long long> readPosition(int pid, std::string_view name);

std::vector<ProgramRun> runProgramsSideBySide(const std::vector<ProgramJob>& jobs, unsigned atOnce = 32);

}  // namespace pithy::testing
