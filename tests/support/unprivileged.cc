#include "tests/support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace pithy::testing {

int runUnprivileged(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(unprivilegedGid) != 0 || ::setuid(unprivilegedUid) != 0) {
        ::_exit(120);
      }
    }
    int code = 121;
    try {
      code = body();
    } catch (...) {
    }
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void giveToUnprivilegedUser(const std::filesystem::path& path) {
  if (::geteuid() == 0) (void)!::chown(path.c_str(), unprivilegedUid, unprivilegedGid);
}

}  // namespace pithy::testing
