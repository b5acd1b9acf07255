// SPDX-License-Identifier: MIT
// Files on Windows: binary handles from CreateFileW, ReadFile and WriteFile, nothing translated.
// Win32 already speaks the DOS error numbers (2 file not found, 3 path not found, 5 access
// denied), so GetLastError() is passed on where it is one of them; where another program's open
// is what refused an access, the error says so. A DOS name is a string of code page 437 bytes; it
// reaches the wide-character calls converted from that code page.
//
// Other programs on the board open its files too: a node shows a bulletin to a caller, the sysop
// views one. Most open as fopen's "rb" does, sharing read and write but not delete, and such an
// open forbids ReplaceFileW and MoveFileExW over the file. A replacement therefore decides at its
// start whether the file can be replaced (waiting a moment for a brief reader), and otherwise
// holds the file open for writing and writes it in place, whole and at once, at the commit.
#include "common/host_files.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "common/dos_path.h"
#include "common/file_facts.h"
#include "common/host/windows/handle_writes.h"
#include "common/host/windows/wide_names.h"

namespace pithy {
namespace {

HANDLE asHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }
std::intptr_t fromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }
const std::intptr_t invalidHandle = fromHandle(INVALID_HANDLE_VALUE);

// The full name of a path, for the calls that need to know its folder (ReplaceFileW under Wine
// refuses a bare name with "directory name is invalid"); the path itself when it has none.
std::wstring fullPath(const std::wstring& path) {
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

// The name an existing file has on disk, in the case it was created with, in place of the last
// component of `path` (which names it in any case).
std::wstring nameOnDisk(const std::wstring& path) {
  if (path.find_first_of(L"*?") != std::wstring::npos) return path;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return path;
  ::FindClose(search);
  const std::size_t slash = path.find_last_of(L"\\/");
  return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + found.cFileName;
}

int lastError() { return static_cast<int>(::GetLastError()); }

// The errors of a file that another program holds open in a way that forbids this access.
bool isSharingError(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// failFileAccess, with the reason where another program's open is what refused the access.
[[noreturn]] void failHostCall(int hostError, FileAccess access, std::string_view dosName,
                               const std::string& hostName) {
  const bool inUse = isSharingError(static_cast<DWORD>(hostError));
  throw RuntimeError(runtimeErrorNumber(hostError, access, hostName), dosName, hostName,
                     inUse ? fileInUseReason : std::string_view());
}

// ERROR_DISK_QUOTA_EXCEEDED, which not every set of Windows headers names.
constexpr int diskQuotaExceeded = 1295;

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens an existing file. A folder is refused (CreateFileW refuses it with access denied by
// itself), and so is a pipe: it is no file of the board. A read-only file opened for writing is
// access denied, also by the system.
HANDLE openExisting(std::string_view dosName, const std::string& hostName, DWORD access) {
  const HANDLE handle = ::CreateFileW(widePath(hostName).c_str(), access, shareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) failHostCall(lastError(), FileAccess::open, dosName, hostName);
  if (::GetFileType(handle) == FILE_TYPE_PIPE) {
    ::CloseHandle(handle);
    failHostCall(ERROR_ACCESS_DENIED, FileAccess::open, dosName, hostName);
  }
  // The system refuses such an open by itself; a host that lets an administrator write anything
  // (Wine run as root) does not, so the attribute is looked at here too.
  BY_HANDLE_FILE_INFORMATION info{};
  if ((access & GENERIC_WRITE) != 0 && ::GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::CloseHandle(handle);
    failHostCall(ERROR_ACCESS_DENIED, FileAccess::open, dosName, hostName);
  }
  return handle;
}

// Reads until the buffer is full or the file ends; a failure is a RuntimeError.
std::size_t readFully(HANDLE handle, std::span<char> buffer, std::string_view dosName,
                      const std::string& hostName) {
  std::size_t got = 0;
  while (got < buffer.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - got, 1u << 30));
    DWORD n = 0;
    if (!::ReadFile(handle, buffer.data() + got, want, &n, nullptr)) {
      if (::GetLastError() == ERROR_HANDLE_EOF || ::GetLastError() == ERROR_BROKEN_PIPE) break;
      failHostCall(lastError(), FileAccess::read, dosName, hostName);
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

// The names of the temporary files alive in this process, in fixed storage, so that the console
// control handler can remove them while the main thread may be anywhere.
struct TemporaryFileTable {
  static constexpr std::size_t slots = 8;
  static constexpr std::size_t nameLength = 1024;
  std::array<std::array<wchar_t, nameLength>, slots> names{};
  std::array<std::atomic<bool>, slots> used{};

  void add(const std::wstring& name) {
    for (std::size_t i = 0; i < slots; ++i) {
      if (used[i]) continue;
      const std::size_t n = std::min(name.size(), nameLength - 1);
      std::memcpy(names[i].data(), name.data(), n * sizeof(wchar_t));
      names[i][n] = L'\0';
      used[i] = true;
      return;
    }
  }
  void remove(const std::wstring& name) {
    for (std::size_t i = 0; i < slots; ++i) {
      if (used[i] && name == names[i].data()) used[i] = false;
    }
  }
};

TemporaryFileTable temporaryFiles;

// A distinct number for each temporary name this process makes.
std::atomic<unsigned> temporaryCounter{0};

// How much the new contents grow by between two writes to the file beside the target.
constexpr std::size_t writeChunk = 1 << 16;

// How long a replacement waits for a program that holds its target open and forbids the rename,
// looking again every inUsePoll. A node that shows a bulletin reads its few KB in milliseconds and
// lets go; a program that holds it longer (a caller reading it at modem speed, a viewer, an
// editor) is one that stays, and the file is written in place without more waiting. A night's run
// of four files that all stay in use waits four seconds at most.
constexpr DWORD inUsePatience = inUsePatienceMillis;
constexpr DWORD inUsePoll = 50;

// The end of a wait for another program, in milliseconds of the system's tick.
class Deadline {
 public:
  explicit Deadline(DWORD patience) : end_(::GetTickCount64() + patience) {}
  // Sleeps one poll, or what is left of the wait if that is less; false when the wait is over.
  bool waitAgain() const {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= end_) return false;
    ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(inUsePoll, end_ - now)));
    return true;
  }

 private:
  ULONGLONG end_;
};

// True when the file has hard links beside this name: a new file put in its place would leave
// them with the old contents.
bool hasOtherNames(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(file, &info) && info.nNumberOfLinks > 1;
}

// True when the target can be opened for deletion, as replacing it needs; a sharing violation is
// tried again until the deadline. False while another program holds it so, and where the user may
// not delete it. A target that is gone meanwhile is created by the rename.
bool canBeReplaced(const std::wstring& target, const Deadline& deadline) {
  for (;;) {
    const HANDLE probe = ::CreateFileW(target.c_str(), DELETE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      ::CloseHandle(probe);
      return true;
    }
    const DWORD error = ::GetLastError();
    if (!isSharingError(error)) return error != ERROR_ACCESS_DENIED;
    if (!deadline.waitAgain()) return false;
  }
}

// Opens an existing file to write it in place, without changing it yet; other programs may go on
// reading it. One that lets nobody write it is waited for until the deadline; then the failure
// says that another program has it open.
HANDLE openInPlace(const std::wstring& target, const Deadline& deadline, std::string_view dosName,
                   const std::string& hostName) {
  for (;;) {
    const HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD error = ::GetLastError();
    if (!isSharingError(error) || !deadline.waitAgain()) {
      failHostCall(static_cast<int>(error), FileAccess::create, dosName, hostName);
    }
  }
}

// A file written in place: an existing disk file, whose new contents wait in memory for the
// commit. A device or standard output is written as the contents come.
bool writtenAtCommit(bool inPlace, bool ownsHandle, std::intptr_t handle) {
  return inPlace && ownsHandle && handle != invalidHandle &&
         ::GetFileType(asHandle(handle)) == FILE_TYPE_DISK;
}

// The new contents over the old from the first byte, in one write, the end of the file where they
// end, then on the disk: a reader finds the file torn for no longer than that write takes.
bool writeWholeInPlace(HANDLE handle, const std::string& bytes) {
  return ::SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) &&
         writeAll(handle, bytes.data(), bytes.size()) && ::SetEndOfFile(handle) && ::FlushFileBuffers(handle);
}

// Writes the whole contents into an existing target that refused to be replaced at the commit.
void writeInPlaceInstead(const std::wstring& target, const std::string& bytes, std::string_view dosName,
                         const std::string& hostName) {
  const HANDLE handle = openInPlace(target, Deadline(inUsePatience), dosName, hostName);
  const bool written = writeWholeInPlace(handle, bytes);
  const int error = lastError();
  ::CloseHandle(handle);
  if (!written) failHostCall(error, FileAccess::write, dosName, hostName);
}

// Puts the flushed file `temp` in the place of `target`: by ReplaceFileW where the target exists,
// else by a rename written through to the disk. ERROR_SUCCESS, or the error that refused it.
DWORD putInPlace(const std::wstring& temp, std::wstring target) {
  if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    target = nameOnDisk(target);
    if (::ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                       nullptr)) {
      return ERROR_SUCCESS;
    }
    // Without a backup name, "unable to move the replacement" means the old file is gone already
    // and the new one still has its temporary name: the rename finishes the job. A file system
    // that cannot replace at all (some network shares) gets the rename too.
    const DWORD error = ::GetLastError();
    if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT && error != ERROR_NOT_SUPPORTED &&
        error != ERROR_INVALID_FUNCTION && error != ERROR_INVALID_PARAMETER) {
      return error;
    }
  }
  return ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? ERROR_SUCCESS
             : ::GetLastError();
}

// A rename refused because another program holds the target open: ReplaceFileW says so with a
// sharing violation or "unable to remove the replaced file", MoveFileExW with access denied.
bool refusedByAnotherProgram(DWORD error) {
  return isSharingError(error) || error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

}  // namespace

int runtimeErrorNumber(int hostErrno, FileAccess access, const std::string&) {
  switch (hostErrno) {
    case ERROR_FILE_NOT_FOUND: return errorFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return errorPathNotFound;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case diskQuotaExceeded:
      // A create that finds no room fails as DOS fails a full directory: access denied.
      if (access == FileAccess::write) return errorWriteFailed;
      break;
    default: break;
  }
  switch (access) {
    case FileAccess::read: return errorReadPastEnd;
    case FileAccess::write:
      switch (hostErrno) {
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_UNABLE_TO_REMOVE_REPLACED: return errorAccessDenied;
        default: return errorWriteFailed;
      }
    default: return errorAccessDenied;
  }
}

bool canOpenForReading(std::string_view dosName) {
  const HANDLE handle = ::CreateFileW(widePath(hostPath(dosName)).c_str(), GENERIC_READ, shareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool regularEnough = ::GetFileType(handle) != FILE_TYPE_PIPE;
  ::CloseHandle(handle);
  return regularEnough;
}

bool nameIsTaken(std::string_view dosName) {
  return !dosName.empty() &&
         ::GetFileAttributesW(widePath(hostPath(dosName)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::vector<std::uint8_t>> readFirstRecord(std::string_view dosName, std::size_t size,
                                                         OpenMode mode) {
  const std::string host = hostPath(dosName);
  const HANDLE handle =
      openExisting(dosName, host, mode == OpenMode::readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE);
  std::vector<std::uint8_t> record(size);
  std::size_t got = 0;
  try {
    got = readFully(handle, std::span(reinterpret_cast<char*>(record.data()), size), dosName, host);
  } catch (...) {
    ::CloseHandle(handle);
    throw;
  }
  ::CloseHandle(handle);
  if (got < size) return std::nullopt;
  return record;
}

InputFile::InputFile(std::string_view dosName) : dosName_(dosName), hostName_(hostPath(dosName)) {
  fd_ = fromHandle(openExisting(dosName_, hostName_, GENERIC_READ));
}

InputFile::~InputFile() { close(); }

std::size_t InputFile::read(std::span<char> buffer) {
  if (fd_ == invalidHandle) return 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
  DWORD n = 0;
  if (!::ReadFile(asHandle(fd_), buffer.data(), want, &n, nullptr)) {
    if (::GetLastError() == ERROR_HANDLE_EOF || ::GetLastError() == ERROR_BROKEN_PIPE) return 0;
    failHostCall(lastError(), FileAccess::read, dosName_, hostName_);
  }
  return n;
}

std::size_t InputFile::readLast(std::span<char> buffer) {
  if (fd_ == invalidHandle || ::GetFileType(asHandle(fd_)) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(asHandle(fd_), &size)) return 0;
  const auto wanted = static_cast<LONGLONG>(buffer.size());
  LARGE_INTEGER from{};
  from.QuadPart = size.QuadPart > wanted ? size.QuadPart - wanted : 0;
  if (!::SetFilePointerEx(asHandle(fd_), from, nullptr, FILE_BEGIN)) return 0;
  return readFully(asHandle(fd_), buffer, dosName_, hostName_);
}

void InputFile::rewind() {
  if (fd_ == invalidHandle) return;
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(asHandle(fd_), start, nullptr, FILE_BEGIN)) {
    failHostCall(lastError(), FileAccess::read, dosName_, hostName_);
  }
}

void InputFile::close() {
  if (fd_ != invalidHandle) ::CloseHandle(asHandle(fd_));
  fd_ = invalidHandle;
}

// Prepares the replacement, so that a run that cannot replace one of its files fails here, before
// any of them changes. An existing disk file is replaced by a new file beside it where it can be:
// nobody holds it open without letting it be deleted (a reader that opened it as fopen's "rb"
// does, sharing read and write but not delete, forbids ReplaceFileW and MoveFileExW), the user
// may delete it, it has no other name (a hard link in a second menu folder), and its folder
// accepts a new file. A program that holds it for a moment (a node showing the bulletin to a
// caller) is waited for, up to inUsePatience; where it stays in use, has other names or the folder
// refuses, the file is opened for writing now and written in place at the commit. A target that
// is no disk file (NUL, CON, a printer port) is written as the contents come; a read-only or a
// folder target is refused as access denied before anything is created.
ReplacementFile::ReplacementFile(std::string_view dosName) : dosName_(dosName) {
  fd_ = invalidHandle;
  if (dosName.empty()) {
    fd_ = fromHandle(::GetStdHandle(STD_OUTPUT_HANDLE));
    ownsFd_ = false;
    return;
  }
  targetName_ = hostPath(dosName);
  const std::wstring target = widePath(targetName_);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  const bool targetExists = attributes != INVALID_FILE_ATTRIBUTES;
  if (targetExists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    failHostCall(ERROR_ACCESS_DENIED, FileAccess::create, dosName_, targetName_);
  }
  // A device name (NUL, CON) may have no attributes at all, so every target is probed.
  const HANDLE probe = ::CreateFileW(target.c_str(), 0, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  const bool device = probe != INVALID_HANDLE_VALUE && ::GetFileType(probe) != FILE_TYPE_DISK;
  const bool linked = probe != INVALID_HANDLE_VALUE && !device && hasOtherNames(probe);
  if (probe != INVALID_HANDLE_VALUE) ::CloseHandle(probe);
  if (device) {
    const HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) failHostCall(lastError(), FileAccess::create, dosName_, targetName_);
    fd_ = fromHandle(handle);
    return;
  }
  const Deadline patience(inUsePatience);
  if (linked || (targetExists && !canBeReplaced(target, patience))) {
    fd_ = fromHandle(openInPlace(target, patience, dosName_, targetName_));
    return;
  }
  const std::size_t slash = targetName_.find_last_of("\\:");
  const std::string folder = slash == std::string::npos ? std::string() : targetName_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? targetName_ : targetName_.substr(slash + 1);
  openBeside(folder, base, 0);
  // A folder that accepts no new file still lets the file in it be written.
  if (fd_ == invalidHandle) fd_ = fromHandle(openInPlace(target, patience, dosName_, targetName_));
}

// A hidden file named after the target, in the target's folder so that the rename stays on one
// volume; a name that is taken gets another. It is marked for deletion from the start, so that
// the system removes it when the process ends however it ends (a closed console window, a kill);
// the commit takes the mark off. Where a file system cannot mark it, it is removed on every way
// out but a kill. A folder that refuses the new file (access denied) leaves no handle open, for
// the caller to write an existing target in place; it has no target to write otherwise.
void ReplacementFile::openBeside(const std::string& folder, const std::string& base, unsigned) {
  const std::string stem = folder + "." + base + ".new-" + std::to_string(::GetCurrentProcessId()) + "-";
  for (unsigned attempt = 0;; ++attempt) {
    tempName_ = stem + std::to_string(temporaryCounter++);
    const std::wstring wide = widePath(tempName_);
    temporaryFiles.add(wide);
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      fd_ = fromHandle(handle);
      tempNamed_ = true;
      FILE_DISPOSITION_INFO gone{TRUE};
      kind_ = ::SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone) ? Kind::unnamed
                                                                                            : Kind::named;
      return;
    }
    const int error = lastError();
    temporaryFiles.remove(wide);
    tempName_.clear();
    if (error == ERROR_ACCESS_DENIED && nameIsTaken(dosName_)) return;
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt > 100) {
      failHostCall(error, FileAccess::create, dosName_, targetName_);
    }
  }
}

ReplacementFile::~ReplacementFile() {
  if (ownsFd_ && fd_ != invalidHandle) ::CloseHandle(asHandle(fd_));
  if (tempNamed_ && !committed_) {
    const std::wstring wide = widePath(tempName_);
    ::DeleteFileW(wide.c_str());
    temporaryFiles.remove(wide);
  }
}

// The contents of a file stay in memory until the commit, so that a file written in place gets
// them in one go, and a replacement refused at the commit can still be written in place (a
// bulletin is a few KB). The file beside the target gets them on every writeChunk they grow by.
void ReplacementFile::write(std::string_view bytes) {
  const std::size_t before = buffer_.size();
  buffer_.append(bytes);
  if (buffer_.size() / writeChunk != before / writeChunk) flushBuffer();
}

void ReplacementFile::write(std::span<const std::uint8_t> bytes) {
  write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void ReplacementFile::flush() {
  if (!finished_) flushBuffer();
}

// A device or standard output gets the bytes as they come, and they are dropped from memory; the
// file beside the target gets what it does not hold yet, and they stay; a file written in place
// gets nothing before the commit.
void ReplacementFile::flushBuffer() {
  if (writtenAtCommit(kind_ == Kind::inPlace, ownsFd_, fd_)) return;
  const HANDLE handle = asHandle(fd_);
  std::size_t sent = 0;
  if (kind_ != Kind::inPlace) {
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT))
      failHostCall(lastError(), FileAccess::write, dosName_, targetName_);
    sent = static_cast<std::size_t>(position.QuadPart);
  }
  const bool written =
      sent >= buffer_.size() || writeAll(handle, buffer_.data() + sent, buffer_.size() - sent);
  if (kind_ == Kind::inPlace) buffer_.clear();
  if (!written) failHostCall(lastError(), FileAccess::write, dosName_, targetName_);
}

void ReplacementFile::closeFile() {
  if (!ownsFd_ || fd_ == invalidHandle) return;
  const HANDLE handle = asHandle(fd_);
  fd_ = invalidHandle;
  if (!::CloseHandle(handle)) failHostCall(lastError(), FileAccess::write, dosName_, targetName_);
}

// The new contents reach the disk before they take the target's name, so that a power cut leaves
// either the old file or the whole new one. A file written in place keeps its contents and its
// handle for the commit.
void ReplacementFile::finish() {
  if (finished_) return;
  if (writtenAtCommit(kind_ == Kind::inPlace, ownsFd_, fd_)) {
    finished_ = true;
    return;
  }
  flushBuffer();
  finished_ = true;
  if (kind_ != Kind::inPlace && !::FlushFileBuffers(asHandle(fd_))) {
    failHostCall(lastError(), FileAccess::write, dosName_, targetName_);
  }
  // A file marked for deletion stays open: closing it would remove it.
  if (kind_ != Kind::unnamed) closeFile();
}

// FlushFileBuffers in finish() has waited already; a file written in place is flushed at its
// commit. This is the last step before the files of a run change, so a target that another
// program has opened since the replacement was prepared, and whose rename it forbids, is looked
// at again here: it is waited for as before, then written in place, and a program that lets
// nobody write it fails the run while every file of it is as it was.
void ReplacementFile::waitUntilOnDisk() {
  finish();
  if (onDisk_) return;
  onDisk_ = true;
  if (kind_ == Kind::inPlace) return;
  const std::wstring target = widePath(targetName_);
  const Deadline patience(inUsePatience);
  if (::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES || canBeReplaced(target, patience))
    return;
  const HANDLE inPlace = openInPlace(target, patience, dosName_, targetName_);
  // The file beside is dropped: closing a file marked for deletion removes it.
  if (fd_ != invalidHandle) ::CloseHandle(asHandle(fd_));
  const std::wstring temp = widePath(tempName_);
  if (kind_ == Kind::named) ::DeleteFileW(temp.c_str());
  temporaryFiles.remove(temp);
  tempNamed_ = false;
  fd_ = fromHandle(inPlace);
  kind_ = Kind::inPlace;
}

// ReplaceFileW keeps the target's identity (its attributes, its security); a target that does not
// exist yet gets the new file by a rename written through to the disk. The temporary file is
// hidden only while it is temporary. A file written in place gets its contents whole, then they
// are flushed to the disk. A program that opened the target after the replacement was prepared,
// and forbids its rename, has it written in place too, so that the run still changes all of its
// files.
void ReplacementFile::commit() {
  waitUntilOnDisk();
  if (committed_) return;
  if (writtenAtCommit(kind_ == Kind::inPlace, ownsFd_, fd_)) {
    if (!writeWholeInPlace(asHandle(fd_), buffer_))
      failHostCall(lastError(), FileAccess::write, dosName_, targetName_);
    closeFile();
    committed_ = true;
    return;
  }
  if (kind_ == Kind::inPlace) return;
  if (kind_ == Kind::unnamed) {
    FILE_DISPOSITION_INFO keep{FALSE};
    if (!::SetFileInformationByHandle(asHandle(fd_), FileDispositionInfo, &keep, sizeof keep)) {
      failHostCall(lastError(), FileAccess::write, dosName_, targetName_);
    }
    closeFile();
  }
  const std::wstring temp = fullPath(widePath(tempName_));
  const std::wstring target = fullPath(widePath(targetName_));
  ::SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The target is looked at once more, without waiting, so that one opened since the wait is
  // written in place without a failed ReplaceFileW first, which may leave a file of its own
  // behind (Wine's leaves the empty file it meant to move the old one to).
  const bool targetExists = ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
  const DWORD error = targetExists && !canBeReplaced(target, Deadline(0))
                          ? static_cast<DWORD>(ERROR_SHARING_VIOLATION)
                          : putInPlace(temp, target);
  if (error != ERROR_SUCCESS) {
    if (!refusedByAnotherProgram(error) || ::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
      failHostCall(static_cast<int>(error), FileAccess::write, dosName_, targetName_);
    }
    writeInPlaceInstead(target, buffer_, dosName_, targetName_);
    ::DeleteFileW(temp.c_str());
  }
  committed_ = true;
  temporaryFiles.remove(widePath(tempName_));
}

// The constructor's decisions above, each asked once without waiting: the refusals of a folder
// or a read-only file, a device, and for an existing disk file the two opens the constructor
// makes, for deletion (a replacement) and for writing (in place), each opened and closed at once.
// A program that holds the file now is one the run waits for and then meets.
ReplacementOutlook replacementOutlook(std::string_view dosName) {
  return replacementOutlook(dosName, HostUser{});
}

ReplacementOutlook replacementOutlook(std::string_view dosName, const HostUser&) {
  using Way = ReplacementOutlook::Way;
  ReplacementOutlook outlook;
  const auto refused = [&outlook](DWORD error) {
    outlook.way = Way::refused;
    outlook.error = runtimeErrorNumber(static_cast<int>(error), FileAccess::create, std::string());
    return outlook;
  };
  if (dosName.empty()) {
    outlook.way = Way::asItGoes;
    return outlook;
  }
  outlook.target = hostPath(dosName);
  const std::wstring target = widePath(outlook.target);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  const bool targetExists = attributes != INVALID_FILE_ATTRIBUTES;
  if (targetExists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    return refused(ERROR_ACCESS_DENIED);
  }
  const HANDLE probe = ::CreateFileW(target.c_str(), 0, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  const bool device = probe != INVALID_HANDLE_VALUE && ::GetFileType(probe) != FILE_TYPE_DISK;
  const bool linked = probe != INVALID_HANDLE_VALUE && !device && hasOtherNames(probe);
  if (probe != INVALID_HANDLE_VALUE) ::CloseHandle(probe);
  if (device) {
    outlook.way = Way::asItGoes;
    return outlook;
  }
  if (!targetExists) {
    const std::string& host = outlook.target;
    const std::size_t slash = host.find_last_of("\\:");
    const std::string folder = slash == std::string::npos ? "." : host.substr(0, slash + 1);
    const DWORD folderAttributes = ::GetFileAttributesW(widePath(folder).c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES) return refused(ERROR_PATH_NOT_FOUND);
    if ((folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return refused(ERROR_DIRECTORY);
    return outlook;
  }
  if (!linked) {
    const HANDLE deletion =
        ::CreateFileW(target.c_str(), DELETE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (deletion != INVALID_HANDLE_VALUE) {
      ::CloseHandle(deletion);
      return outlook;
    }
    outlook.heldOpen = isSharingError(::GetLastError());
  }
  const HANDLE writing = ::CreateFileW(target.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writing == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    outlook.heldOpen = outlook.heldOpen || isSharingError(error);
    return refused(error);
  }
  ::CloseHandle(writing);
  outlook.way = Way::inPlace;
  return outlook;
}

void replaceFileContents(std::string_view dosName, std::span<const std::uint8_t> bytes) {
  ReplacementFile file(dosName);
  file.write(bytes);
  file.commit();
}

void removeTemporaryFilesNow() {
  for (std::size_t i = 0; i < TemporaryFileTable::slots; ++i) {
    if (temporaryFiles.used[i]) ::DeleteFileW(temporaryFiles.names[i].data());
  }
}

}  // namespace pithy
