// SPDX-License-Identifier: MIT
#include "common/host/posix/user_rights.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace pithy {
namespace {

bool onReadOnlyFileSystem(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EROFS;
}

bool bitsAllow(const HostUser& user, const struct stat& st, int mode) {
  if (user.uid == 0) return (mode & X_OK) == 0 || S_ISDIR(st.st_mode) || (st.st_mode & 0111) != 0;
  unsigned bits = st.st_mode & 07;
  if (st.st_uid == user.uid) {
    bits = (st.st_mode >> 6) & 07;
  } else if (std::find(user.groups.begin(), user.groups.end(), st.st_gid) != user.groups.end()) {
    bits = (st.st_mode >> 3) & 07;
  }
  // R_OK, W_OK and X_OK are the bits 4, 2 and 1 of a permission triplet.
  return (bits & static_cast<unsigned>(mode)) == static_cast<unsigned>(mode);
}

}  // namespace

int accessRefusal(const HostUser& user, const std::string& path, const struct stat& st, int mode) {
  if (user.asksItself) return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
  if ((mode & W_OK) != 0 && onReadOnlyFileSystem(path)) return EROFS;
  return bitsAllow(user, st, mode) ? 0 : EACCES;
}

std::string userNameOf(std::uint32_t uid) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

std::string groupNameOf(std::uint32_t gid) {
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
  return std::to_string(gid);
}

}  // namespace pithy
