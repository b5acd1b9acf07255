// SPDX-License-Identifier: MIT
// File facts on a POSIX host: lstat and stat for the kind, the identity (device and inode), the
// links and the owner; what a user may do, for this process's user as the host answers it
// (faccessat with the effective ids, as the open of a run would be judged), for another user by
// the permission bits (user_rights.h). A symbolic link is followed as the replacement of a file
// follows it, link by link, so the target named is the file a run writes.
#include "common/file_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "common/dos_path.h"
#include "common/host/posix/symbolic_links.h"
#include "common/host/posix/user_rights.h"
#include "common/utf8_to_cp437.h"

namespace pithy {
namespace {

FileKind kindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return FileKind::regular;
  if (S_ISDIR(st.st_mode)) return FileKind::folder;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FileKind::device;
  return FileKind::other;
}

// A name as a shell reads it back: bare when it holds only characters no shell takes as its own,
// else in single quotes.
std::string shellWord(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789/._-+:,@%") == std::string::npos;
  if (plain) return text;
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

HostUser processUser() {
  HostUser user;
  user.uid = ::geteuid();
  user.gid = ::getegid();
  user.name = userNameOf(user.uid);
  user.groupName = groupNameOf(user.gid);
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 0));
  const int got = count > 0 ? ::getgroups(count, groups.data()) : 0;
  user.groups.assign(groups.begin(), groups.begin() + (got > 0 ? got : 0));
  user.groups.push_back(user.gid);
  user.asksItself = true;
  return user;
}

HostUser boardUserOf(const std::string& hostFolder) {
  HostUser me = processUser();
  struct stat st;
  if (::stat(hostFolder.c_str(), &st) != 0) return me;
  me.groupName = groupNameOf(st.st_gid);
  if (st.st_uid == me.uid) return me;
  HostUser owner;
  owner.uid = st.st_uid;
  owner.name = userNameOf(st.st_uid);
  owner.groupName = groupNameOf(st.st_gid);
  owner.asksItself = false;
  if (const std::optional<UserEntry> entry = userEntryOf(st.st_uid)) {
    owner.gid = entry->gid;
    owner.groups = groupsOf(entry->name, entry->gid);
  } else {
    owner.gid = st.st_gid;
    owner.groups = {st.st_gid};
  }
  return owner;
}

// The asking user's rights are the host's own answer, which needs none of its ids or names.
FileFacts fileFacts(const std::string& hostName) { return fileFacts(hostName, HostUser{}); }

FileFacts fileFacts(const std::string& hostName, const HostUser& user) {
  FileFacts facts;
  struct stat st;
  facts.symbolicLink = ::lstat(hostName.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  facts.target = hostFullPath(facts.symbolicLink ? resolveLinks(hostName) : hostName);
  if (::stat(hostName.c_str(), &st) != 0) return facts;
  facts.kind = kindOf(st);
  facts.size = static_cast<std::uint64_t>(st.st_size);
  facts.links = static_cast<unsigned>(st.st_nlink);
  facts.modifiedSeconds = static_cast<std::int64_t>(st.st_mtime);
  facts.noWriteBit = S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
  facts.readable = userMayAccess(user, hostName, st, R_OK);
  facts.writable = userMayAccess(user, hostName, st, W_OK);
  facts.ownerKnown = true;
  facts.ownerUid = st.st_uid;
  facts.ownerName = userNameOf(st.st_uid);
  facts.identity =
      FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
  return facts;
}

std::string folderOf(const std::string& hostName) {
  const std::size_t slash = hostName.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostName.substr(0, slash);
}

FolderState folderState(const std::string& hostFolder) { return folderState(hostFolder, HostUser{}); }

FolderState folderState(const std::string& hostFolder, const HostUser& user) {
  struct stat st;
  if (::stat(hostFolder.c_str(), &st) != 0) return FolderState::missing;
  if (!S_ISDIR(st.st_mode)) return FolderState::notAFolder;
  return userMayAccess(user, hostFolder, st, W_OK | X_OK) ? FolderState::takesNewFiles
                                                          : FolderState::readOnly;
}

// Names on a POSIX host are UTF-8 by custom; a name that is not stays byte for byte.
std::string hostNameForConsole(const std::string& hostName) { return utf8ToCp437(hostName); }

std::string commandToRestore(FileRight right, const std::string& hostName) {
  return std::string(right == FileRight::read ? "chmod u+r " : "chmod u+w ") + shellWord(hostName);
}

std::string commandToGiveTo(const HostUser& user, const std::string& hostName) {
  return "chown " + shellWord(user.name + ":" + user.groupName) + " " + shellWord(hostName);
}

}  // namespace pithy
