// SPDX-License-Identifier: MIT
#include "common/host_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "common/dos_path.h"
#include "common/file_facts.h"
#include "common/host/posix/disk_flush.h"
#include "common/host/posix/symbolic_links.h"
#include "common/host/posix/user_rights.h"

namespace pithy {
namespace {

// The header keeps a host-neutral descriptor; on this host it is always an int file descriptor.
int descriptorOf(std::intptr_t fd) { return static_cast<int>(fd); }

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A regular file that nobody may write is read-only, as the DOS attribute is, also for root,
// whom the host lets write anything.
bool isReadOnlyFile(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

// Opens an existing file; a directory is refused as DOS refuses it, and so is a read-only file
// opened for writing.
// A named pipe or a socket is no file of the board: opening one would wait for a peer forever.
bool isPipeOrSocket(const struct stat& st) { return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode); }

// Opens without waiting (a named pipe would otherwise block the open), then reads and writes as
// usual.
int openWithoutWaiting(const char* path, int flags) {
  const int fd = openRetrying(path, flags | O_NONBLOCK);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int openExisting(std::string_view dosName, const std::string& hostName, int flags) {
  const int fd = openWithoutWaiting(hostName.c_str(), flags);
  if (fd < 0) failFileAccess(errno, FileAccess::open, dosName, hostName);
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  if (known && (S_ISDIR(st.st_mode) || isPipeOrSocket(st))) {
    ::close(fd);
    failFileAccess(EISDIR, FileAccess::open, dosName, hostName);
  }
  if (known && (flags & O_ACCMODE) != O_RDONLY && isReadOnlyFile(st)) {
    ::close(fd);
    failFileAccess(EACCES, FileAccess::open, dosName, hostName);
  }
  return fd;
}

// Reads until the buffer is full or the file ends; a failure is a RuntimeError.
std::size_t readFully(int fd, std::span<char> buffer, std::string_view dosName, const std::string& hostName) {
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      failFileAccess(errno, FileAccess::read, dosName, hostName);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// The names of the temporary files alive in this process, kept in fixed storage so that a signal
// handler can remove them without allocating.
struct TemporaryFileTable {
  static constexpr std::size_t slots = 8;
  std::array<std::array<char, PATH_MAX>, slots> names{};
  std::array<volatile sig_atomic_t, slots> used{};

  void add(const std::string& name) {
    for (std::size_t i = 0; i < slots; ++i) {
      if (used[i]) continue;
      const std::size_t n = std::min(name.size(), names[i].size() - 1);
      std::memcpy(names[i].data(), name.data(), n);
      names[i][n] = '\0';
      used[i] = 1;
      return;
    }
  }
  void remove(const std::string& name) {
    for (std::size_t i = 0; i < slots; ++i) {
      if (used[i] && name == names[i].data()) used[i] = 0;
    }
  }
};

TemporaryFileTable temporaryFiles;

// Starts sending a finished file's contents to the disk without waiting, where the host can: the
// files of a run then travel to the disk together, and the flush of each, just before the renames,
// waits for less. A failure here shows again at that flush, which reports it.
void startWriteback(int fd) {
#ifdef __linux__
  (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
#endif
}

// Makes the renames in a folder durable. A folder that this user may search but not read cannot
// be opened to flush: its renames stay as durable as the file system makes them.
int flushFolder(const std::string& folder) {
  const int fd = openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return 0;
  const int error = flushToDisk(fd);
  ::close(fd);
  return error;
}

// The replacements under way in this process, with the folder of each, and the folders whose
// renames are not yet flushed. A commit leaves the flush of its folder to the last replacement
// under way in the same folder, so that a run that puts several files in place together flushes
// each folder once, after its last rename; a replacement dropped without its commit still
// flushes what the commits before it left.
class FolderFlushes {
 public:
  void begin(const void* file, std::string folder) { underWay_.emplace_back(file, std::move(folder)); }

  // The replacement is over, renamed or not: the folder that is now due for its flush, if any.
  std::optional<std::string> end(const void* file, bool renamed) {
    const auto entry =
        std::find_if(underWay_.begin(), underWay_.end(), [&](const auto& e) { return e.first == file; });
    if (entry == underWay_.end()) return std::nullopt;
    std::string folder = std::move(entry->second);
    underWay_.erase(entry);
    if (renamed && std::find(unflushed_.begin(), unflushed_.end(), folder) == unflushed_.end()) {
      unflushed_.push_back(folder);
    }
    const auto pending = std::find(unflushed_.begin(), unflushed_.end(), folder);
    const bool othersInFolder =
        std::any_of(underWay_.begin(), underWay_.end(), [&](const auto& e) { return e.second == folder; });
    if (pending == unflushed_.end() || othersInFolder) return std::nullopt;
    unflushed_.erase(pending);
    return folder;
  }

 private:
  std::vector<std::pair<const void*, std::string>> underWay_;
  std::vector<std::string> unflushed_;
};

FolderFlushes folderFlushes;

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The file that will hold the new contents of an atomic replacement, in the target's folder so
// that the rename stays on one file system: unnamed (O_TMPFILE) where the file system and /proc
// allow linking it in later, else under a hidden temporary name. On failure `fd` is -1 and
// `error` holds the host's error.
struct BesideFile {
  int fd = -1;
  int error = 0;
  // The hidden name; for an unnamed file the stem of the name it gets at the commit.
  std::string name;
  bool named = false;
};

BesideFile createBeside(const std::string& folder, const std::string& base, mode_t mode) {
  BesideFile file;
  file.name = folder + "." + base + ".new-";
  if (::access("/proc/self/fd", X_OK) == 0) {
    file.fd = openRetrying(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY, mode);
    if (file.fd >= 0) {
      ::fchmod(file.fd, mode);
      return file;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      file.error = errno;
      return file;
    }
  }
  file.name += "XXXXXX";
  file.fd = ::mkostemp(file.name.data(), O_CLOEXEC);
  if (file.fd < 0) {
    file.error = errno;
    return file;
  }
  file.named = true;
  temporaryFiles.add(file.name);
  ::fchmod(file.fd, mode);
  return file;
}

void dropBeside(BesideFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  if (!file.named) return;
  ::unlink(file.name.c_str());
  temporaryFiles.remove(file.name);
}

// The errors of a folder that takes no new file from this user (no write or search right, a
// full disk or quota), while its files may still be written.
bool folderRefusesNewFiles(int error) {
  return error == EACCES || error == EPERM || error == ENOSPC || error == EDQUOT;
}

// The file is the root of a mount of its own (a single file bind-mounted into the folder, as
// containers do with configuration files): a rename over it fails, so it is never replaced.
bool isMountedOnItsOwn(const std::string& path) {
#ifdef STATX_ATTR_MOUNT_ROOT
  struct statx st {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &st) != 0) return false;
  return (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#else
  (void)path;
  return false;
#endif
}

// The extended attributes of a file (a POSIX access control list, a security label, a user's
// own), by name, through `list` and `get`; none where the file system keeps none. Nothing when
// they cannot all be read.
template <typename List, typename Get>
std::optional<std::vector<std::pair<std::string, std::string>>> readAttributes(List list, Get get) {
  std::vector<std::pair<std::string, std::string>> attributes;
#ifdef __linux__
  std::string names;
  for (;;) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP || errno == ENOSYS) return attributes;
      return std::nullopt;
    }
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = list(names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return std::nullopt;
  }
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.c_str() + at);
    at += name.size() + 1;
    std::string value;
    for (;;) {
      const ssize_t size = get(name.c_str(), nullptr, 0);
      if (size < 0) return std::nullopt;
      value.resize(static_cast<std::size_t>(size));
      const ssize_t got = get(name.c_str(), value.data(), value.size());
      if (got >= 0) {
        value.resize(static_cast<std::size_t>(got));
        break;
      }
      if (errno != ERANGE) return std::nullopt;
    }
    attributes.emplace_back(name, std::move(value));
  }
  std::sort(attributes.begin(), attributes.end());
#else
  (void)list;
  (void)get;
#endif
  return attributes;
}

// True when the new file holds the same extended attributes as the target. A file with an access
// control list, for one, shows its mask in the group bits: a new file with the same bits and no
// list would let the whole group in.
bool sameExtendedAttributes(int fd, const std::string& targetName) {
#ifdef __linux__
  const auto target = readAttributes(
      [&](char* list, std::size_t size) { return ::listxattr(targetName.c_str(), list, size); },
      [&](const char* name, void* value, std::size_t size) {
        return ::getxattr(targetName.c_str(), name, value, size);
      });
  const auto created = readAttributes(
      [&](char* list, std::size_t size) { return ::flistxattr(fd, list, size); },
      [&](const char* name, void* value, std::size_t size) { return ::fgetxattr(fd, name, value, size); });
  return target && created && *target == *created;
#else
  (void)fd;
  (void)targetName;
  return true;
#endif
}

bool sameOwnerGroupAndMode(const struct stat& a, const struct stat& b) {
  return a.st_uid == b.st_uid && a.st_gid == b.st_gid && (a.st_mode & 07777) == (b.st_mode & 07777);
}

// Gives a new file the target's owner, group and permission bits, where this user may (root, or
// the owner giving it a group he belongs to), and tells whether the new file is now to everyone
// else what the target was: the same owner, group, bits and extended attributes, on the same
// file system. The host's answer is checked, not assumed: a network file system may map owners,
// and a group that is not one of the user's own is refused.
bool takeTargetIdentity(int fd, const struct stat& target, const std::string& targetName) {
  struct stat created {};
  if (::fstat(fd, &created) != 0 || created.st_dev != target.st_dev) return false;
  if (created.st_uid != target.st_uid || created.st_gid != target.st_gid) {
    const uid_t owner = created.st_uid == target.st_uid ? static_cast<uid_t>(-1) : target.st_uid;
    const gid_t group = created.st_gid == target.st_gid ? static_cast<gid_t>(-1) : target.st_gid;
    if (::fchown(fd, owner, group) != 0) return false;
  }
  // After the owner: a new owner or group clears the set-user-ID and set-group-ID bits.
  if (::fchmod(fd, target.st_mode & 07777) != 0) return false;
  if (::fstat(fd, &created) != 0 || !sameOwnerGroupAndMode(created, target)) return false;
  return sameExtendedAttributes(fd, targetName);
}

// A new file beside an existing target that can stand in its place exactly, or none (fd -1, and
// `error` set when the folder failed otherwise than by refusing a new file).
BesideFile newFileLikeTarget(const std::string& folder, const std::string& base, const struct stat& target,
                             const std::string& targetName) {
  if (target.st_nlink != 1 || isMountedOnItsOwn(targetName)) return {};
  BesideFile file = createBeside(folder, base, target.st_mode & 07777);
  if (file.fd < 0) {
    if (folderRefusesNewFiles(file.error)) file.error = 0;
    return file;
  }
  if (!takeTargetIdentity(file.fd, target, targetName)) dropBeside(file);
  return file;
}

// Takes, before anything is written, the blocks that a file written in place needs beyond its
// present end, without changing its length or contents, so that a full disk fails the run while
// every file is as it was. A file that does not grow needs none; a file system that cannot take
// them in advance leaves the growth to the write. 0 when done, else the host's error.
int reserveRoom(int fd, std::size_t length) {
#ifdef __linux__
  struct stat st {};
  if (::fstat(fd, &st) != 0 || static_cast<std::uintmax_t>(st.st_size) >= length) return 0;
  while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, st.st_size, static_cast<off_t>(length) - st.st_size) != 0) {
    if (errno == EINTR) continue;
    if (errno == ENOSPC || errno == EDQUOT) return errno;
    return 0;
  }
#else
  (void)fd;
  (void)length;
#endif
  return 0;
}

// Writes a file over with new contents: all of them in one write from the first byte, then the
// length cut to theirs where the old contents were longer, then the disk. A reader meanwhile sees
// the old contents, the new ones, or for a moment new ones followed by the rest of the old,
// never an empty file, and a file that does not grow needs no new block. 0 when done, else the
// host's error.
int writeOver(int fd, std::string_view bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + sent, bytes.size() - sent, static_cast<off_t>(sent));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    sent += static_cast<std::size_t>(n);
  }
  if (static_cast<std::uintmax_t>(st.st_size) > bytes.size()) {
    while (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
      if (errno != EINTR) return errno;
    }
  }
  return flushToDisk(fd);
}

// The refusal a replacement of an existing target meets before it makes anything: a folder, a
// target that `user` may not write, a file nobody may write (refused to root too). 0 when none,
// else the host's error.
int refusalOfExisting(const std::string& target, const struct stat& st, const HostUser& user) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (const int refused = accessRefusal(user, target, st, W_OK)) return refused;
  if (isReadOnlyFile(st)) return EACCES;
  return 0;
}

// The refusal a new file meets in a folder that `user` would create it in: a missing folder, a
// name that is no folder, a folder that takes no new file from the user. 0 when none.
int refusalOfNewFile(const std::string& folder, const HostUser& user) {
  const std::string name = folder.empty() ? "." : folder;
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return accessRefusal(user, name, st, W_OK | X_OK);
}

// True when a new file made by `user` can be given the target's owner, group and bits, as
// takeTargetIdentity gives them (root, or the owner giving a group he belongs to); whether the
// new file then carries the same extended attributes shows only once it is made.
bool mayTakeTargetIdentity(const struct stat& target, const HostUser& user) {
  if (user.asksItself) {
    const uid_t me = ::geteuid();
    if (me == 0) return true;
    if (target.st_uid != me) return false;
    if (target.st_gid == ::getegid()) return true;
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(
        static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    return std::find(groups.begin(), groups.end(), target.st_gid) != groups.end();
  }
  if (user.uid == 0) return true;
  return target.st_uid == user.uid &&
         std::find(user.groups.begin(), user.groups.end(), target.st_gid) != user.groups.end();
}

// The folder and base name of a host name, as a new file beside it is made in them.
std::pair<std::string, std::string> folderAndBase(const std::string& targetName) {
  const std::size_t slash = targetName.rfind('/');
  if (slash == std::string::npos) return {std::string(), targetName};
  return {targetName.substr(0, slash + 1), targetName.substr(slash + 1)};
}

}  // namespace

int runtimeErrorNumber(int hostErrno, FileAccess access, const std::string& hostName) {
  switch (hostErrno) {
    case ENOENT:
      if (access == FileAccess::open && isDirectory(directoryOf(hostName))) return errorFileNotFound;
      return errorPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return errorPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      // A create that finds no room fails as DOS fails a full directory: access denied.
      if (access == FileAccess::write) return errorWriteFailed;
      break;
    default: break;
  }
  switch (access) {
    case FileAccess::read: return errorReadPastEnd;
    case FileAccess::write:
      return hostErrno == EACCES || hostErrno == EPERM || hostErrno == EROFS ? errorAccessDenied
                                                                             : errorWriteFailed;
    default: return errorAccessDenied;
  }
}

bool canOpenForReading(std::string_view dosName) {
  const std::string host = hostPath(dosName);
  const int fd = openWithoutWaiting(host.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat st;
  const bool regularEnough = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && !isPipeOrSocket(st);
  ::close(fd);
  return regularEnough;
}

bool nameIsTaken(std::string_view dosName) {
  struct stat st;
  return !dosName.empty() && ::lstat(hostPath(dosName).c_str(), &st) == 0;
}

std::optional<std::vector<std::uint8_t>> readFirstRecord(std::string_view dosName, std::size_t size,
                                                         OpenMode mode) {
  const std::string host = hostPath(dosName);
  const int fd = openExisting(dosName, host, mode == OpenMode::readOnly ? O_RDONLY : O_RDWR);
  std::vector<std::uint8_t> record(size);
  std::size_t got = 0;
  try {
    got = readFully(fd, std::span(reinterpret_cast<char*>(record.data()), size), dosName, host);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  if (got < size) return std::nullopt;
  return record;
}

InputFile::InputFile(std::string_view dosName) : dosName_(dosName), hostName_(hostPath(dosName)) {
  fd_ = openExisting(dosName_, hostName_, O_RDONLY);
}

InputFile::~InputFile() { close(); }

std::size_t InputFile::read(std::span<char> buffer) {
  if (fd_ < 0) return 0;
  for (;;) {
    const ssize_t n = ::read(descriptorOf(fd_), buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) failFileAccess(errno, FileAccess::read, dosName_, hostName_);
  }
}

std::size_t InputFile::readLast(std::span<char> buffer) {
  if (fd_ < 0) return 0;
  const off_t end = ::lseek(descriptorOf(fd_), 0, SEEK_END);
  if (end < 0) return 0;
  const off_t from = end > static_cast<off_t>(buffer.size()) ? end - static_cast<off_t>(buffer.size()) : 0;
  if (::lseek(descriptorOf(fd_), from, SEEK_SET) < 0) return 0;
  return readFully(descriptorOf(fd_), buffer, dosName_, hostName_);
}

void InputFile::rewind() {
  if (fd_ >= 0 && ::lseek(descriptorOf(fd_), 0, SEEK_SET) < 0)
    failFileAccess(errno, FileAccess::read, dosName_, hostName_);
}

void InputFile::close() {
  if (fd_ >= 0) ::close(descriptorOf(fd_));
  fd_ = -1;
}

ReplacementFile::ReplacementFile(std::string_view dosName) : dosName_(dosName) {
  if (dosName.empty()) {
    fd_ = STDOUT_FILENO;
    ownsFd_ = false;
    return;
  }
  targetName_ = resolveLinks(hostPath(dosName));
  struct stat st;
  const bool targetExists = ::stat(targetName_.c_str(), &st) == 0;
  if (targetExists) {
    if (const int refused = refusalOfExisting(targetName_, st, HostUser{})) {
      failFileAccess(refused, FileAccess::create, dosName_, targetName_);
    }
  }
  if (targetExists && !S_ISREG(st.st_mode)) {
    // A device or a pipe cannot be replaced; it is written as it is. A pipe that no program reads
    // fails here at once (ENXIO), as an open that waited for a reader would never end.
    fd_ = openWithoutWaiting(targetName_.c_str(), O_WRONLY | O_TRUNC);
    if (fd_ < 0) failFileAccess(errno, FileAccess::create, dosName_, targetName_);
    return;
  }
  const auto [folder, base] = folderAndBase(targetName_);
  if (!targetExists) {
    openBeside(folder, base, 0666 & ~currentUmask());
    return;
  }
  const BesideFile beside = newFileLikeTarget(folder, base, st, targetName_);
  if (beside.error != 0) failFileAccess(beside.error, FileAccess::create, dosName_, targetName_);
  if (beside.fd >= 0) {
    fd_ = beside.fd;
    tempName_ = beside.name;
    tempNamed_ = beside.named;
    kind_ = beside.named ? Kind::named : Kind::unnamed;
    folderFlushes.begin(this, directoryOf(targetName_));
    return;
  }
  // Written over at the commit; opened now, so that a missing right fails the run before any
  // file of it changes. The old contents stay untouched until then.
  fd_ = openRetrying(targetName_.c_str(), O_WRONLY);
  if (fd_ < 0) failFileAccess(errno, FileAccess::create, dosName_, targetName_);
  kind_ = Kind::overwrite;
}

// A new file for a target that does not exist yet.
void ReplacementFile::openBeside(const std::string& folder, const std::string& base, unsigned mode) {
  const BesideFile beside = createBeside(folder, base, static_cast<mode_t>(mode));
  if (beside.fd < 0) failFileAccess(beside.error, FileAccess::create, dosName_, targetName_);
  fd_ = beside.fd;
  tempName_ = beside.name;
  tempNamed_ = beside.named;
  kind_ = beside.named ? Kind::named : Kind::unnamed;
  folderFlushes.begin(this, directoryOf(targetName_));
}

ReplacementFile::~ReplacementFile() {
  if (ownsFd_ && fd_ >= 0) ::close(descriptorOf(fd_));
  if (tempNamed_ && !committed_) {
    ::unlink(tempName_.c_str());
    temporaryFiles.remove(tempName_);
  }
  // Dropped without its commit, on the way out of a failed run: the renames of the files that
  // were committed before it still get their flush, as well as it can be done here.
  if (const auto folder = folderFlushes.end(this, false)) (void)flushFolder(*folder);
}

// A file written over at the commit keeps all of its new contents here until then.
void ReplacementFile::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= 1 << 16 && kind_ != Kind::overwrite) flushBuffer();
}

void ReplacementFile::write(std::span<const std::uint8_t> bytes) {
  write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void ReplacementFile::flush() {
  if (!finished_ && kind_ != Kind::overwrite) flushBuffer();
}

void ReplacementFile::flushBuffer() {
  std::size_t sent = 0;
  while (sent < buffer_.size()) {
    const ssize_t n = ::write(descriptorOf(fd_), buffer_.data() + sent, buffer_.size() - sent);
    if (n < 0) {
      if (errno == EINTR) continue;
      buffer_.clear();
      failFileAccess(errno, FileAccess::write, dosName_, targetName_);
    }
    sent += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void ReplacementFile::closeFile() {
  if (!ownsFd_ || fd_ < 0) return;
  const int fd = descriptorOf(fd_);
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) failFileAccess(errno, FileAccess::write, dosName_, targetName_);
}

// A device or standard output is written in place and has nothing to send to the disk; a file
// written over at the commit has nothing written yet.
void ReplacementFile::finish() {
  if (finished_) return;
  if (kind_ != Kind::overwrite) flushBuffer();
  finished_ = true;
  if (kind_ == Kind::unnamed || kind_ == Kind::named) startWriteback(descriptorOf(fd_));
}

// The new contents reach the disk here, before any rename: a file that cannot be written out
// fails the run while every old file still stands. A file written over at the commit takes the
// room its new contents need instead, so that a full disk fails the run here too.
void ReplacementFile::waitUntilOnDisk() {
  finish();
  if (onDisk_) return;
  onDisk_ = true;
  if (kind_ == Kind::overwrite) {
    if (const int error = reserveRoom(descriptorOf(fd_), buffer_.size()))
      failFileAccess(error, FileAccess::write, dosName_, targetName_);
    return;
  }
  if (kind_ != Kind::inPlace) {
    if (const int error = flushToDisk(descriptorOf(fd_)))
      failFileAccess(error, FileAccess::write, dosName_, targetName_);
  }
  // An unnamed file stays open: it is linked in by its descriptor at the commit.
  if (kind_ != Kind::unnamed) closeFile();
}

void ReplacementFile::commit() {
  waitUntilOnDisk();
  if (kind_ == Kind::inPlace || committed_) return;
  if (kind_ == Kind::overwrite) {
    const int error = writeOver(descriptorOf(fd_), buffer_);
    buffer_.clear();
    if (error != 0) failFileAccess(error, FileAccess::write, dosName_, targetName_);
    committed_ = true;
    closeFile();
    return;
  }
  if (kind_ == Kind::unnamed) {
    // Give the new contents a hidden name beside the target; a name that is taken gets another.
    const std::string stem = tempName_;
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fd_);
    for (unsigned attempt = 0;; ++attempt) {
      tempName_ = stem + std::to_string(::getpid()) + "-" + std::to_string(attempt);
      temporaryFiles.add(tempName_);
      if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, tempName_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        tempNamed_ = true;
        break;
      }
      const int error = errno;
      temporaryFiles.remove(tempName_);
      if (error != EEXIST || attempt > 100) {
        failFileAccess(error, FileAccess::write, dosName_, targetName_);
      }
    }
    closeFile();
  }
  if (::rename(tempName_.c_str(), targetName_.c_str()) != 0) {
    failFileAccess(errno, FileAccess::write, dosName_, targetName_);
  }
  committed_ = true;
  temporaryFiles.remove(tempName_);
  if (const auto folder = folderFlushes.end(this, true)) {
    if (const int error = flushFolder(*folder))
      failFileAccess(error, FileAccess::write, dosName_, targetName_);
  }
}

// The constructor's decisions above, asked without making anything: the same refusals, then the
// way newFileLikeTarget would take, judged by what it checks before it makes its file.
ReplacementOutlook replacementOutlook(std::string_view dosName) {
  return replacementOutlook(dosName, HostUser{});
}

ReplacementOutlook replacementOutlook(std::string_view dosName, const HostUser& user) {
  using Way = ReplacementOutlook::Way;
  ReplacementOutlook outlook;
  const auto refused = [&outlook](int error, const std::string& target) {
    outlook.way = Way::refused;
    outlook.error = runtimeErrorNumber(error, FileAccess::create, target);
    return outlook;
  };
  if (dosName.empty()) {
    outlook.way = Way::asItGoes;
    return outlook;
  }
  const std::string target = resolveLinks(hostPath(dosName));
  outlook.target = target;
  struct stat st;
  if (::stat(target.c_str(), &st) != 0) {
    if (const int error = refusalOfNewFile(folderAndBase(target).first, user)) return refused(error, target);
    return outlook;
  }
  if (const int error = refusalOfExisting(target, st, user)) return refused(error, target);
  if (!S_ISREG(st.st_mode)) {
    outlook.pipe = S_ISFIFO(st.st_mode);
    // Opened without waiting: a pipe is written only while a program reads it, a socket never.
    if (isPipeOrSocket(st)) return refused(ENXIO, target);
    outlook.way = Way::asItGoes;
    return outlook;
  }
  const bool newFileFits = st.st_nlink == 1 && !isMountedOnItsOwn(target) &&
                           refusalOfNewFile(folderAndBase(target).first, user) == 0 &&
                           mayTakeTargetIdentity(st, user);
  outlook.way = newFileFits ? Way::replaced : Way::inPlace;
  return outlook;
}

void replaceFileContents(std::string_view dosName, std::span<const std::uint8_t> bytes) {
  ReplacementFile file(dosName);
  file.write(bytes);
  file.commit();
}

void removeTemporaryFilesNow() {
  for (std::size_t i = 0; i < TemporaryFileTable::slots; ++i) {
    if (temporaryFiles.used[i]) ::unlink(temporaryFiles.names[i].data());
  }
}

}  // namespace pithy
