// SPDX-License-Identifier: MIT
// Backups on a POSIX host: O_CREAT | O_EXCL makes the create fail on any name that stands already,
// a symbolic link included (it is never followed), and O_NOFOLLOW says so once more for hosts that
// would follow a link at the last step. The file is removed again when it is dropped unless kept,
// and only while its name still leads to the file created here.
#include "common/backup_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/dos_path.h"
#include "common/host/posix/disk_flush.h"
#include "common/host_files.h"

namespace pithy {
namespace {

constexpr std::size_t writeChunk = std::size_t{1} << 16;

// The permission bits for a copy of `original`: its own read and write bits, as far as the umask
// allows them; those of a new file where it cannot be looked at.
mode_t modeForCopyOf(std::string_view original) {
  struct stat st {};
  if (::stat(hostPath(original).c_str(), &st) != 0) return 0666;
  return st.st_mode & 0666;
}

int createExclusively(const std::string& hostName, mode_t mode) {
  int fd;
  do {
    fd = ::open(hostName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes the buffer out and empties it; a failure is a RuntimeError.
void sendAll(int fd, std::string& buffer, const std::string& dosName, const std::string& hostName) {
  std::size_t sent = 0;
  while (sent < buffer.size()) {
    const ssize_t n = ::write(fd, buffer.data() + sent, buffer.size() - sent);
    if (n < 0) {
      if (errno == EINTR) continue;
      buffer.clear();
      failFileAccess(errno, FileAccess::write, dosName, hostName);
    }
    sent += static_cast<std::size_t>(n);
  }
  buffer.clear();
}

}  // namespace

BackupFile::BackupFile(std::string_view original, const std::vector<std::string>& names) {
  const mode_t mode = modeForCopyOf(original);
  for (const std::string& name : names) {
    const std::string host = hostPath(name);
    const int fd = createExclusively(host, mode);
    if (fd >= 0) {
      fd_ = fd;
      dosName_ = name;
      hostName_ = host;
      return;
    }
    if (errno != EEXIST) failFileAccess(errno, FileAccess::create, name, host);
  }
  const std::string last = names.empty() ? std::string() : names.back();
  throw RuntimeError(errorAccessDenied, last, hostPath(last), everyBackupNameTaken);
}

BackupFile::~BackupFile() {
  if (fd_ < 0) return;
  const int fd = static_cast<int>(fd_);
  if (!kept_) {
    struct stat created {};
    struct stat named {};
    if (::fstat(fd, &created) == 0 && ::lstat(hostName_.c_str(), &named) == 0 &&
        created.st_dev == named.st_dev && created.st_ino == named.st_ino) {
      ::unlink(hostName_.c_str());
    }
  }
  ::close(fd);
}

void BackupFile::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= writeChunk) sendAll(static_cast<int>(fd_), buffer_, dosName_, hostName_);
}

void BackupFile::waitUntilOnDisk() {
  sendAll(static_cast<int>(fd_), buffer_, dosName_, hostName_);
  if (const int error = flushToDisk(static_cast<int>(fd_)))
    failFileAccess(error, FileAccess::write, dosName_, hostName_);
}

void BackupFile::keep() { kept_ = true; }

}  // namespace pithy
