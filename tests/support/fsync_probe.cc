// SPDX-License-Identifier: MIT
// A probe loaded into a built program with LD_PRELOAD, for the tests of flushing to disk: it
// stands in front of the C library's fsync, fdatasync, sync_file_range and rename, and
//   - with PITHY_FSYNC_PROBE_LOG=<file>, appends one line per call to that file:
//       "fsync file <dev>:<inode>" or "fsync folder <dev>:<inode>", and
//       "rename <dev>:<inode of the source> <destination>";
//       "writeback file <dev>:<inode>" for a sync_file_range that starts a file's writeback;
//       "pwrite file <dev>:<inode> <offset> <bytes>" and "ftruncate file <dev>:<inode> <length>"
//       for the writes of a file written over in place;
//   - with PITHY_FSYNC_PROBE_FAIL=file or =folder, fails every fsync and fdatasync of a regular
//     file or of a folder with EIO, as a failing disk would, without calling the library; with
//     PITHY_FSYNC_PROBE_FAIL_AFTER=N as well, only those after the first N of that kind;
//   - with PITHY_FSYNC_PROBE_NO_TMPFILE=1, refuses every open of an unnamed file (O_TMPFILE) as a
//     file system without them does (EOPNOTSUPP), so that the named temporary files are used.
// It is no part of the programs: only the tests build and load it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void logLine(const char* line) {
  const char* path = std::getenv("PITHY_FSYNC_PROBE_LOG");
  if (path == nullptr) return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)!::write(fd, line, std::strlen(line));
  ::close(fd);
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

const char* kindOf(int fd, struct stat& st) {
  const bool known = ::fstat(fd, &st) == 0;
  return known && S_ISDIR(st.st_mode) ? "folder" : known && S_ISREG(st.st_mode) ? "file" : "other";
}

// The flushes of the failing kind that have succeeded so far.
int flushesLetThrough = 0;

bool failsThisFlush(const char* kind) {
  const char* fail = std::getenv("PITHY_FSYNC_PROBE_FAIL");
  if (fail == nullptr || std::strcmp(fail, kind) != 0) return false;
  const char* after = std::getenv("PITHY_FSYNC_PROBE_FAIL_AFTER");
  if (after != nullptr && flushesLetThrough < std::atoi(after)) {
    ++flushesLetThrough;
    return false;
  }
  return true;
}

int probeSync(int fd, const char* name) {
  struct stat st {};
  const char* kind = kindOf(fd, st);
  const bool failing = failsThisFlush(kind);
  char line[128];
  std::snprintf(line, sizeof line, "%s %s %lu:%lu\n", failing ? "fsync-failed" : "fsync", kind,
                static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino));
  logLine(line);
  if (failing) {
    errno = EIO;
    return -1;
  }
  return next<int (*)(int)>(name)(fd);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("PITHY_FSYNC_PROBE_NO_TMPFILE") != nullptr) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int fsync(int fd) { return probeSync(fd, "fsync"); }
int fdatasync(int fd) { return probeSync(fd, "fdatasync"); }

int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
  struct stat st {};
  const char* kind = kindOf(fd, st);
  if ((flags & SYNC_FILE_RANGE_WRITE) != 0) {
    char line[128];
    std::snprintf(line, sizeof line, "writeback %s %lu:%lu\n", kind, static_cast<unsigned long>(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    logLine(line);
  }
  return next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range")(fd, offset, count, flags);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  struct stat st {};
  const char* kind = kindOf(fd, st);
  char line[160];
  std::snprintf(line, sizeof line, "pwrite %s %lu:%lu %lld %zu\n", kind,
                static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino),
                static_cast<long long>(offset), count);
  logLine(line);
  return next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buffer, count, offset);
}
ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) __attribute__((alias("pwrite")));

int ftruncate(int fd, off_t length) {
  struct stat st {};
  const char* kind = kindOf(fd, st);
  char line[160];
  std::snprintf(line, sizeof line, "ftruncate %s %lu:%lu %lld\n", kind, static_cast<unsigned long>(st.st_dev),
                static_cast<unsigned long>(st.st_ino), static_cast<long long>(length));
  logLine(line);
  return next<int (*)(int, off_t)>("ftruncate")(fd, length);
}
int ftruncate64(int fd, off_t length) __attribute__((alias("ftruncate")));

int rename(const char* from, const char* to) {
  struct stat st {};
  if (::lstat(from, &st) == 0) {
    char line[4200];
    std::snprintf(line, sizeof line, "rename %lu:%lu %s\n", static_cast<unsigned long>(st.st_dev),
                  static_cast<unsigned long>(st.st_ino), to);
    logLine(line);
  }
  return next<int (*)(const char*, const char*)>("rename")(from, to);
}

}  // extern "C"
