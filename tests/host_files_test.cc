// SPDX-License-Identifier: MIT
// DOS names on a real folder tree, run-time error numbers, and replacing files safely.
#include "common/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "common/dos_path.h"
#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

using testing::CurrentDirectory;
using testing::TempDir;

class DosNames : public ::testing::Test {
 protected:
  DosNames() : here_(dir_.path()) {
    std::filesystem::create_directories(dir_ / "bbs" / "Quotes");
    dir_.write("pithy.bbs", "q");
    dir_.write("bbs/Quotes/Pithy.Bbs", "q");
  }
  TempDir dir_;
  CurrentDirectory here_;
};

TEST_F(DosNames, MapOntoTheFoldersThatExist) {
  const std::string root = dir_.path().string();
  std::string rootDos = root;
  for (char& c : rootDos) c = c == '/' ? '\\' : c;
  struct Case {
    std::string dos;
    std::string host;
  };
  const Case table[] = {
      {"PITHY.BBS", "pithy.bbs"},
      {".\\PITHY.BBS", "./pithy.bbs"},
      {"BBS\\QUOTES\\PITHY.BBS", "bbs/Quotes/Pithy.Bbs"},
      {"bbs/quotes\\pithy.bbs", "bbs/Quotes/Pithy.Bbs"},
      {"BBS\\\\QUOTES\\PITHY.BBS", "bbs/Quotes/Pithy.Bbs"},
      {"BBS\\NEW\\PITHY.ANS", "bbs/NEW/PITHY.ANS"},
      {"MISSING.TXT", "MISSING.TXT"},
      {"C:" + rootDos + "\\BBS\\PITHY.ANS", root + "/bbs/PITHY.ANS"},
      {"c:" + root + "/PITHY.BBS", root + "/pithy.bbs"},
      {"\\", "/"},
      {"C:\\", "/"},
      {"..\\", "../"},
  };
  for (const Case& c : table) EXPECT_EQ(hostPath(c.dos), c.host) << c.dos;
}

// The report names the file as the configuration does and the full host name it landed on, so a
// sysop sees where a DOS path went; a name that is already the full host name is given once.
TEST_F(DosNames, RuntimeErrorsSayWhereTheNameLanded) {
  const std::string root = std::filesystem::canonical(dir_.path()).string();
  struct Case {
    std::string dos;
    std::string report;
  };
  const Case table[] = {
      {"C:\\NOWHERE\\PITHY.ANS",
       "Runtime error 3 (path not found: C:\\NOWHERE\\PITHY.ANS = /NOWHERE/PITHY.ANS)"},
      {"MISSING.TXT", "Runtime error 2 (file not found: MISSING.TXT = " + root + "/MISSING.TXT)"},
      {"bbs\\..\\.\\MISSING.TXT",
       "Runtime error 2 (file not found: bbs\\..\\.\\MISSING.TXT = " + root + "/MISSING.TXT)"},
      {root + "/MISSING.TXT", "Runtime error 2 (file not found: " + root + "/MISSING.TXT)"},
  };
  for (const Case& c : table) {
    try {
      InputFile file(c.dos);
      ADD_FAILURE() << c.dos << " opened";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(std::string(error.what()), c.report);
    }
  }
}

TEST_F(DosNames, ProbeAndOpenGoThroughTheMapping) {
  EXPECT_TRUE(canOpenForReading("BBS\\QUOTES\\PITHY.BBS"));
  EXPECT_FALSE(canOpenForReading("BBS\\QUOTES"));
  InputFile file("Bbs\\Quotes\\PITHY.BBS");
  char byte = 0;
  EXPECT_EQ(file.read(std::span(&byte, 1)), 1u);
  EXPECT_EQ(byte, 'q');
}

TEST_F(DosNames, OpenErrorsBecomeRuntimeErrorNumbers) {
  struct Case {
    std::string name;
    int number;
  };
  const Case table[] = {{"NOFILE.CFG", errorFileNotFound},
                        {"NODIR\\PITHY.CFG", errorPathNotFound},
                        {"PITHY.BBS\\X", errorPathNotFound},
                        {"BBS", errorAccessDenied}};
  for (const Case& c : table) {
    try {
      InputFile file(c.name);
      ADD_FAILURE() << c.name << " opened";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), c.number) << c.name;
      EXPECT_EQ(std::string(e.what()).rfind("Runtime error " + std::to_string(c.number), 0), 0u) << e.what();
    }
  }
}

// A full disk or directory fails a create with the create's own code, access denied, as DOS
// reports a directory it cannot extend; only a failed write is 101.
TEST(RuntimeErrorNumbers, FullDiskIsAccessDeniedOnCreateAndWriteFailedOnWrite) {
  struct Case {
    int hostErrno;
    FileAccess access;
    int number;
  };
  const Case table[] = {{ENOSPC, FileAccess::create, errorAccessDenied},
                        {EDQUOT, FileAccess::create, errorAccessDenied},
                        {ENOSPC, FileAccess::write, errorWriteFailed},
                        {EDQUOT, FileAccess::write, errorWriteFailed},
                        {EFBIG, FileAccess::write, errorWriteFailed}};
  for (const Case& c : table) {
    EXPECT_EQ(runtimeErrorNumber(c.hostErrno, c.access, "/tmp/PITHY.ANS"), c.number)
        << c.hostErrno << " access " << static_cast<int>(c.access);
  }
}

TEST_F(DosNames, NamedPipeIsNoFileAndNeverWaits) {
  ASSERT_EQ(::mkfifo((dir_ / "PITHY.CFG").c_str(), 0644), 0);
  EXPECT_FALSE(canOpenForReading("PITHY.CFG"));
  try {
    InputFile file("PITHY.CFG");
    ADD_FAILURE() << "opened a named pipe";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), errorAccessDenied);
  }
  try {
    ReplacementFile file("PITHY.CFG");  // no reader at the other end
    ADD_FAILURE() << "wrote into a named pipe nobody reads";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), errorAccessDenied);
  }
}

TEST_F(DosNames, FirstRecordIsReadOrReportedShort) {
  dir_.write("REC.DAT", std::string(10, 'r'));
  EXPECT_EQ(readFirstRecord("REC.DAT", 4, OpenMode::readOnly)->size(), 4u);
  EXPECT_EQ(readFirstRecord("REC.DAT", 10, OpenMode::readWrite)->size(), 10u);
  EXPECT_FALSE(readFirstRecord("REC.DAT", 11, OpenMode::readOnly).has_value());
  EXPECT_THROW(readFirstRecord("NONE.DAT", 1, OpenMode::readOnly), RuntimeError);
}

class Replacement : public ::testing::Test {
 protected:
  Replacement() : here_(dir_.path()) {}
  TempDir dir_;
  CurrentDirectory here_;
};

TEST_F(Replacement, NothingChangesUntilCommit) {
  dir_.write("PITHY.ANS", "old");
  {
    ReplacementFile file("PITHY.ANS");
    file.write(std::string_view("new contents"));
    file.finish();
    EXPECT_EQ(dir_.read("PITHY.ANS"), "old");
  }
  EXPECT_EQ(dir_.read("PITHY.ANS"), "old");
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"PITHY.ANS"});
}

TEST_F(Replacement, AKilledWriterLeavesNoFileBehind) {
  dir_.write("PITHY.ANS", "old");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplacementFile file("PITHY.ANS");
    file.write(std::string(100000, 'n'));
    file.finish();
    ::raise(SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(dir_.read("PITHY.ANS"), "old");
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"PITHY.ANS"});
}

TEST_F(Replacement, CommitReplacesAndKeepsPermissionBits) {
  dir_.write("PITHY.ANS", "old");
  ::chmod((dir_ / "PITHY.ANS").c_str(), 0640);
  ReplacementFile file("pithy.ans");
  file.write(std::string_view("new"));
  file.commit();
  EXPECT_EQ(dir_.read("PITHY.ANS"), "new");
  struct stat st;
  ASSERT_EQ(::stat((dir_ / "PITHY.ANS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"PITHY.ANS"});
}

TEST_F(Replacement, NewFileGetsTheUsualPermissions) {
  const mode_t old = ::umask(022);
  replaceFileContents("NEW.IDX", std::vector<std::uint8_t>{1, 0});
  ::umask(old);
  struct stat st;
  ASSERT_EQ(::stat((dir_ / "NEW.IDX").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(dir_.read("NEW.IDX"), std::string("\x01\x00", 2));
}

TEST_F(Replacement, SymbolicLinkHasItsTargetReplaced) {
  std::filesystem::create_directory(dir_ / "real");
  dir_.write("real/bulletin.asc", "old");
  std::filesystem::create_symlink("real/bulletin.asc", dir_ / "PITHY.ASC");
  replaceFileContents("PITHY.ASC", std::vector<std::uint8_t>{'n'});
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "PITHY.ASC"));
  EXPECT_EQ(dir_.read("real/bulletin.asc"), "n");
}

TEST_F(Replacement, FailuresAreRuntimeErrorsAndLeaveNothingBehind) {
  try {
    ReplacementFile file("NODIR\\PITHY.ANS");
    ADD_FAILURE() << "created in a missing folder";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), errorPathNotFound);
  }
  try {
    ReplacementFile file("/dev/full");
    file.write(std::string_view("x"));
    file.finish();
    ADD_FAILURE() << "wrote to a full device";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), errorWriteFailed);
  }
  std::filesystem::create_directory(dir_ / "ADIR");
  try {
    ReplacementFile file("ADIR");
    ADD_FAILURE() << "replaced a folder";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), errorAccessDenied);
  }
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"ADIR"});
}

// Each file has a second name in another folder, as a bulletin linked into a second menu does:
// the file is written over, and both names show exactly the new contents, whether the old ones
// were shorter, as long or longer.
TEST_F(Replacement, FileWithASecondNameIsWrittenOverInPlace) {
  std::filesystem::create_directory(dir_ / "MENU2");
  const std::string newContents = "the new bulletin\r\n";
  for (const std::size_t oldSize : {std::size_t{3}, newContents.size(), std::size_t{5000}}) {
    dir_.write("PITHY.ANS", std::string(oldSize, 'o'));
    std::filesystem::remove(dir_ / "MENU2/PITHY.ANS");
    std::filesystem::create_hard_link(dir_ / "PITHY.ANS", dir_ / "MENU2/PITHY.ANS");
    struct stat before {};
    ASSERT_EQ(::stat((dir_ / "PITHY.ANS").c_str(), &before), 0);
    replaceFileContents("PITHY.ANS", std::vector<std::uint8_t>(newContents.begin(), newContents.end()));
    struct stat after {};
    ASSERT_EQ(::stat((dir_ / "PITHY.ANS").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "old size " << oldSize;
    EXPECT_EQ(after.st_nlink, 2u) << "old size " << oldSize;
    EXPECT_EQ(dir_.read("PITHY.ANS"), newContents) << "old size " << oldSize;
    EXPECT_EQ(dir_.read("MENU2/PITHY.ANS"), newContents) << "old size " << oldSize;
    EXPECT_EQ(dir_.names(), (std::vector<std::string>{"MENU2", "PITHY.ANS"}));
  }
}

// Opened when it is made, written only by its commit: a run that fails before its commits, or
// drops a file, leaves the file as it was.
TEST_F(Replacement, FileWrittenInPlaceIsUntouchedUntilTheCommit) {
  dir_.write("PITHY.ANS", "old");
  std::filesystem::create_hard_link(dir_ / "PITHY.ANS", dir_ / "LINK.ANS");
  {
    ReplacementFile file("PITHY.ANS");
    file.write(std::string(100000, 'n'));
    file.flush();
    file.finish();
    file.waitUntilOnDisk();
    EXPECT_EQ(dir_.read("PITHY.ANS"), "old");
  }
  EXPECT_EQ(dir_.read("PITHY.ANS"), "old");
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"LINK.ANS", "PITHY.ANS"}));
}

// An extended attribute (here a user's own; an access control list or a security label alike) is
// something a new file would not carry: the file is written over and keeps it.
TEST_F(Replacement, FileWithAnExtendedAttributeIsWrittenOverInPlace) {
  dir_.write("PITHY.ANS", "old");
  const std::string path = (dir_ / "PITHY.ANS").string();
  if (::setxattr(path.c_str(), "user.board", "menu", 4, 0) != 0) {
    GTEST_SKIP() << "no user attributes on this file system: " << std::strerror(errno);
  }
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  replaceFileContents("PITHY.ANS", std::vector<std::uint8_t>{'n', 'e', 'w'});
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(dir_.read("PITHY.ANS"), "new");
  char value[8] = {};
  EXPECT_EQ(::getxattr(path.c_str(), "user.board", value, sizeof value), 4);
  EXPECT_EQ(std::string(value), "menu");
}

// Root can give a new file any owner and group: the file of another user stays atomic, and the
// new file is that user's, of that group, with the same bits.
TEST_F(Replacement, RootReplacesAnotherUsersFileKeepingItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  dir_.write("PITHY.ANS", "old");
  const std::string path = (dir_ / "PITHY.ANS").string();
  ASSERT_EQ(::chown(path.c_str(), 64101, 64100), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  replaceFileContents("PITHY.ANS", std::vector<std::uint8_t>{'n', 'e', 'w'});
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a new file";
  EXPECT_EQ(after.st_uid, 64101u);
  EXPECT_EQ(after.st_gid, 64100u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(dir_.read("PITHY.ANS"), "new");
}

// Runs `body` in a child process with mounts of its own, which vanish with it; nothing when the
// host gives it none (not root, a container without the right). The body's result is the child's
// exit code.
std::optional<int> withOwnMounts(const std::function<int()>& body) {
  constexpr int noMounts = 125;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      ::_exit(noMounts);
    }
    int code = 124;
    try {
      code = body();
    } catch (const RuntimeError& e) {
      code = 100 + e.number() % 20;
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return -1;
  if (WEXITSTATUS(status) == noMounts) return std::nullopt;
  return WEXITSTATUS(status);
}

// A file mounted on its own over a name in the folder (as a container gets a single
// configuration file) cannot be renamed over: it is written in place.
TEST_F(Replacement, FileMountedOnItsOwnIsWrittenOverInPlace) {
  dir_.write("BOARD.ANS", "old");
  dir_.write("PITHY.ANS", "the name under the mount");
  const std::string source = (dir_ / "BOARD.ANS").string();
  const std::string target = (dir_ / "PITHY.ANS").string();
  const auto code = withOwnMounts([&] {
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) return 125;
    replaceFileContents(target, std::vector<std::uint8_t>{'n', 'e', 'w'});
    return 0;
  });
  if (!code) GTEST_SKIP() << "no mounts of its own for a process here";
  EXPECT_EQ(*code, 0) << "100 + the run-time error number, or 124 for another failure";
  EXPECT_EQ(dir_.read("BOARD.ANS"), "new");
  EXPECT_EQ(dir_.read("PITHY.ANS"), "the name under the mount");
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"BOARD.ANS", "PITHY.ANS"}));
}

// On a full disk, a file written in place that grows takes its room before anything is written,
// so the run fails there as a failed write with the file as it was; one that does not grow needs
// no new block and is written. The disk is a small tmpfs filled to the last block.
TEST_F(Replacement, FullDiskFailsAFileWrittenInPlaceBeforeItChanges) {
  struct Case {
    std::size_t newSize;
    int code;  // 0, or 100 + the run-time error number
  };
  const std::string oldContents(100, 'o');
  for (const Case c : {Case{8192, 100 + errorWriteFailed % 20}, Case{100, 0}}) {
    std::filesystem::create_directory(dir_ / "DISK");
    const std::string disk = (dir_ / "DISK").string();
    const auto code = withOwnMounts([&] {
      if (::mount("pithy-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0) return 125;
      const std::filesystem::path target = std::filesystem::path(disk) / "PITHY.ANS";
      testing::writeFile(target, oldContents);
      std::filesystem::create_hard_link(target, std::filesystem::path(disk) / "LINK.ANS");
      // Fill the disk to its last block.
      const int fill = ::open((disk + "/FILL").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      const std::string block(4096, 'f');
      while (::write(fill, block.data(), block.size()) > 0) {
      }
      ::close(fill);
      int result = 0;
      try {
        ReplacementFile file(target.string());
        file.write(std::string(c.newSize, 'n'));
        file.finish();
        file.waitUntilOnDisk();
        file.commit();
      } catch (const RuntimeError& e) {
        result = 100 + e.number() % 20;
      }
      const std::string now = testing::readFile(target);
      if (now != (result == 0 ? std::string(c.newSize, 'n') : oldContents)) return 123;
      return result;
    });
    if (!code) GTEST_SKIP() << "no mounts of its own for a process here";
    EXPECT_EQ(*code, c.code) << "new size " << c.newSize << " (123: the file is not what it should be)";
  }
}

// A 32-bit build (armhf) without 64-bit file offsets, inode numbers and times cannot list a
// folder whose directory offsets or inode numbers need more than 32 bits (ext4's hashed
// directories, xfs): readdir fails with EOVERFLOW, so a DOS name written in another case than the
// file's is never found ("Unable to locate PITHY.BBS!" with pithy.bbs right there), and the clock
// stops in 2038.
TEST(LargeFileSupport, OffsetsInodeNumbersAndTimesHave64Bits) {
  EXPECT_EQ(sizeof(off_t), 8u);
  EXPECT_EQ(sizeof(ino_t), 8u);
  EXPECT_EQ(sizeof(time_t), 8u);
}

TEST(LargeFileSupport, NamesAreMatchedInAFolderWhoseListingNeeds64Bits) {
  TempDir dir;
  for (int i = 0; i < 400; ++i) dir.write("quote" + std::to_string(i) + ".txt", "");
  dir.write("pithy.bbs", "q");
  const CurrentDirectory here(dir.path());

  EXPECT_EQ(hostPath("PITHY.BBS"), "pithy.bbs");
  EXPECT_EQ(hostPath("QUOTE399.TXT"), "quote399.txt");

  // Whether the folder's file system puts the listing to the test at all.
  DIR* listing = ::opendir(".");
  ASSERT_NE(listing, nullptr);
  std::size_t entries = 0;
  bool needs64Bits = false;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) break;
    ++entries;
    const std::uint64_t offset = static_cast<std::uint64_t>(entry->d_off);
    const std::uint64_t inode = entry->d_ino;
    needs64Bits = needs64Bits || offset > INT32_MAX || inode > UINT32_MAX;
  }
  const int listingError = errno;
  ::closedir(listing);
  ASSERT_EQ(listingError, 0) << "listing the folder failed after " << entries
                             << " entries: " << std::strerror(listingError);
  EXPECT_EQ(entries, 403u);
  if (!needs64Bits) {
    GTEST_SKIP() << "the temporary folder " << dir.path()
                 << " lists with directory offsets and inode numbers that fit in 32 bits (tmpfs, or a"
                    " 32-bit kernel); set TMPDIR to a folder on ext4 or xfs under a 64-bit kernel to put"
                    " the listing to the test";
  }
}

}  // namespace
}  // namespace pithy
