// SPDX-License-Identifier: MIT
// What a user may do with a file on a POSIX host: the host's own answer for the user this process
// runs as (faccessat with the effective ids: access control lists, a read-only file system), and
// for another user the permission bits read against that user's ids and groups, root allowed
// everything but executing a file without an execute bit, a read-only file system refusing
// writes to everyone.
#pragma once

#include <sys/stat.h>

#include <string>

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

}  // namespace pithy
