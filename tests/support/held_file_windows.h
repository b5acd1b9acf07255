// SPDX-License-Identifier: MIT
// A file held open as another program on the board holds it: a node showing a bulletin, a viewer,
// an editor. The handle lives in the test's own process; the system checks its sharing against
// every other open of the file alike, whichever process makes it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace pithy::testing {

// How the holder shares the file with the opens that follow its own.
enum class Sharing : DWORD {
  // As fopen's "rb" opens it: others may read and write it, not delete or rename it.
  likeFopenRead = FILE_SHARE_READ | FILE_SHARE_WRITE,
  // Others may only read it.
  readOnly = FILE_SHARE_READ,
  // Others may do anything, rename it over too.
  everything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
  // Nobody else may open it at all.
  nothing = 0,
};

class HeldFile {
 public:
  HeldFile(const std::filesystem::path& path, Sharing sharing);
  ~HeldFile() { release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
  // The file as this handle reads it now, from its first byte: the file that it opened, whatever
  // name that file has now.
  std::string contents() const;
  void release();

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace pithy::testing
