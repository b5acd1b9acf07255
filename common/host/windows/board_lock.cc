// SPDX-License-Identifier: MIT
// The board lock on Windows: a named mutex for the board's folder. The name comes from the
// folder's identity (its volume's serial number and its file index), so every way of naming the
// folder (a drive letter, a mapped drive, a path with other case) meets the same lock, in every
// session (the Global namespace: a scheduled task and the sysop's console see one lock). The
// system releases a mutex whose owner ends, however it ends, and nothing is created in the board
// folder.
//
// A mutex may be taken again by the thread that owns it; a second lock of the same board in one
// process must wait as a second process does, so this process's held boards are kept here too.
#include "common/board_lock.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace pithy {
namespace {

// The boards this process holds: mutex name and handle.
std::mutex heldHereGuard;
std::map<std::wstring, HANDLE>& heldHere() {
  static std::map<std::wstring, HANDLE> boards;
  return boards;
}

// The mutex name of the current folder; empty when the folder cannot be opened.
std::wstring boardName() {
  const HANDLE folder =
      ::CreateFileW(L".", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return std::wstring();
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(folder, &info) != 0;
  ::CloseHandle(folder);
  if (!known) return std::wstring();
  wchar_t name[64];
  std::swprintf(name, 64, L"Global\\PITHY-board-%08lX-%08lX%08lX",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  return name;
}

// Open to every user: the nightly task and the sysop may run as different accounts.
HANDLE openMutex(const std::wstring& name) {
  SECURITY_DESCRIPTOR descriptor;
  ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  ::SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  HANDLE handle = ::CreateMutexW(&attributes, FALSE, name.c_str());
  // Without the right to create global objects, the session's own namespace still keeps runs of
  // one session apart.
  if (handle == nullptr) handle = ::CreateMutexW(&attributes, FALSE, name.c_str() + 7);
  return handle;
}

}  // namespace

BoardLock::~BoardLock() {
  if (!held()) return;
  const HANDLE handle = reinterpret_cast<HANDLE>(folderHandle_);
  {
    const std::lock_guard guard(heldHereGuard);
    std::erase_if(heldHere(), [handle](const auto& board) { return board.second == handle; });
  }
  ::ReleaseMutex(handle);
  ::CloseHandle(handle);
}

// A folder that cannot be opened, or a lock the system will not make, leaves the board unlocked
// (not serialised): the run goes on as it always did rather than refusing a board that it could
// serve.
bool BoardLock::acquire(std::chrono::milliseconds patience) {
  if (held()) return true;
  const std::wstring name = boardName();
  if (name.empty()) return true;
  const HANDLE handle = openMutex(name);
  if (handle == nullptr) return true;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const DWORD wait =
        ::WaitForSingleObject(handle, static_cast<DWORD>(std::max<long long>(left.count(), 0)));
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) break;
    {
      const std::lock_guard guard(heldHereGuard);
      if (heldHere().emplace(name, handle).second) {
        folderHandle_ = reinterpret_cast<std::intptr_t>(handle);
        serialised_ = true;
        return true;
      }
    }
    // This process holds the board already: the wait above only counted this thread in again.
    ::ReleaseMutex(handle);
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::CloseHandle(handle);
  return false;
}

}  // namespace pithy
