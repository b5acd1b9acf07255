// SPDX-License-Identifier: MIT
// File facts on a POSIX host: lstat and stat for the kind, the identity (device and inode) and the
// links; faccessat with the effective ids for what this user may do, as the open of a run would
// be judged (a read-only file system refuses writes too). A symbolic link is followed as the
// replacement of a file follows it, link by link, so the target named is the file a run writes.
#include "common/file_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/dos_path.h"
#include "common/host/posix/symbolic_links.h"
#include "common/utf8_to_cp437.h"

namespace pithy {
namespace {

bool mayAccess(const std::string& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

FileKind kindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return FileKind::regular;
  if (S_ISDIR(st.st_mode)) return FileKind::folder;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FileKind::device;
  return FileKind::other;
}

}  // namespace

FileFacts fileFacts(const std::string& hostName) {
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
  facts.readable = mayAccess(hostName, R_OK);
  facts.writable = mayAccess(hostName, W_OK);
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

FolderState folderState(const std::string& hostFolder) {
  struct stat st;
  if (::stat(hostFolder.c_str(), &st) != 0) return FolderState::missing;
  if (!S_ISDIR(st.st_mode)) return FolderState::notAFolder;
  return mayAccess(hostFolder, W_OK | X_OK) ? FolderState::takesNewFiles : FolderState::readOnly;
}

// Names on a POSIX host are UTF-8 by custom; a name that is not stays byte for byte.
std::string hostNameForConsole(const std::string& hostName) { return utf8ToCp437(hostName); }

}  // namespace pithy
