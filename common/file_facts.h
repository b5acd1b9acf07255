// SPDX-License-Identifier: MIT
// What stands under a host name, asked without opening it for writing: the kind of file, whether a
// symbolic link leads to it, which file it is, and what the user who asks may do with it and with
// its folder. The board checker asks these questions to say what a run will meet; each host
// answers them in host/<platform>/file_facts.cc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pithy {

// A user of the host, as the questions below take one. On POSIX hosts a user other than the one
// who asks is judged by the permission bits against its ids and groups (an access control list is
// not read for it); the asking user's own rights are the host's answer. Windows answers for the
// account that asks.
struct HostUser {
  std::string name;       // "bbs"; the account's name on Windows
  std::string groupName;  // the group to give the board's files to (POSIX), else empty
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::vector<std::uint32_t> groups;  // every group the user belongs to, gid among them
  bool asksItself = true;             // the user this process runs as
};

// The user this process runs as (its effective ids).
HostUser processUser();
// The user a board's runs are meant to run as: on POSIX hosts the owner of the board folder
// (with the folder's group), on Windows the account that asks.
HostUser boardUserOf(const std::string& hostFolder);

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
  bool readable = false;    // the user asked about may read it
  bool writable = false;    // the user asked about may write it
  // Windows: another program holds the file open and lets no one else read it; the readable
  // above is then false for that reason alone. Never on POSIX hosts.
  bool heldAgainstReading = false;
  std::string ownerName;  // POSIX: the user the file belongs to; empty on Windows
  bool ownedBy(const HostUser& user) const { return ownerKnown && ownerUid == user.uid; }
  bool ownerKnown = false;
  std::uint32_t ownerUid = 0;
  FileIdentity identity;
  // When its contents were last written, in seconds since 1970-01-01 00:00 UTC; 0 when missing.
  std::int64_t modifiedSeconds = 0;
};

// The facts of a name for this process's user, or for `user`.
FileFacts fileFacts(const std::string& hostName);
FileFacts fileFacts(const std::string& hostName, const HostUser& user);

enum class FolderState { missing, notAFolder, readOnly, takesNewFiles };

// The folder a host name stands in ("." for a bare name), and whether this user may create files
// in it.
std::string folderOf(const std::string& hostName);
FolderState folderState(const std::string& hostFolder);
FolderState folderState(const std::string& hostFolder, const HostUser& user);

// How a ReplacementFile for a DOS name will be made, found without making one and without
// creating, writing or locking anything: the decisions its constructor makes (host_files.h), in
// the same code, each asked of the host for `user`. PITHY's runs make their bulletins and
// PITHY.IDX so; the board checker says from this what tonight's run meets.
struct ReplacementOutlook {
  enum class Way {
    replaced,  // a new file takes the target's place, or makes it where there is none yet
    inPlace,   // the existing file is written over at the commit
    asItGoes,  // no regular file (a device, standard output): written as the bytes come
    refused,   // the constructor fails with the run-time error `error`
  };
  Way way = Way::replaced;
  int error = 0;
  std::string target;  // the host name the replacement writes (links followed where it follows them)
  // A named pipe: written as it goes while a program reads it; with no reader the open fails at
  // once (refused, 5), which is what the outlook says, as a run meets it unattended.
  bool pipe = false;
  // Windows: another program holds the file open so that it cannot be replaced. The replacement
  // waits for it up to inUsePatienceMillis, then writes in place; where that program lets nobody
  // write it (refused, 5), the run stops there.
  bool heldOpen = false;
};
inline constexpr unsigned inUsePatienceMillis = 1000;
ReplacementOutlook replacementOutlook(std::string_view dosName);
ReplacementOutlook replacementOutlook(std::string_view dosName, const HostUser& user);

// The host's own commands for a sysop who gives the board's user a right back: the one that
// gives the owner of a file the right to read or write it ("chmod u+w NAME"; on Windows
// "attrib -r NAME" for writing, as the read-only mark is what refuses it there, and none for
// reading), and where the host keeps owners the one that gives a file to a user ("chown bbs:bbs
// NAME"; none on Windows). Names are quoted as the host's shell needs them.
enum class FileRight { read, write };
std::string commandToRestore(FileRight right, const std::string& hostName);
std::string commandToGiveTo(const HostUser& user, const std::string& hostName);

// A host name as code page 437 text, for the console: the host's own encoding of names (UTF-8 on
// POSIX hosts) turned into PC characters where they have one.
std::string hostNameForConsole(const std::string& hostName);

}  // namespace pithy
