// SPDX-License-Identifier: MIT
// Backups on Windows: CREATE_NEW fails on any name that stands already, whatever stands there (a
// file, a folder, a symbolic link or junction, which it never follows). The new file is marked for
// deletion from the start, so that the system removes it when the process ends before keep(),
// however it ends; keep() takes the mark off.
#include "common/backup_file.h"

#include <windows.h>

#include "common/dos_path.h"
#include "common/host/windows/handle_writes.h"
#include "common/host/windows/wide_names.h"
#include "common/host_files.h"

namespace pithy {
namespace {

constexpr std::size_t writeChunk = std::size_t{1} << 16;

HANDLE asHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

bool markForDeletion(HANDLE handle, bool gone) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = gone ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

void sendAll(HANDLE handle, std::string& buffer, const std::string& dosName, const std::string& hostName) {
  const bool sent = writeAll(handle, buffer.data(), buffer.size());
  buffer.clear();
  if (!sent) failFileAccess(static_cast<int>(::GetLastError()), FileAccess::write, dosName, hostName);
}

}  // namespace

BackupFile::BackupFile(std::string_view, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string host = hostPath(name);
    const std::wstring wide = widePath(host);
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      fd_ = reinterpret_cast<std::intptr_t>(handle);
      dosName_ = name;
      hostName_ = host;
      // Where the file system cannot mark it, it is removed by name when dropped.
      markedForDeletion_ = markForDeletion(handle, true);
      return;
    }
    const DWORD error = ::GetLastError();
    const bool taken =
        error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
        (error == ERROR_ACCESS_DENIED && ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES);
    if (!taken) failFileAccess(static_cast<int>(error), FileAccess::create, name, host);
  }
  const std::string last = names.empty() ? std::string() : names.back();
  throw RuntimeError(errorAccessDenied, last, hostPath(last), everyBackupNameTaken);
}

BackupFile::~BackupFile() {
  if (fd_ == -1) return;
  ::CloseHandle(asHandle(fd_));
  if (!kept_ && !markedForDeletion_) ::DeleteFileW(widePath(hostName_).c_str());
}

void BackupFile::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= writeChunk) sendAll(asHandle(fd_), buffer_, dosName_, hostName_);
}

void BackupFile::waitUntilOnDisk() {
  sendAll(asHandle(fd_), buffer_, dosName_, hostName_);
  if (!::FlushFileBuffers(asHandle(fd_)))
    failFileAccess(static_cast<int>(::GetLastError()), FileAccess::write, dosName_, hostName_);
}

void BackupFile::keep() {
  if (kept_) return;
  if (markedForDeletion_ && !markForDeletion(asHandle(fd_), false))
    failFileAccess(static_cast<int>(::GetLastError()), FileAccess::write, dosName_, hostName_);
  markedForDeletion_ = false;
  kept_ = true;
}

}  // namespace pithy
