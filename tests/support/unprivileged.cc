// SPDX-License-Identifier: MIT
#include "tests/support/unprivileged.h"

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace pithy::testing {
namespace {

// The scratch folder of the program copies: mode 755 under the system's temporary folder,
// removed by the process that made it (not by the children forked from it).
class ProgramCopies {
 public:
  std::string copyOf(const std::string& program) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return copyLocked(program);
  }

  ~ProgramCopies() {
    if (folder_.empty() || ::getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  // A cross build's program is a start script, "#!/bin/sh\nexec EMULATOR 'PROGRAM' "$@"\n", that
  // runs the real program under the emulator: the copy is a script of the same shape that runs a
  // copy of the real program.
  static constexpr std::string_view startScriptOpening = "#!/bin/sh\nexec ";

  std::string copyLocked(const std::string& program) {
    const auto found = copies_.find(program);
    if (found != copies_.end()) return found->second;
    if (folder_.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "pithy-programs-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for the programs");
      folder_ = pattern;
      owner_ = ::getpid();
      std::filesystem::permissions(folder_, std::filesystem::perms(0755));
    }
    std::string bytes = readFile(program);
    std::filesystem::path copy = folder_ / std::filesystem::path(program).filename();
    if (bytes.starts_with(startScriptOpening)) {
      const std::size_t from = bytes.find('\'');
      const std::size_t to = from == std::string::npos ? from : bytes.find('\'', from + 1);
      if (to == std::string::npos) throw std::runtime_error("cannot read the start script " + program);
      const std::string realProgram = bytes.substr(from + 1, to - from - 1);
      bytes.replace(from + 1, to - from - 1, copyLocked(realProgram));
      copy += ".sh";
    }
    // Written through a descriptor no child inherits: a process forked meanwhile would keep the
    // copy open for writing, and no one could run it.
    const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (out < 0 || bytes.empty()) throw std::runtime_error("cannot copy " + program);
    const bool written = ::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (::close(out) != 0 || !written) throw std::runtime_error("cannot copy " + program);
    return copies_[program] = copy.string();
  }

  std::mutex mutex_;
  std::filesystem::path folder_;
  pid_t owner_ = 0;
  std::map<std::string, std::string> copies_;
};

ProgramCopies programCopies;

}  // namespace

bool becomeUnprivileged() { return becomeUser(HostUser{}); }

bool becomeUser(const HostUser& user) {
  if (::geteuid() != 0) return true;
  std::array<gid_t, 16> groups{};
  if (user.groups.size() > groups.size()) return false;
  std::copy(user.groups.begin(), user.groups.end(), groups.begin());
  return ::setgroups(user.groups.size(), groups.data()) == 0 && ::setgid(user.gid) == 0 &&
         ::setuid(user.uid) == 0;
}

std::optional<std::string> unprivilegedUserMissing() {
  static const std::optional<std::string> reason = []() -> std::optional<std::string> {
    if (::geteuid() != 0) return std::nullopt;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return "cannot start a process to switch users in";
    if (child == 0) ::_exit(becomeUnprivileged() ? 0 : 1);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    return "no unprivileged user: root cannot switch to uid " + std::to_string(unprivilegedUid) +
           " and gid " + std::to_string(unprivilegedGid) + " here (a user namespace that maps root alone?)";
  }();
  return reason;
}

int runUnprivileged(const std::function<int()>& body) { return runAs(HostUser{}, body); }

int runAs(const HostUser& user, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::chdir("/") != 0 || !becomeUser(user)) ::_exit(120);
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

std::string programForUnprivilegedUser(const std::string& program) {
  if (::geteuid() != 0) return program;
  return programCopies.copyOf(program);
}

}  // namespace pithy::testing
