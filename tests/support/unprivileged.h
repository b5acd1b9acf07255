// SPDX-License-Identifier: MIT
// Running a piece of a test as an ordinary user. The tests run as root in CI, and root ignores
// permission bits, so a read-only file or folder only shows its effect in a process that has
// dropped to the unprivileged user nobody (uid 65534, group nogroup 65534) first.
//
// The checkout, and with it the build folder, may lie in a folder that only root may enter
// (/root/src, a mktemp -d folder): the unprivileged user then reaches neither the built programs
// nor the folder the tests were started in. So its processes start in /, and a program it runs
// is a copy in a scratch folder that anyone may enter.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pithy::testing {

inline constexpr unsigned unprivilegedUid = 65534;
inline constexpr unsigned unprivilegedGid = 65534;

// A user of this host by number, with its own group and the other groups it belongs to. The
// numbers need no entry in /etc/passwd or /etc/group, so a test that runs as root can make up a
// board's user, the board's group and a sysop who is a member of it. Nobody, with no other
// group, unless told otherwise.
struct HostUser {
  unsigned uid = unprivilegedUid;
  unsigned gid = unprivilegedGid;
  std::vector<unsigned> groups;  // besides gid; at most 16
};

// Why nothing can run as the unprivileged user here (root that cannot become uid 65534, as in a
// user namespace that maps root alone), or nothing when it can. A test that needs it skips with
// this reason.
std::optional<std::string> unprivilegedUserMissing();

// Runs `body` in a child process as nobody (or as the current user when that is not root),
// started in /, and returns the exit code the body returned; -1 when the child did not end by
// itself.
int runUnprivileged(const std::function<int()>& body);

// Drops the process to nobody (nothing when not root); false when the host refuses.
bool becomeUnprivileged();

// Drops the process to `user` (nothing when not root): the groups first, then the group, then the
// user, as setpriv does; false when the host refuses. Allocates nothing, so that the child of a
// process with threads may call it between fork and exec.
bool becomeUser(const HostUser& user);

// Runs `body` as runUnprivileged does, as `user`.
int runAs(const HostUser& user, const std::function<int()>& body);

// Hands a file or folder to the user that runUnprivileged runs as (nothing when not root).
void giveToUnprivilegedUser(const std::filesystem::path& path);

// The built program at `program` as the unprivileged user may run it: the program itself when
// not root, else a copy in a scratch folder that anyone may enter (made once per test process
// and removed at its end).
std::string programForUnprivilegedUser(const std::string& program);

}  // namespace pithy::testing
