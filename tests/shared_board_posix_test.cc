// SPDX-License-Identifier: MIT
// A board shared by several users, as a sysop's host has it: the board's user, who runs the BBS
// and reads the bulletins, the board's group, and a sysop who belongs to that group and runs the
// programs. The users are numbers with no entry in /etc/passwd, made up by a test that runs as
// root. Each file a run writes is replaced atomically where a new file can be exactly what the
// old one was, and written in place where it cannot; either way every name of it, its owner,
// group, permission bits and access control list stay, whoever could read it still can, and a
// run that cannot write one of its files changes none. The probe in front of the C library
// (tests/support/fsync_probe.cc) shows how each file reached the disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "tests/support/bulletins.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace pithy {
namespace {

using testing::HostUser;
using testing::TempDir;

#ifdef PITHY_FSYNC_PROBE
const char* const fsyncProbe = PITHY_FSYNC_PROBE;
#else
const char* const fsyncProbe = nullptr;
#endif

constexpr unsigned boardGroup = 64100;
const HostUser boardUser{64101, boardGroup, {}};
const HostUser sysop{64102, 64103, {boardGroup}};
// Another user the sysop gave read access to one bulletin with an access control list.
const HostUser listedReader{64104, 64104, {}};
const HostUser rootUser{0, 0, {}};

const std::string oldBulletin = "the bulletin of yesterday\r\n";
const std::string oldIndex("\x05\x00", 2);

std::string sampleFile(const char* name) {
  return testing::readFile(std::filesystem::path(PITHY_EXAMPLES_DIR) / name);
}

// The sample board with its bulletins in a display folder beside the board's folder.
std::string configWithDisplayFolder() {
  const std::string bytes = sampleFile("PITHY.CFG");
  ConfigBytes raw{};
  std::copy_n(bytes.begin(), raw.size(), raw.begin());
  ConfigRecord record = decodeConfigRecord(raw);
  record.ansiPath = "..\\DISPLAY\\PITHY.ANS";
  record.asciiPath = "..\\DISPLAY\\PITHY.ASC";
  record.avatarPath = "..\\DISPLAY\\PITHY.AVT";
  const ConfigBytes out = encodeConfigRecord(record);
  return std::string(out.begin(), out.end());
}

const char* const bulletins[] = {"DISPLAY/PITHY.ANS", "DISPLAY/PITHY.ASC", "DISPLAY/PITHY.AVT"};

// BOARD/ holds PITHY.CFG, PITHY.BBS and PITHY.IDX and is where the programs run; DISPLAY/ holds
// the bulletins. Everything belongs to the sysop, mode 0755 and 0644, until a row says otherwise.
struct SharedBoard {
  SharedBoard() {
    std::filesystem::permissions(root.path(), std::filesystem::perms(0755));
    for (const char* folder : {"BOARD", "DISPLAY"}) std::filesystem::create_directory(root / folder);
    root.write("BOARD/PITHY.CFG", configWithDisplayFolder());
    root.write("BOARD/PITHY.BBS", sampleFile("PITHY.BBS"));
    root.write("BOARD/PITHY.IDX", oldIndex);
    for (const char* name : bulletins) root.write(name, oldBulletin);
    for (const char* name : {"BOARD", "DISPLAY", "BOARD/PITHY.CFG", "BOARD/PITHY.BBS", "BOARD/PITHY.IDX",
                             bulletins[0], bulletins[1], bulletins[2]}) {
      own(name, sysop, 0644);
    }
    own("BOARD", sysop, 0755);
    own("DISPLAY", sysop, 0755);
  }
  void own(const std::string& name, const HostUser& owner, mode_t mode) const {
    own(name, owner.uid, owner.gid, mode);
  }
  void own(const std::string& name, unsigned uid, unsigned gid, mode_t mode) const {
    const std::string path = (root / name).string();
    EXPECT_EQ(::chown(path.c_str(), uid, gid), 0) << name;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << name;
  }
  void ownBulletins(unsigned uid, unsigned gid, mode_t mode) const {
    for (const char* name : bulletins) own(name, uid, gid, mode);
  }
  TempDir root;
};

// How a file got its new contents.
enum class How { unchanged, inPlace, replaced };

struct FileState {
  struct stat st {};
  std::string bytes;
  std::string accessList;  // the POSIX access control list beyond the permission bits, if any
  bool boardUserReads = false;
  bool listedReaderReads = false;
};

bool readsAs(const HostUser& user, const std::filesystem::path& path) {
  return testing::runAs(user, [&] {
           const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
           if (fd < 0) return 1;
           char byte;
           const bool read = ::read(fd, &byte, 1) == 1;
           ::close(fd);
           return read ? 0 : 1;
         }) == 0;
}

std::string accessListOf(const std::filesystem::path& path) {
  std::array<char, 512> value{};
  const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", value.data(), value.size());
  return size > 0 ? std::string(value.data(), static_cast<std::size_t>(size)) : std::string();
}

FileState stateOf(const std::filesystem::path& path) {
  FileState state;
  ::stat(path.c_str(), &state.st);
  state.bytes = testing::readFile(path);
  state.accessList = accessListOf(path);
  state.boardUserReads = readsAs(boardUser, path);
  state.listedReaderReads = readsAs(listedReader, path);
  return state;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string inodeText(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// A POSIX access control list that lets `reader` read a file of mode 0640 as well, in the form
// the kernel keeps it as an extended attribute.
std::string accessListWithReader(unsigned reader) {
  constexpr std::uint32_t version = 2;
  constexpr std::uint32_t noId = 0xFFFFFFFF;
  struct Entry {
    std::uint16_t tag, permissions;
    std::uint32_t id;
  };
  // Owner rw, the reader r, the owning group r, the mask r, others nothing.
  const Entry entries[] = {
      {0x01, 6, noId}, {0x02, 4, reader}, {0x04, 4, noId}, {0x10, 4, noId}, {0x20, 0, noId}};
  std::string bytes(reinterpret_cast<const char*>(&version), sizeof version);
  for (const Entry& e : entries) {
    bytes.append(reinterpret_cast<const char*>(&e.tag), 2);
    bytes.append(reinterpret_cast<const char*>(&e.permissions), 2);
    bytes.append(reinterpret_cast<const char*>(&e.id), 4);
  }
  return bytes;
}

// One line of the probe's log: the call, the kind of file, its inode, and the numbers after it.
struct ProbeCall {
  std::string what;
  std::string kind;
  std::string inode;
  std::vector<long long> numbers;
};

std::vector<ProbeCall> readProbeLog(const std::filesystem::path& path) {
  std::vector<ProbeCall> calls;
  std::istringstream in(testing::readFile(path));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    ProbeCall call;
    words >> call.what;
    if (call.what == "rename") {
      call.kind = "file";
      words >> call.inode;
    } else {
      words >> call.kind >> call.inode;
      for (long long n; words >> n;) call.numbers.push_back(n);
    }
    calls.push_back(call);
  }
  return calls;
}

// Written over in place: one write of the whole contents from the first byte, the length cut
// only after it and only to the new length, flushed after both, never renamed onto.
void expectWrittenInPlace(const std::vector<ProbeCall>& calls, const std::string& inode, std::size_t size,
                          const std::string& name) {
  int writes = 0;
  bool written = false;
  bool flushedAfter = false;
  for (const ProbeCall& call : calls) {
    if (call.inode != inode) continue;
    if (call.what == "pwrite") {
      ++writes;
      written = true;
      flushedAfter = false;
      EXPECT_EQ(call.numbers, (std::vector<long long>{0, static_cast<long long>(size)})) << name;
    }
    if (call.what == "ftruncate") {
      EXPECT_TRUE(written) << name << ": cut before it was written";
      EXPECT_EQ(call.numbers, std::vector<long long>{static_cast<long long>(size)}) << name;
      flushedAfter = false;
    }
    if (call.what == "fsync" && call.kind == "file" && written) flushedAfter = true;
    EXPECT_NE(call.what, "rename") << name << ": an in-place file is never renamed onto";
  }
  EXPECT_EQ(writes, 1) << name << ": written whole in one write";
  EXPECT_TRUE(flushedAfter) << name << ": flushed after its write";
}

// Replaced: the new file flushed before it took the name, and its folder flushed after.
void expectReplaced(const std::vector<ProbeCall>& calls, const std::string& inode, const std::string& folder,
                    const std::string& name) {
  bool flushed = false;
  bool renamed = false;
  bool folderFlushed = false;
  for (const ProbeCall& call : calls) {
    if (call.what == "fsync" && call.inode == inode) flushed = true;
    if (call.what == "rename" && call.inode == inode) {
      EXPECT_TRUE(flushed) << name << ": renamed before its contents were flushed";
      renamed = true;
    }
    if (call.what == "fsync" && call.kind == "folder" && call.inode == folder && renamed)
      folderFlushed = true;
  }
  EXPECT_TRUE(renamed) << name;
  EXPECT_TRUE(folderFlushed) << name << ": its folder flushed after the rename";
}

struct SharedRow {
  const char* name;
  const char* program;
  std::string keys;
  std::function<void(SharedBoard&)> prepare;
  int exitCode;
  std::vector<std::pair<std::string, How>> files;
};

void PrintTo(const SharedRow& row, std::ostream* os) { *os << row.name; }

class SharedBoardRun : public ::testing::TestWithParam<SharedRow> {};

TEST_P(SharedBoardRun, KeepsEveryFileWhatItWasToEveryUser) {
  if (const auto why = testing::unprivilegedUserMissing()) GTEST_SKIP() << *why;
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make up the board's users";
  for (const HostUser& user : {boardUser, sysop, listedReader}) {
    if (testing::runAs(user, [] { return 0; }) != 0)
      GTEST_SKIP() << "root cannot become uid " << user.uid << " with its groups here";
  }
  const SharedRow& row = GetParam();
  SharedBoard board;
  if (row.prepare) row.prepare(board);
  if (::testing::Test::IsSkipped()) return;
  std::map<std::string, FileState> before;
  std::map<std::string, std::vector<std::string>> folderNames;
  for (const auto& [name, how] : row.files) {
    before[name] = stateOf(board.root / name);
    folderNames[std::filesystem::path(name).parent_path().string()] = {};
  }
  for (auto& [folder, names] : folderNames) names = namesIn(board.root / folder);

  const TempDir logDir;
  std::filesystem::permissions(logDir.path(), std::filesystem::perms(0777));
  const std::filesystem::path log = logDir / "probe.log";
  testing::ProgramOptions options;
  options.keys = row.keys;
  options.user = sysop;
  options.timeLimitSeconds = 30;
  if (fsyncProbe != nullptr) {
    options.environment.push_back("LD_PRELOAD=" + testing::programForUnprivilegedUser(fsyncProbe));
    options.environment.push_back("PITHY_FSYNC_PROBE_LOG=" + log.string());
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                                  "verify_asan_link_order=0");
  }
  const testing::ProgramRun run = testing::runProgram(row.program, board.root / "BOARD", options);
  EXPECT_FALSE(run.timedOut);
  ASSERT_EQ(run.exitCode, row.exitCode) << run.output;
  if (row.exitCode != 0) {
    EXPECT_TRUE(run.reportsRuntimeError(row.exitCode)) << run.output;
  }
  const std::vector<ProbeCall> calls = readProbeLog(log);
  if (fsyncProbe != nullptr && row.exitCode == 0) {
    ASSERT_FALSE(calls.empty()) << "the probe was not loaded";
  }

  for (const auto& [name, how] : row.files) {
    const FileState& old = before[name];
    const FileState now = stateOf(board.root / name);
    if (how == How::unchanged) {
      EXPECT_EQ(now.bytes, old.bytes) << name;
      EXPECT_EQ(now.st.st_ino, old.st.st_ino) << name;
      continue;
    }
    EXPECT_NE(now.bytes, old.bytes) << name << ": new contents";
    EXPECT_EQ(now.st.st_ino == old.st.st_ino, how == How::inPlace)
        << name << (how == How::inPlace ? ": written in place" : ": replaced by a new file");
    EXPECT_EQ(now.st.st_uid, old.st.st_uid) << name << ": the owner";
    EXPECT_EQ(now.st.st_gid, old.st.st_gid) << name << ": the group";
    EXPECT_EQ(now.st.st_mode, old.st.st_mode) << name << ": the permission bits";
    EXPECT_EQ(now.st.st_nlink, old.st.st_nlink) << name << ": its other names";
    EXPECT_EQ(now.accessList, old.accessList) << name << ": its access control list";
    EXPECT_EQ(now.boardUserReads, old.boardUserReads) << name << ": the board's user reads it as before";
    EXPECT_EQ(now.listedReaderReads, old.listedReaderReads) << name << ": the listed reader as before";
    if (fsyncProbe == nullptr) continue;
    if (how == How::inPlace) {
      expectWrittenInPlace(calls, inodeText(now.st), now.bytes.size(), name);
    } else {
      struct stat folder {};
      ::stat((board.root / name).parent_path().c_str(), &folder);
      expectReplaced(calls, inodeText(now.st), inodeText(folder), name);
    }
  }
  for (const auto& [folder, names] : folderNames) {
    EXPECT_EQ(namesIn(board.root / folder), names) << folder << ": no temporary file is left";
  }
  if (row.exitCode == 0 && row.program == std::string(PITHY_PROGRAM)) {
    const ConfigRecord config = testing::readConfig(board.root / "BOARD/PITHY.CFG");
    const auto outcome = testing::sequentialOutcome(sampleFile("PITHY.BBS"), 5, config.quoteCount);
    for (std::size_t i = 0; i < 3; ++i) {
      testing::expectCompleteBulletin(PITHY_PROGRAM, testing::bulletinKinds[i], board.root / bulletins[i],
                                      config, outcome.quoteLines);
    }
    EXPECT_EQ(board.root.read("BOARD/PITHY.IDX"), testing::indexBytes(outcome.nextIndex));
  }
}

std::vector<std::pair<std::string, How>> pithyFiles(How bulletinsHow, How indexHow) {
  return {{bulletins[0], bulletinsHow},
          {bulletins[1], bulletinsHow},
          {bulletins[2], bulletinsHow},
          {"BOARD/PITHY.IDX", indexHow}};
}

INSTANTIATE_TEST_SUITE_P(
    Table, SharedBoardRun,
    ::testing::Values(
        // The display folder is root's, its bulletins anyone's to write: each is written over.
        SharedRow{"bulletinsOfRootInAFolderOfRoot", PITHY_PROGRAM, "",
                  [](SharedBoard& b) {
                    b.own("DISPLAY", rootUser, 0755);
                    b.ownBulletins(0, 0, 0666);
                  },
                  0, pithyFiles(How::inPlace, How::replaced)},
        // The board's user owns the bulletins and shares them with his group, of which the sysop
        // is a member; the folder is group-writable but not set-group-ID. A new file would be
        // the sysop's, of his own group, and the BBS could no longer read it.
        SharedRow{"groupSharedBulletinsOfTheBoardsUser", PITHY_PROGRAM, "",
                  [](SharedBoard& b) {
                    b.own("DISPLAY", boardUser, 0775);
                    b.ownBulletins(boardUser.uid, boardGroup, 0660);
                  },
                  0, pithyFiles(How::inPlace, How::replaced)},
        // The sysop owns the bulletins, of the board's group: a new file can be given that group,
        // so they stay atomic.
        SharedRow{"groupSharedBulletinsOfTheSysop", PITHY_PROGRAM, "",
                  [](SharedBoard& b) {
                    b.own("DISPLAY", boardUser, 0775);
                    b.ownBulletins(sysop.uid, boardGroup, 0660);
                  },
                  0, pithyFiles(How::replaced, How::replaced)},
        // The ANSI bulletin is also a second menu's, by a hard link, and was longer: both names
        // show the new bulletin, cut to its length; the others are replaced.
        SharedRow{"bulletinLinkedIntoASecondMenu",
                  PITHY_PROGRAM,
                  "",
                  [](SharedBoard& b) {
                    b.own("DISPLAY", sysop.uid, boardGroup, 0775);
                    b.ownBulletins(sysop.uid, boardGroup, 0664);
                    b.root.write(bulletins[0], std::string(4000, 'o') + "\r\n");
                    std::filesystem::create_directory(b.root / "MENU2");
                    std::filesystem::create_hard_link(b.root / bulletins[0], b.root / "MENU2/PITHY.ANS");
                  },
                  0,
                  {{bulletins[0], How::inPlace},
                   {"MENU2/PITHY.ANS", How::inPlace},
                   {bulletins[1], How::replaced},
                   {bulletins[2], How::replaced},
                   {"BOARD/PITHY.IDX", How::replaced}}},
        // One more reader has the ANSI bulletin by an access control list, which a new file
        // would not carry (and its group bits, the list's mask, would let the whole group in).
        SharedRow{"bulletinWithAnAccessControlList",
                  PITHY_PROGRAM,
                  "",
                  [](SharedBoard& b) {
                    b.own("DISPLAY", sysop.uid, boardGroup, 0775);
                    b.ownBulletins(sysop.uid, boardGroup, 0640);
                    const std::string list = accessListWithReader(listedReader.uid);
                    if (::setxattr((b.root / bulletins[0]).c_str(), "system.posix_acl_access", list.data(),
                                   list.size(), 0) != 0) {
                      GTEST_SKIP() << "no access control lists on this file system";
                    }
                  },
                  0,
                  {{bulletins[0], How::inPlace},
                   {bulletins[1], How::replaced},
                   {bulletins[2], How::replaced},
                   {"BOARD/PITHY.IDX", How::replaced}}},
        // The third bulletin is not the sysop's to write: the run fails as it prepares it, and
        // the two before it, to be written in place, are untouched.
        SharedRow{"thirdBulletinNotWritable", PITHY_PROGRAM, "",
                  [](SharedBoard& b) {
                    b.own("DISPLAY", rootUser, 0755);
                    b.ownBulletins(0, 0, 0666);
                    b.own(bulletins[2], rootUser, 0644);
                  },
                  5, pithyFiles(How::unchanged, How::unchanged)},
        // A missing bulletin in a folder the sysop may not write cannot be created.
        SharedRow{"thirdBulletinMissingInAFolderOfRoot",
                  PITHY_PROGRAM,
                  "",
                  [](SharedBoard& b) {
                    b.own("DISPLAY", rootUser, 0755);
                    b.ownBulletins(0, 0, 0666);
                    std::filesystem::remove(b.root / bulletins[2]);
                  },
                  5,
                  {{bulletins[0], How::unchanged},
                   {bulletins[1], How::unchanged},
                   {"BOARD/PITHY.IDX", How::unchanged}}},
        // The board's folder is root's and PITHY.CFG anyone's to write: the editor's save and the
        // upgrade (which makes the file one byte longer) write it over.
        SharedRow{"configSavedInAFolderOfRoot",
                  PITHYCFG_PROGRAM,
                  "Afoo\rQy",
                  [](SharedBoard& b) {
                    b.own("BOARD", rootUser, 0755);
                    b.own("BOARD/PITHY.CFG", rootUser, 0666);
                  },
                  0,
                  {{"BOARD/PITHY.CFG", How::inPlace}}},
        SharedRow{"configUpgradedInAFolderOfRoot",
                  CFGUPDAT_PROGRAM,
                  "y",
                  [](SharedBoard& b) {
                    b.root.write("BOARD/PITHY.CFG", configWithDisplayFolder().substr(0, 218));
                    b.own("BOARD", rootUser, 0755);
                    b.own("BOARD/PITHY.CFG", rootUser, 0666);
                  },
                  0,
                  {{"BOARD/PITHY.CFG", How::inPlace}}},
        // Group-shared with the board's user and the sysop's own: the save stays atomic.
        SharedRow{"configOfTheSysopSavedInAGroupFolder",
                  PITHYCFG_PROGRAM,
                  "Afoo\rQy",
                  [](SharedBoard& b) {
                    b.own("BOARD", boardUser, 0775);
                    b.own("BOARD/PITHY.CFG", sysop.uid, boardGroup, 0660);
                  },
                  0,
                  {{"BOARD/PITHY.CFG", How::replaced}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pithy
