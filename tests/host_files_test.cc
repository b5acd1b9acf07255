// SPDX-License-Identifier: MIT
// DOS names on a real folder tree, run-time error numbers, and replacing files safely.
#include "common/host_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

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
