// SPDX-License-Identifier: MIT
// Windows has no account that the read-only attribute does not stop, so the body runs in this
// process as the user the tests run as.
#include "tests/support/unprivileged.h"

#include <cstdio>

namespace pithy::testing {

// The read-only attribute stops every user, so nothing is missing for the tests that need one.
std::optional<std::string> unprivilegedUserMissing() { return std::nullopt; }

int runUnprivileged(const std::function<int()>& body) {
  int code = 121;
  try {
    code = body();
  } catch (...) {
  }
  std::fflush(nullptr);
  return code;
}

void giveToUnprivilegedUser(const std::filesystem::path&) {}

}  // namespace pithy::testing
