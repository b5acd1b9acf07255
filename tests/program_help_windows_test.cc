// SPDX-License-Identifier: MIT
// The help of every Windows program, asked with /? and with --help as a sysop asks in a Command
// Prompt: the same text, whole in an 80-column console window (no line wider than 79 columns), in
// Windows' words (cmd, Task Scheduler, drive letters, the console's exit codes) and none of a
// Linux host's (its shells' commands, its schedulers, its permission bits).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

struct HelpAnswer {
  DWORD exitCode = 0xFFFFFFFF;
  std::string output;
};

// Runs the program with one argument, standard output and error on a pipe, and reads it all.
HelpAnswer ask(const char* program, const std::string& argument) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  EXPECT_TRUE(::CreatePipe(&read, &write, &inheritable, 0));
  ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = write;
  startup.hStdError = write;
  PROCESS_INFORMATION process{};
  std::string commandLine = std::string("\"") + program + "\" " + argument;
  testing::TempDir dir;
  HelpAnswer answer;
  const BOOL started = ::CreateProcessA(program, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, dir.path().string().c_str(), &startup, &process);
  ::CloseHandle(write);
  if (!started) {
    ADD_FAILURE() << "CreateProcessA failed: " << ::GetLastError();
    ::CloseHandle(read);
    return answer;
  }
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) answer.output.append(buffer, got);
  ::CloseHandle(read);
  if (::WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0)
    ::GetExitCodeProcess(process.hProcess, &answer.exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return answer;
}

struct Program {
  const char* path;
  const char* name;
  std::vector<const char*> windowsWords;  // what its help must say on Windows
};

const Program programs[] = {
    {PITHY_PROGRAM, "PITHY", {"Task Scheduler", "cd /d C:\\BBS", "C:\\PITHY\\PITHY.exe >> PITHY.LOG 2>&1"}},
    {PITHYCFG_PROGRAM, "PITHYCFG", {"PITHYCFG < keys.txt"}},
    {CFGUPDAT_PROGRAM, "CFGUPDAT", {"echo y| CFGUPDAT"}},
#ifdef PITHYVIEW_PROGRAM
    {PITHYVIEW_PROGRAM, "PITHYVIEW", {"| more"}},
#endif
#ifdef PITHYCHK_PROGRAM
    {PITHYCHK_PROGRAM, "PITHYCHK", {"Last Run Result", "--after-run --log PITHY.LOG"}},
#endif
};

// Words that belong to a Linux host, as whole words where they are words of English as well.
const char* const linuxWords[] = {"cron",          "systemd", "printf", " less ", "chmod",
                                  "symbolic link", "nohup",   "SIGHUP", "/usr/",  "/srv/",
                                  "/var/",         "man ",    "$ ",     "| head"};

TEST(ProgramHelpOnWindows, SlashQuestionMarkAndHelpGiveTheWindowsTextInEightyColumns) {
  for (const Program& program : programs) {
    const HelpAnswer slash = ask(program.path, "/?");
    const HelpAnswer dashes = ask(program.path, "--help");
    EXPECT_EQ(slash.exitCode, 0u) << program.name;
    EXPECT_EQ(slash.output, dashes.output) << program.name;
    ASSERT_EQ(slash.output.rfind(std::string("Usage: ") + program.name, 0), 0u) << slash.output;
    std::size_t start = 0;
    while (start < slash.output.size()) {
      const std::size_t end = slash.output.find("\r\n", start);
      ASSERT_NE(end, std::string::npos) << program.name << ": a line without CR LF";
      EXPECT_LE(end - start, 79u) << program.name << ": " << slash.output.substr(start, end - start);
      start = end + 2;
    }
    for (const char* word : linuxWords) {
      EXPECT_EQ(slash.output.find(word), std::string::npos)
          << program.name << " speaks of \"" << word << "\"";
    }
    for (const char* words : program.windowsWords) {
      EXPECT_NE(slash.output.find(words), std::string::npos) << program.name << " lacks \"" << words << "\"";
    }
    for (const char* words : {"its console window was closed, Ctrl-C or Ctrl-Break", "echo %ERRORLEVEL%",
                              "hexadecimal (0x2 is 2,", "/? or --help shows this text", "Manual: manual\\"}) {
      EXPECT_NE(slash.output.find(words), std::string::npos) << program.name << " lacks \"" << words << "\"";
    }
  }
}

}  // namespace
}  // namespace pithy
