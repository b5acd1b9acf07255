// SPDX-License-Identifier: MIT
// File facts on Windows: the attributes for the kind and the read-only mark, the file's volume
// serial number and index for its identity and its number of links, and a probe for a device
// (NUL, CON). Windows keeps no write bits of its own: a file may be written unless it is marked
// read-only, and a folder takes new files when it is there (its read-only attribute means nothing
// to the file system). The replacement of a file does not follow links here, so the target is
// the name itself. Names are code page 437, as the programs' names are. The account that asks is
// the one whose rights are told; another program that holds a file open against reading is told
// apart from a refused right by the sharing violation of the probe that reads it.
#include "common/file_facts.h"

#include <windows.h>

#include "common/dos_path.h"
#include "common/host/windows/wide_names.h"

namespace pithy {
namespace {

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file time (100 ns steps since 1601-01-01 UTC) in seconds since 1970-01-01 UTC.
std::int64_t secondsSince1970(const FILETIME& time) {
  constexpr std::int64_t ticksPerSecond = 10'000'000;
  constexpr std::int64_t secondsFrom1601To1970 = 11'644'473'600;
  const auto ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return ticks / ticksPerSecond - secondsFrom1601To1970;
}

// A name for the commands of a Command Prompt: in double quotes where it holds a blank or a
// character the prompt takes as its own.
std::string promptWord(const std::string& text) {
  if (!text.empty() && text.find_first_of(" &()[]{}^=;!'+,`~%") == std::string::npos) return text;
  return "\"" + text + "\"";
}

std::string accountName() {
  wchar_t name[257];
  DWORD size = 257;
  if (!::GetUserNameW(name, &size) || size == 0) return std::string();
  return cp437Name(std::wstring_view(name, size - 1));  // the size counts the closing NUL
}

}  // namespace

HostUser processUser() {
  HostUser user;
  user.name = accountName();
  return user;
}

HostUser boardUserOf(const std::string&) { return processUser(); }

FileFacts fileFacts(const std::string& hostName, const HostUser&) { return fileFacts(hostName); }

FolderState folderState(const std::string& hostFolder, const HostUser&) { return folderState(hostFolder); }

std::string commandToRestore(FileRight right, const std::string& hostName) {
  return right == FileRight::write ? "attrib -r " + promptWord(hostName) : std::string();
}

std::string commandToGiveTo(const HostUser&, const std::string&) { return std::string(); }

FileFacts fileFacts(const std::string& hostName) {
  FileFacts facts;
  facts.target = hostFullPath(hostName);
  const std::wstring wide = widePath(hostName);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES)
    facts.symbolicLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const HANDLE file = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A program that lets no one open the file at all: what its folder entry says of it.
    const DWORD error = ::GetLastError();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) ||
        !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
      return facts;
    }
    facts.kind =
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::folder : FileKind::regular;
    facts.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    facts.links = 1;
    facts.noWriteBit =
        facts.kind == FileKind::regular && (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    facts.writable = facts.kind == FileKind::regular && !facts.noWriteBit;
    facts.heldAgainstReading = true;
    return facts;
  }
  const DWORD type = ::GetFileType(file);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(file, &info) != 0;
  ::CloseHandle(file);
  if (type != FILE_TYPE_DISK) {
    facts.kind = FileKind::device;
    facts.readable = facts.writable = true;
    return facts;
  }
  if (!known) {
    facts.kind = FileKind::other;
    return facts;
  }
  facts.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::folder : FileKind::regular;
  facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts.links = info.nNumberOfLinks;
  facts.modifiedSeconds = secondsSince1970(info.ftLastWriteTime);
  facts.noWriteBit =
      facts.kind == FileKind::regular && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  facts.writable = facts.kind == FileKind::regular && !facts.noWriteBit;
  const HANDLE reading = ::CreateFileW(wide.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  facts.readable = reading != INVALID_HANDLE_VALUE;
  if (facts.readable) {
    ::CloseHandle(reading);
  } else {
    const DWORD error = ::GetLastError();
    facts.heldAgainstReading = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
  }
  facts.identity =
      FileIdentity{info.dwVolumeSerialNumber,
                   (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
  return facts;
}

std::string folderOf(const std::string& hostName) {
  const std::size_t slash = hostName.find_last_of("\\:");
  if (slash == std::string::npos) return ".";
  if (hostName[slash] == ':') return hostName.substr(0, slash + 1) + ".";
  if (slash == 0 || (slash == 2 && hostName[1] == ':')) return hostName.substr(0, slash + 1);
  return hostName.substr(0, slash);
}

FolderState folderState(const std::string& hostFolder) {
  const DWORD attributes = ::GetFileAttributesW(widePath(hostFolder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FolderState::missing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return FolderState::notAFolder;
  return FolderState::takesNewFiles;
}

std::string hostNameForConsole(const std::string& hostName) { return hostName; }

}  // namespace pithy
