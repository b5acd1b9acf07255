// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "common/document_output.h"

namespace pithy {

// A pipe whose reader has gone makes write() fail with EPIPE instead of ending the program.
void prepareStandardOutputForDocument() { ::signal(SIGPIPE, SIG_IGN); }

StandardOutputWrite writeDocumentToStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      return StandardOutputWrite{false, error == EPIPE, std::strerror(error)};
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return StandardOutputWrite{};
}

bool standardErrorIsInteractive() { return ::isatty(STDERR_FILENO) != 0; }

std::string_view hostTextLineEnd() { return "\n"; }

}  // namespace pithy
