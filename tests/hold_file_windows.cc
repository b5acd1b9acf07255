// SPDX-License-Identifier: MIT
// A second program on the board for tests/windows_e2e.sh: holds a file open, as a node showing a
// bulletin or the sysop's viewer does, while it runs a program; then lets go of the file and ends
// with that program's exit code. The program gets this one's standard handles.
//
//   hold_file FILE read-write|read PROGRAM
//     read-write: as fopen's "rb" opens a file, others may read and write it, not delete or
//                 rename it; read: others may only read it.
// Exit codes: the program's, or 120 for a wrong command line, 121 when FILE cannot be opened, 122
// when PROGRAM cannot be started.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[2], "read-write") != 0 && std::strcmp(argv[2], "read") != 0)) {
    std::fprintf(stderr, "usage: hold_file FILE read-write|read PROGRAM\n");
    return 120;
  }
  const DWORD sharing =
      std::strcmp(argv[2], "read") == 0 ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  const HANDLE held =
      ::CreateFileA(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open %s (error %lu)\n", argv[1], ::GetLastError());
    return 121;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  std::string commandLine = std::string("\"") + argv[3] + "\"";
  if (!::CreateProcessA(argv[3], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    std::fprintf(stderr, "hold_file: cannot start %s (error %lu)\n", argv[3], ::GetLastError());
    ::CloseHandle(held);
    return 122;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(held);
  return static_cast<int>(code);
}
