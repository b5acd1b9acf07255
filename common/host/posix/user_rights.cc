// SPDX-License-Identifier: MIT
#include "common/host/posix/user_rights.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <vector>

namespace pithy {
namespace {

// Only EROFS counts. Any other failure of this probe, which tests the process's own effective
// rights, returns false and leaves the answer to the permission bits.
bool onReadOnlyFileSystem(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EROFS;
}

// Exactly one triplet decides: the owner's, else the group's, else the others'. With mode 0470 the
// owner is refused W_OK (4 & 2 is 0) although the group may write. Uid 0 skips the triplets, but
// to execute a non-directory it still needs at least one x bit set.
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
  // Tested before the bits, so a write on a read-only file system gives EROFS even where the bits
  // would refuse it too.
  if ((mode & W_OK) != 0 && onReadOnlyFileSystem(path)) return EROFS;
  return bitsAllow(user, st, mode) ? 0 : EACCES;
}

namespace {

// The fields of each line of a colon-separated database such as /etc/passwd, to `each`, which
// returns true to stop.
template <typename Each>
void forEachEntry(const char* path, Each&& each) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t colon; (colon = line.find(':', start)) != std::string::npos; start = colon + 1) {
      fields.push_back(line.substr(start, colon - start));
    }
    // The text after the last colon is a field too, empty when the line ends in a colon.
    fields.push_back(line.substr(start));
    // Shorter lines are skipped, so callbacks may index fields 0 to 3 unchecked.
    if (fields.size() >= 4 && each(fields)) return;
  }
}

std::optional<std::uint32_t> numberOf(const std::string& text) {
  // Ten digits are enough for 4294967295 and keep std::stoull from overflowing; 9999999999 gets
  // through here and is refused by the range check below.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const unsigned long long value = std::stoull(text);
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

constexpr const char* passwdFile = "/etc/passwd";
constexpr const char* groupFile = "/etc/group";

}  // namespace

std::optional<UserEntry> userEntryOf(std::uint32_t uid) {
  std::optional<UserEntry> found;
  forEachEntry(passwdFile, [&](const std::vector<std::string>& fields) {
    // A malformed number yields nullopt, which equals no uid, so the line is passed over.
    if (numberOf(fields[2]) != uid) return false;
    const std::optional<std::uint32_t> gid = numberOf(fields[3]);
    found = UserEntry{fields[0], gid.value_or(0)};
    return true;
  });
  return found;
}

std::string userNameOf(std::uint32_t uid) {
  const std::optional<UserEntry> entry = userEntryOf(uid);
  return entry ? entry->name : std::to_string(uid);
}

std::string groupNameOf(std::uint32_t gid) {
  // The decimal number stands in when no line matches.
  std::string name = std::to_string(gid);
  forEachEntry(groupFile, [&](const std::vector<std::string>& fields) {
    if (numberOf(fields[2]) != gid) return false;
    name = fields[0];
    return true;
  });
  return name;
}

std::vector<std::uint32_t> groupsOf(const std::string& name, std::uint32_t ownGroup) {
  std::vector<std::uint32_t> groups{ownGroup};
  forEachEntry(groupFile, [&](const std::vector<std::string>& fields) {
    const std::optional<std::uint32_t> gid = numberOf(fields[2]);
    // The own group is already first in the list, so its line must not add it again.
    if (!gid || *gid == ownGroup) return false;
    const std::string& members = fields[3];
    for (std::size_t start = 0; start <= members.size();) {
      // Without a further comma this is the end of the text: in "ann,bob" the second name spans 4
      // to 7, then start becomes 8 and the loop ends.
      const std::size_t comma = std::min(members.find(',', start), members.size());
      if (members.substr(start, comma - start) == name) {
        groups.push_back(*gid);
        break;
      }
      start = comma + 1;
    }
    // Goes on to the next line, as a user can be a member of several groups.
    return false;
  });
  return groups;
}

}  // namespace pithy
