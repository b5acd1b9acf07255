// Windows has no account that the read-only attribute does not stop, so the body runs in this
// process as the user the tests run as.
#include "tests/support/unprivileged.h"

#include <cstdio>

namespace pithy::testing {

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
