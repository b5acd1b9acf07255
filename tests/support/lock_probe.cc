// SPDX-License-Identifier: MIT
// A probe loaded into a built program with LD_PRELOAD, for the tests of the board lock on network
// shares: it stands in front of the C library's flock, fstatfs and fcntl, and
//   - with PITHY_LOCK_PROBE_SHARE=nfs or =smb, makes every folder look as one on such a share: its
//     fstatfs reports that file system, and its flock succeeds without locking anything, as a
//     share's folder lock lives in each machine's kernel alone (so each run stands for a run on a
//     machine of its own);
//   - with PITHY_LOCK_PROBE_FOLDER_FLOCK=EBADF or =ENOLCK, fails every flock of a folder with that
//     error, as a file system that turns flock into a byte-range lock fails it on a folder, which
//     cannot be opened for writing;
//   - with PITHY_LOCK_PROBE_FILE_LOCK=ENOLCK, =EBADF or =EINVAL, fails every fcntl that sets a
//     byte-range lock with that error, as a share without a lock manager does (or a kernel that
//     does not know the command).
// It is no part of the programs: only the tests build and load it.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool isFolder(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

const char* setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The error named by a setting, or 0 when it is not set.
int namedError(const char* name) {
  const char* value = setting(name);
  if (value == nullptr) return 0;
  if (std::strcmp(value, "EBADF") == 0) return EBADF;
  if (std::strcmp(value, "ENOLCK") == 0) return ENOLCK;
  if (std::strcmp(value, "EINVAL") == 0) return EINVAL;
  return EIO;
}

long shareMagic() {
  const char* share = setting("PITHY_LOCK_PROBE_SHARE");
  if (share == nullptr) return 0;
  return std::strcmp(share, "smb") == 0 ? static_cast<long>(SMB2_SUPER_MAGIC) : NFS_SUPER_MAGIC;
}

bool setsLock(int cmd) {
  return cmd == F_SETLK || cmd == F_SETLKW || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW;
}

int probeFcntl(const char* name, int fd, int cmd, void* arg) {
  if (setsLock(cmd)) {
    const int error = namedError("PITHY_LOCK_PROBE_FILE_LOCK");
    if (error != 0) {
      errno = error;
      return -1;
    }
  }
  return next<int (*)(int, int, ...)>(name)(fd, cmd, arg);
}

}  // namespace

extern "C" {

int flock(int fd, int operation) {
  if (isFolder(fd)) {
    if (const int error = namedError("PITHY_LOCK_PROBE_FOLDER_FLOCK")) {
      errno = error;
      return -1;
    }
    if (shareMagic() != 0) return 0;
  }
  return next<int (*)(int, int)>("flock")(fd, operation);
}

int fstatfs(int fd, struct statfs* buf) {
  const int result = next<int (*)(int, struct statfs*)>("fstatfs")(fd, buf);
  if (result == 0 && shareMagic() != 0 && isFolder(fd)) buf->f_type = shareMagic();
  return result;
}
int fstatfs64(int fd, struct statfs64* buf) {
  const int result = next<int (*)(int, struct statfs64*)>("fstatfs64")(fd, buf);
  if (result == 0 && shareMagic() != 0 && isFolder(fd)) buf->f_type = shareMagic();
  return result;
}

// Every argument of fcntl is an int or a pointer, which pass alike through the variadic call.
int fcntl(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  return probeFcntl("fcntl", fd, cmd, arg);
}
int fcntl64(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  return probeFcntl("fcntl64", fd, cmd, arg);
}

}  // extern "C"
