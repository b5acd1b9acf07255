// SPDX-License-Identifier: MIT
// What a user may do with a file on a POSIX host: the host's own answer for the user this process
// runs as (faccessat with the effective ids: access control lists, a read-only file system), and
// for another user the permission bits read against that user's ids and groups, root allowed
// everything but executing a file without an execute bit, a read-only file system refusing
// writes to everyone.
//
// Users and groups are looked up in /etc/passwd and /etc/group themselves, not through the C
// library's name service: the programs are also built static (for the Pi), and a static program's
// name service would load the shared libraries of whichever C library the host has. A user or
// group that only a directory service knows is named by its number.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/file_facts.h"

namespace pithy {

// `mode` is R_OK, W_OK and X_OK combined; `st` is the file's stat. 0 when the user may, else the
// host's error for the refusal (EACCES; EROFS on a read-only file system).
int accessRefusal(const HostUser& user, const std::string& path, const struct stat& st, int mode);
inline bool userMayAccess(const HostUser& user, const std::string& path, const struct stat& st, int mode) {
  return accessRefusal(user, path, st, mode) == 0;
}

// The name of a user or a group, or its number where the host has no name for it.
std::string userNameOf(std::uint32_t uid);
std::string groupNameOf(std::uint32_t gid);

// A user's entry: its name and its own group.
struct UserEntry {
  std::string name;
  std::uint32_t gid = 0;
};
std::optional<UserEntry> userEntryOf(std::uint32_t uid);
// Every group a user belongs to: its own, and each group that lists it as a member.
std::vector<std::uint32_t> groupsOf(const std::string& name, std::uint32_t ownGroup);

}  // namespace pithy
