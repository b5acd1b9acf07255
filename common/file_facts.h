// SPDX-License-Identifier: MIT
// What stands under a host name, asked without opening it for writing: the kind of file, whether a
// symbolic link leads to it, which file it is, and what the user who asks may do with it and with
// its folder. The board checker asks these questions to say what a run will meet; each host
// answers them in host/<platform>/file_facts.cc.
#pragma once

#include <cstdint>
#include <string>

namespace pithy {

enum class FileKind { missing, regular, folder, device, other };

// Which file a name leads to: two names with the same known identity are one file.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool known = false;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileFacts {
  FileKind kind = FileKind::missing;  // of the file the name leads to, links followed
  bool symbolicLink = false;          // the name itself is a symbolic link
  // The full host name of the file that a replacement of the name writes: links followed where the
  // host's replacement follows them, else the name's own full name.
  std::string target;
  std::uint64_t size = 0;
  unsigned links = 0;       // names the file has (hard links); 0 when missing
  bool noWriteBit = false;  // nobody may write it: no write bit at all, or the read-only attribute
  bool readable = false;    // this user may read it
  bool writable = false;    // this user may write it
  FileIdentity identity;
  // When its contents were last written, in seconds since 1970-01-01 00:00 UTC; 0 when missing.
  std::int64_t modifiedSeconds = 0;
};

FileFacts fileFacts(const std::string& hostName);

enum class FolderState { missing, notAFolder, readOnly, takesNewFiles };

// The folder a host name stands in ("." for a bare name), and whether this user may create files
// in it.
std::string folderOf(const std::string& hostName);
FolderState folderState(const std::string& hostFolder);

// A host name as code page 437 text, for the console: the host's own encoding of names (UTF-8 on
// POSIX hosts) turned into PC characters where they have one.
std::string hostNameForConsole(const std::string& hostName);

}  // namespace pithy
