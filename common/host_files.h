// SPDX-License-Identifier: MIT
// Every file the programs open goes through here: the DOS name is mapped onto the host, and each
// host error becomes the run-time error number that the programs report.
//
// Run-time error numbers: 2 file not found, 3 path not found, 5 access denied (a read-only file
// system too), 100 read past the end of a file, 101 write failed (a full disk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pithy {

inline constexpr int errorFileNotFound = 2;
inline constexpr int errorPathNotFound = 3;
inline constexpr int errorAccessDenied = 5;
inline constexpr int errorReadPastEnd = 100;
inline constexpr int errorWriteFailed = 101;

// The reason of a file that another program holds open in a way that forbids the access (a
// sharing violation on Windows): a program may wait for it to let go, and try again.
inline constexpr std::string_view fileInUseReason = "another program has it open";

// An unexpected file error: ends the program with "Runtime error N" and exit code N. The report
// names the file as the program named it and, where that differs, the full host name that was
// tried: "Runtime error 3 (path not found: C:\BBS\PITHY.ANS = /BBS/PITHY.ANS)". A reason, where
// the host knows one beyond the number, follows: "...; another program has it open".
class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int number, std::string_view fileName, const std::string& hostName = std::string(),
               std::string_view reason = std::string_view());
  int number() const { return number_; }
  const std::string& fileName() const { return fileName_; }
  // The reason beyond the number, where the host gave one; empty otherwise.
  const std::string& reason() const { return reason_; }
  // True when another program holding the file open is why the access failed.
  bool inUse() const { return inUse_; }

 private:
  int number_;
  std::string fileName_;
  std::string reason_;
  bool inUse_ = false;
};

enum class FileAccess { open, create, read, write };

// The run-time error number for a failed host call on `hostName`; `hostErrno` is the host's own
// error code (errno on POSIX, GetLastError() on Windows).
int runtimeErrorNumber(int hostErrno, FileAccess access, const std::string& hostName);
[[noreturn]] void failFileAccess(int hostErrno, FileAccess access, std::string_view dosName,
                                 const std::string& hostName);

// True when the file can be opened for reading; false for a directory and for every failure.
bool canOpenForReading(std::string_view dosName);

// True when anything at all stands under the name (a file that cannot be read, a folder, a link).
bool nameIsTaken(std::string_view dosName);

enum class OpenMode { readOnly, readWrite };

// Reads the first `size` bytes of a file of fixed-size records. An empty result means the file
// holds no complete record; a failure to open is a RuntimeError.
std::optional<std::vector<std::uint8_t>> readFirstRecord(std::string_view dosName, std::size_t size,
                                                         OpenMode mode);

// A file read from the start through the caller's buffer; errors are RuntimeErrors.
class InputFile {
 public:
  explicit InputFile(std::string_view dosName);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  // Up to buffer.size() bytes; 0 at the end of the file.
  std::size_t read(std::span<char> buffer);
  // The file's last bytes, as many as fill the buffer (all of a shorter file), wherever the file
  // was read to; 0 for one that cannot be read from a place of its own (a pipe). The next read
  // goes on after them.
  std::size_t readLast(std::span<char> buffer);
  void rewind();
  void close();

 private:
  std::intptr_t fd_ = -1;  // the host's descriptor or handle of the open file
  std::string dosName_;
  std::string hostName_;
};

// The new contents of a file, prepared when the ReplacementFile is made and put in place only by
// commit(), so that a run that fails at any point before its commits leaves every old file
// exactly as it was and no temporary file. Making one decides how its target is replaced, and a
// target that cannot be replaced at all fails there, with the run-time error of a failed create
// (5 for a file this user may not write), before anything changes: a program that makes all of
// its files before it commits the first changes either all of them or none wherever that can be
// known in advance.
//
// - Atomically, wherever a new file can be to everyone else exactly what the old one was: its
//   folder takes a new file from this user, the target has one name (no other hard link), and on
//   POSIX hosts it has no mount of its own and the new file can be given the target's owner, group
//   and permission bits (by root, or by the owner for a group he belongs to) and holds the same
//   extended attributes (an access control list, a security label), each checked on the new
//   file, not assumed. The new contents are written beside the target, reach the disk before
//   they take its name, and the folder is flushed after the rename, so that a power cut soon
//   after a run finds either the old file or the whole new one; a reader that has the old file
//   open keeps reading it whole. A target that does not exist yet is created so, with the usual
//   permissions of a new file.
// - In place otherwise: a folder that takes no new file from this user, a file with a second
//   name; on POSIX hosts also a file that belongs to another user or to a group the new file
//   could not get, one with a mount of its own, or with attributes a new file would not carry; on
//   Windows a file that another program keeps open and will not let be replaced (a sharing
//   violation that outlasts a wait of a second). The target is opened
//   for writing when the ReplacementFile is made, its old contents stay untouched until the
//   commit, and the new contents wait in memory. The commit writes them over the old ones from
//   the first byte in one write, cuts the file to their length and waits until it is on the
//   disk. Every name of the file, its owner, group, permissions and attributes stay as they were.
//   A reader at that moment may see new contents followed by the rest of the old, but never an
//   empty file; a crash at that moment can leave such a mix.
// - As it goes: a target that is no regular file (a device such as /dev/null or /dev/full, a
//   pipe) is written as the bytes come; an empty name writes to standard output.
//
// A target that nobody may write (no write bit at all; on Windows the read-only attribute) is
// refused as read-only, also for root. A symbolic link has the file it points to replaced.
// On POSIX hosts the new file of an atomic replacement has no name at all until the commit where
// the file system allows (O_TMPFILE), so even a killed process leaves nothing behind; elsewhere a
// hidden temporary file stands beside the target and is removed on every way out but a kill.
// Where several replacements in one folder are under way, the folder is flushed once, after the
// last of their commits.
// On Windows the new contents stand beside the target under a hidden name, marked for deletion
// until the commit (so a killed run leaves nothing either), and take its place by ReplaceFileW,
// which keeps the target's attributes and security.
class ReplacementFile {
 public:
  explicit ReplacementFile(std::string_view dosName);
  ~ReplacementFile();  // drops the new contents unless committed
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Adds to the new contents. An atomic replacement sends them on to its new file as they grow;
  // one written in place keeps them all for the commit.
  void write(std::string_view bytes);
  void write(std::span<const std::uint8_t> bytes);
  // Writes out what has been written so far, so that a failed write is reported at the step that
  // made it; a failure is a RuntimeError. A file written in place has nothing written before its
  // commit.
  void flush();
  // Writes out everything and starts sending it to the disk; a failure is a RuntimeError. Nothing
  // more can be written afterwards.
  void finish();
  // Finishes the file and waits until its contents are on the disk; a file written in place
  // takes the room on the disk that its new contents need instead, so that a full disk shows
  // here too. A failure is a RuntimeError; a program that waits for all of its files before the
  // first commit then leaves every target as it was. Files that are all finished before the
  // first of them is waited for reach the disk together, which costs less than one after the
  // other.
  void waitUntilOnDisk();
  // Puts the new contents in place of the target, on the disk: renames the new file over it and
  // makes the rename durable, or writes the old file over and flushes it.
  void commit();

 private:
  // inPlace: written as it goes (a device, standard output); overwrite: an existing file written
  // over at the commit; unnamed, named: a new file beside the target, renamed over it.
  enum class Kind { inPlace, overwrite, unnamed, named };
  void openBeside(const std::string& folder, const std::string& base, unsigned mode);
  void flushBuffer();
  void closeFile();

  std::string dosName_;
  std::string targetName_;  // host name of the file that is replaced
  std::string tempName_;    // the hidden name beside the target, once there is one
  Kind kind_ = Kind::inPlace;
  std::intptr_t fd_ = -1;  // the host's descriptor or handle of the new file, or of the target
  bool ownsFd_ = true;
  bool tempNamed_ = false;  // a temporary file with a name stands on disk
  bool finished_ = false;
  bool onDisk_ = false;  // waitUntilOnDisk is done
  bool committed_ = false;
  std::string buffer_;
};

// Replaces a whole file with these bytes, through a ReplacementFile.
void replaceFileContents(std::string_view dosName, std::span<const std::uint8_t> bytes);

// Temporary files alive in this process, for a signal handler to remove before the process ends.
// Safe to call from a signal handler.
void removeTemporaryFilesNow();

}  // namespace pithy
