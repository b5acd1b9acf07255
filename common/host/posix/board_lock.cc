// SPDX-License-Identifier: MIT
// The board lock on a POSIX host, in two parts taken in this order:
//   - flock on the board's folder itself, opened read-only, so that no file appears in the
//     folder. On a local file system every run of the board meets it.
//   - a write lock of one byte of PITHY.CFG, far past its end, on an open file description of its
//     own (an OFD lock). On NFS and SMB shares the lock of a folder lives in the kernel of the
//     machine that took it (their folders have no lock operation of their own, and flock on a
//     share's file becomes a byte-range lock, which needs a file open for writing), while a
//     byte-range lock of a file is kept by the server for every machine, the server's own runs
//     included. PITHY only reads PITHY.CFG and a run without it changes nothing, so it is the
//     board's one file that stands while a run needs the lock; the byte lies far past the record,
//     so that no reader or writer of the record meets the lock, even on a share whose byte-range
//     locks bar the bytes they cover, and within the 31-bit offsets of every lock protocol.
// Each belongs to an open file description, which the kernel closes when the process ends however
// it ends, so a killed run leaves the board unlocked; both are closed on exec, so a program started
// from a run holds neither. A run that waits for one holds only what it took before it.
#include "common/board_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>

#include "common/dos_path.h"

namespace pithy {
namespace {

// A run waits in short naps while the board is busy: a run of a small board takes a few
// milliseconds, so the next one gets its turn soon after; the naps grow to 20 ms on a board
// whose run is long, which keeps a minute of waiting at a few thousand tries.
constexpr std::chrono::milliseconds firstNap{1};
constexpr std::chrono::milliseconds longestNap{20};

constexpr const char* configFileName = "PITHY.CFG";
constexpr off_t configLockByte = 0x7FFFFFFE;

using Clock = std::chrono::steady_clock;

enum class Attempt { taken, busy, unavailable };

void nap(std::chrono::milliseconds length) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(length).count();
  timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// Tries `attempt` until it is no longer busy or `deadline` has passed; busy after the deadline.
template <typename Try>
Attempt retryUntil(Clock::time_point deadline, Try attempt) {
  std::chrono::milliseconds nextNap = firstNap;
  for (;;) {
    const Attempt result = attempt();
    if (result != Attempt::busy) return result;
    const auto now = Clock::now();
    if (now >= deadline) return Attempt::busy;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    nap(std::max(std::chrono::milliseconds{1}, std::min(nextNap, left)));
    nextNap = std::min(nextNap * 2, longestNap);
  }
}

void closeHandle(std::intptr_t& handle) {
  if (handle >= 0) ::close(static_cast<int>(handle));
  handle = -1;
}

int openFolder() {
  int fd;
  do {
    fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

Attempt lockFolderOnce(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Attempt::taken;
  return errno == EWOULDBLOCK || errno == EINTR ? Attempt::busy : Attempt::unavailable;
}

// True when the folder lies on a network share, whose folder locks other machines do not see.
bool folderLockStaysOnThisMachine(int folder) {
#ifdef __linux__
  struct statfs fs {};
  if (::fstatfs(folder, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC: return true;
    default: return false;
  }
#else
  (void)folder;
  return false;
#endif
}

// PITHY.CFG as this run locks it: the open file and which file it is.
struct ConfigFile {
  std::intptr_t& handle;
  dev_t device = 0;
  ino_t inode = 0;
};

// Opens PITHY.CFG for writing, never creating or truncating it: under its name as written, else
// as the host's names match it without regard to case. False when it cannot be opened so (missing,
// not writable for this user, a read-only file system) or is no plain file. No byte is written.
bool openConfigForLock(ConfigFile& config) {
  const auto openForWriting = [](const std::string& name) {
    int fd;
    do {
      fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
  };
  int fd = openForWriting(configFileName);
  if (fd < 0 && errno == ENOENT) fd = openForWriting(hostPath(configFileName));
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  config.handle = fd;
  config.device = st.st_dev;
  config.inode = st.st_ino;
  return true;
}

// True when PITHY.CFG still names the file locked here: a save of PITHYCFG may have renamed a new
// PITHY.CFG over it while this run waited, and the next run locks the new one.
bool stillNamesLockedFile(const ConfigFile& config) {
  struct stat named {};
  const bool found =
      ::stat(configFileName, &named) == 0 || ::stat(hostPath(configFileName).c_str(), &named) == 0;
  return found && named.st_dev == config.device && named.st_ino == config.inode;
}

Attempt lockConfigOnce(ConfigFile& config) {
#ifdef F_OFD_SETLK
  if (config.handle < 0 && !openConfigForLock(config)) return Attempt::unavailable;
  struct flock byte {};
  byte.l_type = F_WRLCK;
  byte.l_whence = SEEK_SET;
  byte.l_start = configLockByte;
  byte.l_len = 1;
  if (::fcntl(static_cast<int>(config.handle), F_OFD_SETLK, &byte) != 0) {
    if (errno == EAGAIN || errno == EACCES || errno == EINTR) return Attempt::busy;
    closeHandle(config.handle);
    return Attempt::unavailable;
  }
  if (stillNamesLockedFile(config)) return Attempt::taken;
  closeHandle(config.handle);  // the lock goes with the replaced file; the next try opens the new one
  return Attempt::busy;
#else
  (void)config;
  return Attempt::unavailable;
#endif
}

}  // namespace

BoardLock::~BoardLock() {
  closeHandle(configHandle_);  // closing each drops its lock
  closeHandle(folderHandle_);
}

// A folder that this user may not open for reading, or whose file system keeps no locks, cannot
// be locked; a PITHY.CFG that this user may not write cannot be locked either. The run goes on
// there, as it always did, rather than refusing a board that it could serve.
bool BoardLock::acquire(std::chrono::milliseconds patience) {
  if (held()) return true;
  const auto deadline = Clock::now() + patience;
  bool folderSeenByAll = false;
  const int folder = openFolder();
  if (folder >= 0) {
    folderHandle_ = folder;
    const Attempt result = retryUntil(deadline, [folder] { return lockFolderOnce(folder); });
    if (result == Attempt::busy) {
      closeHandle(folderHandle_);
      return false;
    }
    if (result == Attempt::taken) {
      folderSeenByAll = !folderLockStaysOnThisMachine(folder);
    } else {
      closeHandle(folderHandle_);
    }
  }
  ConfigFile configFile{configHandle_};
  const Attempt config = retryUntil(deadline, [&configFile] { return lockConfigOnce(configFile); });
  if (config == Attempt::busy) {
    closeHandle(configHandle_);
    closeHandle(folderHandle_);
    return false;
  }
  serialised_ = config == Attempt::taken || folderSeenByAll;
  return true;
}

}  // namespace pithy
