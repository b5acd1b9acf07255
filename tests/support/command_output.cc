// SPDX-License-Identifier: MIT
#include "tests/support/command_output.h"

#include <cstdio>

namespace pithy::testing {

// Reads the command's output through a pipe until it ends, keeping zero bytes; the command's exit
// status is dropped.
std::string commandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

}  // namespace pithy::testing
