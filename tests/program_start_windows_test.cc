// SPDX-License-Identifier: MIT
// The Windows programs started as Task Scheduler, services and cmd start them: without standard
// handles, with standard output a pipe whose reader has gone (PITHY | more, closed early), and
// with keys from a file saved in Notepad (PITHYCFG < keys.txt). Each run goes on to its own end
// with its own exit code and the files it would write at the keyboard.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/board.h"
#include "tests/support/editor_board.h"
#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

using testing::TempDir;

// A program of the suite, beside the folder of this test program in the build.
std::wstring programPath(const wchar_t* folder, const wchar_t* name) {
  wchar_t self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::filesystem::path tests = std::filesystem::path(std::wstring(self, length)).parent_path();
  return (tests.parent_path() / folder / name).wstring();
}

SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

// Runs the program in `dir` with these standard handles (null for none, as Task Scheduler may
// leave them) and returns its exit code; every handle given is closed here.
DWORD runProgram(const std::wstring& program, const TempDir& dir, HANDLE input, HANDLE output,
                 DWORD creationFlags = CREATE_NO_WINDOW) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + program + L"\"";
  const BOOL started =
      ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, creationFlags, nullptr,
                       dir.path().wstring().c_str(), &startup, &process);
  for (HANDLE handle : {input, output}) {
    if (handle != nullptr) ::CloseHandle(handle);
  }
  if (!started) {
    ADD_FAILURE() << "CreateProcessW failed: " << ::GetLastError();
    return 0xFFFFFFFF;
  }
  DWORD code = 0xFFFFFFFF;
  if (::WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0)
    ::GetExitCodeProcess(process.hProcess, &code);
  ::TerminateProcess(process.hProcess, 1);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return code;
}

// The write end of a pipe whose read end is already closed.
HANDLE pipeWithoutReader() {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  EXPECT_TRUE(::CreatePipe(&read, &write, &inheritable, 0));
  ::CloseHandle(read);
  return write;
}

HANDLE inheritableFile(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  return ::CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Random mode with the default count, far above the file's one quote: the run writes its most
// lines (and sounds two tones).
void writeBoard(const TempDir& dir, bool randomPick) {
  ConfigRecord config = testing::defaultBoardConfig();
  config.randomPick = randomPick;
  testing::writeConfig(dir, config);
  dir.write("PITHY.BBS", "*\r\nThe only quote.\r\n*\r\n");
}

// A process without standard handles (no console either: DETACHED_PROCESS) has none for a file
// to take the place of: its console text goes nowhere, its bulletins hold none of it, and
// PITHYCFG finds no keys and saves nothing.
TEST(StartedWithoutStandardHandles, RunCleanly) {
  TempDir dir;
  writeBoard(dir, true);
  const std::string config = dir.read("PITHY.CFG");
  EXPECT_EQ(runProgram(programPath(L"generator", L"PITHY.exe"), dir, nullptr, nullptr, DETACHED_PROCESS), 0u);
  for (const char* bulletin : {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT"}) {
    ASSERT_TRUE(dir.exists(bulletin)) << bulletin;
    const std::string bytes = dir.read(bulletin);
    for (const char* line : {"Preparing PITHY", "Random Quote Mode", "Please Rescan", "PITHY is Complete"}) {
      EXPECT_EQ(bytes.find(line), std::string::npos) << bulletin << " holds \"" << line << "\"";
    }
  }
  EXPECT_EQ(runProgram(programPath(L"editor", L"PITHYCFG.exe"), dir, nullptr, nullptr, DETACHED_PROCESS), 1u);
  EXPECT_EQ(dir.read("PITHY.CFG"), config);
}

TEST(StartedWithTheLogReaderGone, PithyFinishesItsRunWithExitCodeZero) {
  TempDir dir;
  writeBoard(dir, false);
  EXPECT_EQ(runProgram(programPath(L"generator", L"PITHY.exe"), dir, nullptr, pipeWithoutReader()), 0u);
  for (const char* bulletin : {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT"}) {
    EXPECT_NE(dir.read(bulletin).find("The only quote."), std::string::npos) << bulletin;
  }
  EXPECT_EQ(dir.read("PITHY.IDX"), std::string("\x02\x00", 2));
}

// Keys from a file saved in Notepad, as cmd's PITHYCFG < keys.txt gives them: the keys typed,
// each CR LF one Enter, where Enter is pressed at the keyboard. The last script's "X" is the key
// that goes on after a refused folder; were CR and LF two Enters, the LF would go on there and X
// would leave without saving.
struct KeysFileCase {
  const char* name;
  std::string keys;
  std::function<void(ConfigRecord&)> change;
};

void PrintTo(const KeysFileCase& c, std::ostream* os) { *os << c.name; }

class StartedWithKeysFromAFile : public ::testing::TestWithParam<KeysFileCase> {};

TEST_P(StartedWithKeysFromAFile, SavesWhatTheKeysType) {
  TempDir dir;
  writeBoard(dir, false);
  dir.write("keys.txt", GetParam().keys);
  const HANDLE keys = inheritableFile(dir / "keys.txt", GENERIC_READ, OPEN_EXISTING);
  const HANDLE screen = inheritableFile(dir / "screen.txt", GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(keys, INVALID_HANDLE_VALUE);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  EXPECT_EQ(runProgram(programPath(L"editor", L"PITHYCFG.exe"), dir, keys, screen), 0u);
  ConfigRecord expected = testing::defaultBoardConfig();
  GetParam().change(expected);
  EXPECT_EQ(dir.read("PITHY.CFG"), testing::bytesOf(expected));
  EXPECT_NE(dir.read("screen.txt").find("Configuration file saved..."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, StartedWithKeysFromAFile,
    ::testing::Values(KeysFileCase{"PathTypedIntoItsEntry", "AC:\\BBS\\TEXT\\NEW.ANS\r\nQy\r\n",
                                   [](ConfigRecord& c) { c.ansiPath = "C:\\BBS\\TEXT\\NEW.ANS"; }},
                      KeysFileCase{"KeyToGoOnAfterARefusedFolder", "DNOWHERE\r\nX\r\nEyQy\r\n",
                                   [](ConfigRecord& c) { c.randomPick = true; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pithy
