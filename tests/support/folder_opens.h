// SPDX-License-Identifier: MIT
// What gets opened in a folder, as the kernel reports it (inotify): how a test knows that a
// program it started has come as far as its first file there, whatever runs the program (an
// emulator too) and however slowly. The kernel's events do not depend on timing, nor on what
// /proc shows of a process, which under an emulator is the emulator's. The watch must begin
// before the program starts; starting a program (fork, the exec, a script's shell, an
// emulator's loader) opens nothing in the board folder, so every open seen is the program's.
#pragma once

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace pithy::testing {

class FolderOpens {
 public:
  explicit FolderOpens(const std::filesystem::path& folder);
  ~FolderOpens();
  FolderOpens(const FolderOpens&) = delete;
  FolderOpens& operator=(const FolderOpens&) = delete;

  // True once `name` in the folder, or the folder itself for an empty name, has been opened since
  // the watch began. Waits up to `patience` for it; a program's run is no quicker under an
  // emulator on a busy machine, so a patience that only bounds a failure may be long.
  bool opened(std::string_view name, std::chrono::milliseconds patience = std::chrono::milliseconds(0));

 private:
  bool readEvents(int waitMillis);  // false when nothing came
  int watch_ = -1;
  std::set<std::string> opened_;
};

// The file descriptor pair a parent hands its child to learn that the child's exec has
// happened: the child's end is closed on exec, and a child whose exec failed writes one byte
// into it before it exits.
class ExecNotice {
 public:
  ExecNotice();
  ~ExecNotice();
  ExecNotice(const ExecNotice&) = delete;
  ExecNotice& operator=(const ExecNotice&) = delete;

  // In the child, after a failed exec.
  void execFailed() const;
  // In the parent, right after the fork.
  void forked();
  // In the parent: true once the child has gone through its exec (within `patience`).
  bool execHappened(std::chrono::milliseconds patience);

 private:
  int read_ = -1;
  int write_ = -1;
};

}  // namespace pithy::testing
