// SPDX-License-Identifier: MIT
// A copy of a file that is about to be replaced, kept under a name that did not exist before: the
// first of the names given that is free (PITHY.BAK, PITHY.B01, ...), so that no earlier backup is
// ever written over. The name is taken exclusively and never through a symbolic link: a name that
// stands already, as a file, a folder or a link (even one that leads nowhere), is passed over. On
// POSIX hosts the file is created with O_CREAT | O_EXCL | O_NOFOLLOW, on Windows with CREATE_NEW;
// it gets the permission bits of the file it copies, so that a quote file only its owner may read
// keeps a backup only its owner may read.
//
// A backup is made before the replacement it belongs to, and kept only when that replacement is
// under way: dropped without keep(), on a failure before anything changed, it is removed again
// (on Windows it is marked for deletion from the start, so that even a killed run leaves none).
// Each host implements it in host/<platform>/backup_file.cc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pithy {

class BackupFile {
 public:
  // Creates the first free name of `names` (DOS names), for a copy of `original`. A failure is a
  // RuntimeError: that of the create (5 for a folder that takes no new file from this user), or
  // 5 naming the last name when every name is taken.
  BackupFile(std::string_view original, const std::vector<std::string>& names);
  ~BackupFile();  // removes the backup unless it was kept
  BackupFile(const BackupFile&) = delete;
  BackupFile& operator=(const BackupFile&) = delete;

  // The name that was free, as it was given.
  const std::string& dosName() const { return dosName_; }
  void write(std::string_view bytes);
  // Writes out everything and waits until it is on the disk; a failure is a RuntimeError.
  void waitUntilOnDisk();
  // The backup stays.
  void keep();

 private:
  std::string dosName_;
  std::string hostName_;
  std::intptr_t fd_ = -1;  // the host's descriptor or handle
  bool kept_ = false;
  bool markedForDeletion_ = false;  // the system removes it when it is closed (Windows)
  std::string buffer_;
};

// Why every backup name is taken, for the error that says so.
inline constexpr std::string_view everyBackupNameTaken = "every backup name is taken";

}  // namespace pithy
