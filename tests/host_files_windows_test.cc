// SPDX-License-Identifier: MIT
// The Windows host's files: DOS names as native names (drive letters, both separators, any case,
// code page 437 bytes), Win32's error numbers, the read-only attribute, the replacement beside the
// target or in place where another program holds the target open, and the board lock.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/board_lock.h"
#include "common/dos_path.h"
#include "common/host_files.h"
#include "tests/support/held_file_windows.h"
#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

using testing::CurrentDirectory;
using testing::HeldFile;
using testing::Sharing;
using testing::TempDir;

bool isHidden(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.wstring().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

void markReadOnly(const std::filesystem::path& path) {
  ASSERT_TRUE(::SetFileAttributesW(path.wstring().c_str(), FILE_ATTRIBUTE_READONLY));
}

// A board folder as the current directory, with a file, a read-only file and a sub-folder.
class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("PITHY.CFG", "config");
    dir_.write("READONLY.CFG", "read-only");
    markReadOnly(dir_ / "READONLY.CFG");
    std::filesystem::create_directory(dir_ / "SUB");
  }
  void TearDown() override {
    ::SetFileAttributesW((dir_ / "READONLY.CFG").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  }

  TempDir dir_;
  CurrentDirectory here_{dir_.path()};
};

int errorNumberOf(const std::function<void()>& access) {
  try {
    access();
  } catch (const RuntimeError& error) {
    return error.number();
  }
  return 0;
}

TEST_F(WindowsFiles, FailuresGiveTheSystemsOwnErrorNumbers) {
  struct Case {
    const char* what;
    std::function<void()> access;
    int number;
  };
  const Case table[] = {
      {"missing file", [] { InputFile("MISSING.CFG"); }, errorFileNotFound},
      {"missing folder", [] { InputFile("NOWHERE\\PITHY.CFG"); }, errorPathNotFound},
      {"folder opened as a file", [] { InputFile("SUB"); }, errorAccessDenied},
      {"read-only file opened for writing", [] { readFirstRecord("READONLY.CFG", 4, OpenMode::readWrite); },
       errorAccessDenied},
      {"read-only file replaced", [] { ReplacementFile("READONLY.CFG"); }, errorAccessDenied},
      {"folder replaced", [] { ReplacementFile("SUB"); }, errorAccessDenied},
      {"replacement in a missing folder", [] { ReplacementFile("NOWHERE\\PITHY.ANS"); }, errorPathNotFound},
      {"record past the end of the file",
       [] {
         if (!readFirstRecord("PITHY.CFG", 219, OpenMode::readOnly)) throw RuntimeError(errorReadPastEnd, "");
       },
       errorReadPastEnd},
      {"read-only file opened for reading", [] { readFirstRecord("READONLY.CFG", 4, OpenMode::readOnly); },
       0},
  };
  for (const Case& c : table) EXPECT_EQ(errorNumberOf(c.access), c.number) << c.what;
  EXPECT_EQ(dir_.read("READONLY.CFG"), "read-only");
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"PITHY.CFG", "READONLY.CFG", "SUB"}))
      << "nothing is left";
}

TEST(WindowsErrorNumbers, FullDiskIsAFailedWriteAndAFailedCreateIsAccessDenied) {
  struct Case {
    DWORD error;
    FileAccess access;
    int number;
  };
  const Case table[] = {
      {ERROR_DISK_FULL, FileAccess::write, errorWriteFailed},
      {ERROR_HANDLE_DISK_FULL, FileAccess::write, errorWriteFailed},
      {ERROR_DISK_FULL, FileAccess::create, errorAccessDenied},
      {ERROR_ACCESS_DENIED, FileAccess::write, errorAccessDenied},
      {ERROR_SHARING_VIOLATION, FileAccess::open, errorAccessDenied},
      {ERROR_INVALID_NAME, FileAccess::create, errorPathNotFound},
      {ERROR_CRC, FileAccess::read, errorReadPastEnd},
  };
  for (const Case& c : table) {
    EXPECT_EQ(runtimeErrorNumber(static_cast<int>(c.error), c.access, "PITHY.ANS"), c.number) << c.error;
  }
}

TEST_F(WindowsFiles, ReplacementStandsHiddenBesideTheTargetUntilTheCommit) {
  for (const char* target : {"PITHY.CFG", "NEW.ANS"}) {
    const std::string old = dir_.read(target);
    const std::vector<std::string> before = dir_.names();
    const std::string bytes("\x1b[0;34;40m\xdd\r\n\x1a\0\xff", 16);
    {
      ReplacementFile file(target);
      file.write(bytes);
      file.finish();
      std::vector<std::string> extra;
      for (const std::string& name : dir_.names()) {
        if (std::find(before.begin(), before.end(), name) == before.end()) extra.push_back(name);
      }
      ASSERT_EQ(extra.size(), 1u) << target;
      EXPECT_TRUE(isHidden(dir_ / extra.front())) << extra.front();
      EXPECT_EQ(dir_.read(target), old) << "the target is untouched before the commit";
      file.commit();
    }
    EXPECT_EQ(dir_.read(target), bytes) << "byte for byte, nothing translated";
    EXPECT_FALSE(isHidden(dir_ / target)) << target;
    std::vector<std::string> after = before;
    if (old.empty()) after.push_back(target), std::sort(after.begin(), after.end());
    EXPECT_EQ(dir_.names(), after) << target;
  }
}

TEST_F(WindowsFiles, DeviceIsWrittenInPlace) {
  const std::vector<std::string> before = dir_.names();
  for (const char* device : {"NUL", "nul", ".\\NUL"}) {
    EXPECT_EQ(errorNumberOf([device] { replaceFileContents(device, std::vector<std::uint8_t>{'x'}); }), 0)
        << device;
  }
  EXPECT_EQ(dir_.names(), before);
}

TEST_F(WindowsFiles, ReplacementNotCommittedLeavesTheOldFileAndNoTemporaryFile) {
  const std::vector<std::string> before = dir_.names();
  {
    ReplacementFile file("PITHY.CFG");
    file.write(std::string(100000, 'x'));
    file.flush();
  }
  EXPECT_EQ(dir_.read("PITHY.CFG"), "config");
  EXPECT_EQ(dir_.names(), before);
}

// A run that ends in the middle of a write, by the console control handler's way out (the
// temporary files removed, then the process ended) or by a kill, leaves the old file and nothing
// else. The process that ends is a child that runs this test again up to the statement: it finds
// the parent's board in its environment and makes none of its own.
TEST(WindowsReplacement, RunEndedWhileWritingLeavesTheOldFileAndNoTemporaryFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr const char* boardVariable = "PITHY_TEST_KILLED_BOARD";
  const char* inherited = std::getenv(boardVariable);
  std::optional<TempDir> own;
  if (inherited == nullptr) own.emplace();
  const std::filesystem::path board = inherited != nullptr ? std::filesystem::path(inherited) : own->path();
  if (own) {
    testing::writeFile(board / "PITHY.CFG", "config");
    ASSERT_EQ(::_putenv_s(boardVariable, board.string().c_str()), 0);
  }
  const std::string target = (board / "PITHY.CFG").string();
  for (const bool handler : {true, false}) {
    EXPECT_EXIT(
        {
          ReplacementFile file(target);
          file.write(std::string(100000, 'x'));
          file.finish();
          if (handler) removeTemporaryFilesNow();
          ::TerminateProcess(::GetCurrentProcess(), 3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(testing::readFile(board / "PITHY.CFG"), "config");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(board))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"PITHY.CFG"}) << (handler ? "control handler" : "kill");
  }
  ::_putenv_s(boardVariable, "");
}

// The steps of a replacement, as a run takes them, and when another program opens the target.
enum class Arrival { beforeThePrepare, afterThePrepare, afterTheWait };

struct InUseCase {
  const char* name;
  Arrival arrival;
  Sharing sharing;
  int number;  // 0 when the new contents reach the target
};

void PrintTo(const InUseCase& c, std::ostream* os) { *os << c.name; }

class ReplacementInUse : public WindowsFiles, public ::testing::WithParamInterface<InUseCase> {};

// A reader that forbids the rename (as fopen's "rb" does) gets the new contents written into the
// file that it holds, whenever it came; one that lets nobody write fails the replacement with a
// line that says the file is in use, and the old file stays; one that allows the rename keeps
// the old file while the name gets the new one.
TEST_P(ReplacementInUse, IsWrittenInPlaceOrFailsWithTheOldFileLeft) {
  const InUseCase& c = GetParam();
  const std::string old = "yesterday's bulletin, longer than today's\r\n";
  const std::string today = "today's\r\n";
  dir_.write("PITHY.ANS", old);
  const std::vector<std::string> before = dir_.names();
  std::optional<HeldFile> reader;
  const auto arrive = [&](Arrival now) {
    if (c.arrival == now) reader.emplace(dir_ / "PITHY.ANS", c.sharing);
  };
  int number = 0;
  std::string report;
  try {
    arrive(Arrival::beforeThePrepare);
    ReplacementFile file("PITHY.ANS");
    file.write(today);
    arrive(Arrival::afterThePrepare);
    file.waitUntilOnDisk();
    arrive(Arrival::afterTheWait);
    file.commit();
  } catch (const RuntimeError& error) {
    number = error.number();
    report = error.what();
  }
  ASSERT_TRUE(reader && reader->held());
  EXPECT_EQ(number, c.number) << report;
  if (c.number != 0) {
    EXPECT_EQ(dir_.read("PITHY.ANS"), old);
    const std::string end = "PITHY.ANS; another program has it open)";
    EXPECT_EQ(report.substr(report.size() - std::min(report.size(), end.size())), end) << report;
  } else {
    EXPECT_EQ(dir_.read("PITHY.ANS"), today);
    EXPECT_EQ(reader->contents(), c.sharing == Sharing::everything ? old : today)
        << "the reader's own file is written in place only where it forbids the rename";
  }
  // A replaced file that a reader still holds keeps a name of its own until the reader lets go.
  reader->release();
  EXPECT_EQ(dir_.names(), before) << "nothing is left beside the target";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReplacementInUse,
    ::testing::Values(
        InUseCase{"readerBeforeThePrepare", Arrival::beforeThePrepare, Sharing::likeFopenRead, 0},
        InUseCase{"readerAfterThePrepare", Arrival::afterThePrepare, Sharing::likeFopenRead, 0},
        InUseCase{"readerAfterTheWait", Arrival::afterTheWait, Sharing::likeFopenRead, 0},
        InUseCase{"readerAllowingTheRename", Arrival::beforeThePrepare, Sharing::everything, 0},
        InUseCase{"noWriterBeforeThePrepare", Arrival::beforeThePrepare, Sharing::readOnly,
                  errorAccessDenied},
        InUseCase{"noWriterAfterThePrepare", Arrival::afterThePrepare, Sharing::readOnly, errorAccessDenied},
        InUseCase{"noWriterAfterTheWait", Arrival::afterTheWait, Sharing::readOnly, errorAccessDenied}),
    [](const auto& info) { return std::string(info.param.name); });

// A program that holds the target for a moment (a node showing the bulletin) is waited for, and
// the replacement is then a new file put in place: a handle that another program kept open on
// the old one still reads the old contents.
TEST_F(WindowsFiles, ABriefReaderIsWaitedForAndTheFileIsReplaced) {
  dir_.write("PITHY.ANS", "old");
  const std::vector<std::string> before = dir_.names();
  HeldFile observer(dir_ / "PITHY.ANS", Sharing::everything);
  auto reader = std::make_unique<HeldFile>(dir_ / "PITHY.ANS", Sharing::likeFopenRead);
  ASSERT_TRUE(observer.held() && reader->held());
  std::thread node([&reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    reader->release();
  });
  {
    ReplacementFile file("PITHY.ANS");
    file.write(std::string_view("new"));
    file.commit();
  }
  node.join();
  EXPECT_EQ(dir_.read("PITHY.ANS"), "new");
  EXPECT_EQ(observer.contents(), "old") << "replaced, not written over";
  observer.release();
  EXPECT_EQ(dir_.names(), before);
}

// A bulletin linked into a second menu folder is written in place: a new file put in its place
// would leave the other name with the old quote.
TEST_F(WindowsFiles, AFileWithAnotherNameIsWrittenInPlace) {
  dir_.write("PITHY.ANS", "old");
  const std::vector<std::string> before = dir_.names();
  const std::filesystem::path other = dir_ / "SUB" / "PITHY.ANS";
  ASSERT_TRUE(::CreateHardLinkW(other.wstring().c_str(), (dir_ / "PITHY.ANS").wstring().c_str(), nullptr));
  replaceFileContents("PITHY.ANS", std::vector<std::uint8_t>{'n', 'e', 'w'});
  EXPECT_EQ(dir_.read("PITHY.ANS"), "new");
  EXPECT_EQ(testing::readFile(other), "new") << "the other name is the same file";
  EXPECT_EQ(dir_.names(), before);
}

TEST_F(WindowsFiles, AFileThatAnotherProgramKeepsToItselfIsSaidToBeInUse) {
  HeldFile owner(dir_ / "PITHY.CFG", Sharing::nothing);
  ASSERT_TRUE(owner.held());
  try {
    InputFile in("PITHY.CFG");
    ADD_FAILURE() << "opened";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), errorAccessDenied);
    EXPECT_NE(std::string(error.what()).find("PITHY.CFG = "), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("; another program has it open)"), std::string::npos)
        << error.what();
  }
}

TEST_F(WindowsFiles, NamesKeepTheirDriveLetterAndMatchInAnyCase) {
  EXPECT_EQ(hostPath("C:/BBS\\Pithy.Ans"), "C:\\BBS\\Pithy.Ans");
  dir_.write("Quotes.Bbs", "quotes");
  std::string absolute = dir_.path().string();
  ASSERT_EQ(absolute.substr(1, 2), ":\\") << "a scratch folder on a drive";
  for (char& c : absolute)
    c = c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& name : {std::string("QUOTES.BBS"), std::string("quotes.bbs"),
                                  absolute + "/QUOTES.BBS", std::string(".\\SUB\\..\\Quotes.bbs")}) {
    EXPECT_TRUE(canOpenForReading(name)) << name;
    InputFile in(name);
    char buffer[16];
    EXPECT_EQ(std::string(buffer, in.read(buffer)), "quotes") << name;
  }
  replaceFileContents("pithy.cfg", std::vector<std::uint8_t>{'n', 'e', 'w'});
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"PITHY.CFG", "Quotes.Bbs", "READONLY.CFG", "SUB"}))
      << "the file keeps the name it had";
  EXPECT_EQ(dir_.read("PITHY.CFG"), "new");
}

TEST_F(WindowsFiles, CodePage437NamesAreTheirUnicodeNames) {
  replaceFileContents(
      "\x84"
      "BERSICHT.ANS",
      std::vector<std::uint8_t>{'x'});  // 0x84 is a small a umlaut
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / L"\u00e4BERSICHT.ANS"));
  EXPECT_TRUE(
      nameIsTaken("\x84"
                  "bersicht.ans"));
}

TEST(WindowsBoardLock, OneHolderPerFolderAndNoFileInIt) {
  TempDir board, other;
  std::vector<std::string> before;
  {
    CurrentDirectory here(board.path());
    BoardLock first;
    ASSERT_TRUE(first.acquire(std::chrono::milliseconds(0)));
    {
      BoardLock second;
      const auto start = std::chrono::steady_clock::now();
      EXPECT_FALSE(second.acquire(std::chrono::milliseconds(300)));
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250)) << "it waited";
      EXPECT_FALSE(second.held());
      {
        CurrentDirectory there(other.path());
        BoardLock elsewhere;
        EXPECT_TRUE(elsewhere.acquire(std::chrono::milliseconds(0))) << "another board is free";
      }
    }
    EXPECT_TRUE(board.names().empty()) << "the lock leaves nothing in the board folder";
  }
  CurrentDirectory here(board.path());
  BoardLock again;
  EXPECT_TRUE(again.acquire(std::chrono::milliseconds(0))) << "released with its holder";
}

// A holder in another thread is a real wait on the system's lock; the waiter goes on as soon as
// the lock is let go.
TEST(WindowsBoardLock, AWaiterGoesOnWhenTheHolderLetsGo) {
  TempDir board;
  CurrentDirectory here(board.path());
  auto holder = std::make_unique<BoardLock>();
  ASSERT_TRUE(holder->acquire(std::chrono::milliseconds(0)));
  std::atomic<int> outcome{-1};
  std::thread waiter([&] {
    BoardLock lock;
    outcome = lock.acquire(std::chrono::milliseconds(100)) ? 1 : 0;
    if (outcome == 0) outcome = lock.acquire(std::chrono::seconds(20)) ? 2 : 3;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(outcome, 0) << "the board stayed busy for the first wait";
  const auto letGo = std::chrono::steady_clock::now();
  holder.reset();
  waiter.join();
  EXPECT_EQ(outcome, 2);
  EXPECT_LT(std::chrono::steady_clock::now() - letGo, std::chrono::seconds(5));
}

// A run killed while it holds the lock leaves the board free. The killed process is a child that
// runs this test again: it finds the parent's board in its environment.
TEST(WindowsBoardLock, AKilledHolderLeavesTheBoardFree) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr const char* boardVariable = "PITHY_TEST_LOCKED_BOARD";
  const char* inherited = std::getenv(boardVariable);
  std::optional<TempDir> own;
  if (inherited == nullptr) {
    own.emplace();
    ASSERT_EQ(::_putenv_s(boardVariable, own->path().string().c_str()), 0);
  }
  const std::filesystem::path board = own ? own->path() : std::filesystem::path(inherited);
  EXPECT_EXIT(
      {
        std::filesystem::current_path(board);
        BoardLock lock;
        if (!lock.acquire(std::chrono::milliseconds(0))) ::TerminateProcess(::GetCurrentProcess(), 4);
        ::TerminateProcess(::GetCurrentProcess(), 3);
      },
      ::testing::ExitedWithCode(3), "");
  ::_putenv_s(boardVariable, "");
  CurrentDirectory here(board);
  BoardLock lock;
  EXPECT_TRUE(lock.acquire(std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace pithy
