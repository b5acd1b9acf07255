// SPDX-License-Identifier: MIT
// Starts a scheduled task's action as Task Scheduler starts it, for .ci/windows_console.sh: one
// CreateProcessW with the task's command line, in the task's start folder, and ends with the
// action's exit code (the task's Last Run Result).
//
//   run_task --xml TASK.XML
//     the first Exec action of a task file (UTF-16, as schtasks /XML reads it): Command and
//     Arguments make the command line, WorkingDirectory the start folder, XML's escapes undone
//   run_task --schtasks ARGUMENTS.TXT
//     the /TR value of a schtasks /Create command line (one line of text, as the program that
//     ran schtasks passed it), split as schtasks splits its arguments, started in the Windows
//     system folder, where a task without a start folder starts
//   run_task --hold FILE --xml ... | --schtasks ...
//     the same while this program holds FILE open as one that lets others only read it (a node
//     that shows a bulletin and forbids writing it)
//   run_task /Create /TN NAME ... and run_task /Query /TN NAME
//     a stand-in for schtasks: /Create keeps its arguments, as schtasks received them, in the file
//     tasks\NAME beside this program, /Query ends with 0 when that file exists and 1 otherwise
// Exit codes: the action's, or 120 for a wrong command line, 121 when the file cannot be read or
// holds no action, 122 when the action cannot be started.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string readAll(const char* name, bool& ok) {
  std::ifstream in(name, std::ios::binary);
  ok = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::wstring fromUtf8(const std::string& text) {
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::wstring replaced(std::wstring text, const std::wstring& from, const std::wstring& to) {
  for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The text of the first <name>...</name> element, its escapes undone; empty when there is none.
std::wstring element(const std::wstring& xml, const std::wstring& name) {
  const std::wstring open = L"<" + name + L">";
  const std::size_t start = xml.find(open);
  if (start == std::wstring::npos) return std::wstring();
  const std::size_t end = xml.find(L"</" + name + L">", start);
  std::wstring text = xml.substr(start + open.size(), end - start - open.size());
  for (const auto& [escape, character] : {std::pair<const wchar_t*, const wchar_t*>{L"&lt;", L"<"},
                                          {L"&gt;", L">"},
                                          {L"&quot;", L"\""},
                                          {L"&apos;", L"'"},
                                          {L"&amp;", L"&"}}) {
    text = replaced(text, escape, character);
  }
  return text;
}

int start(std::wstring commandLine, const std::wstring& folder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    std::fprintf(stderr, "run_task: cannot start the action (error %lu)\n", ::GetLastError());
    return 122;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

std::string toUtf8(const std::wstring& text) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr,
                        nullptr);
  return bytes;
}

// The command line after the program's own name, as the program was given it.
std::wstring argumentText() {
  std::wstring line = ::GetCommandLineW();
  std::size_t at = 0;
  if (!line.empty() && line[0] == L'"') {
    at = line.find(L'"', 1);
    at = at == std::wstring::npos ? line.size() : at + 1;
  } else {
    while (at < line.size() && line[at] != L' ' && line[at] != L'\t') ++at;
  }
  while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) ++at;
  return line.substr(at);
}

// The file that stands for the task named `name`: tasks\NAME beside this program.
std::wstring taskFile(const std::wstring& name) {
  wchar_t self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self, length);
  folder.erase(folder.find_last_of(L'\\') + 1);
  ::CreateDirectoryW((folder + L"tasks").c_str(), nullptr);
  return folder + L"tasks\\" + name;
}

int standInForSchtasks() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr || count < 4 || ::lstrcmpiW(arguments[2], L"/TN") != 0) return 1;
  const std::wstring file = taskFile(arguments[3]);
  const bool create = ::lstrcmpiW(arguments[1], L"/Create") == 0;
  ::LocalFree(arguments);
  if (!create) return ::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES ? 1 : 0;
  const std::string text = toUtf8(argumentText());
  std::ofstream out(std::filesystem::path(file), std::ios::binary);
  out << text << "\r\n";
  std::printf("schtasks %s\n", text.c_str());
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::string(argv[1]) == "/Create" || std::string(argv[1]) == "/Query"))
    return standInForSchtasks();
  HANDLE held = INVALID_HANDLE_VALUE;
  if (argc == 5 && std::string(argv[1]) == "--hold") {
    held = ::CreateFileA(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "run_task: cannot open %s (error %lu)\n", argv[2], ::GetLastError());
      return 121;
    }
    argc -= 2;
    argv += 2;
  }
  if (argc != 3 || (std::string(argv[1]) != "--xml" && std::string(argv[1]) != "--schtasks")) {
    std::fprintf(stderr, "usage: run_task [--hold FILE] --xml TASK.XML | --schtasks ARGUMENTS.TXT\n");
    return 120;
  }
  bool ok = false;
  const std::string bytes = readAll(argv[2], ok);
  if (!ok) {
    std::fprintf(stderr, "run_task: cannot read %s\n", argv[2]);
    return 121;
  }
  if (std::string(argv[1]) == "--xml") {
    // UTF-16 little-endian with its byte-order mark.
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') {
      std::fprintf(stderr, "run_task: %s is not UTF-16 with a byte-order mark\n", argv[2]);
      return 121;
    }
    std::wstring xml((bytes.size() - 2) / 2, L'\0');
    for (std::size_t i = 0; i < xml.size(); ++i)
      xml[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                    static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
    std::wstring command = element(xml, L"Command");
    if (command.empty()) {
      std::fprintf(stderr, "run_task: %s has no Command\n", argv[2]);
      return 121;
    }
    if (command.find(L' ') != std::wstring::npos && command.front() != L'"')
      command = L"\"" + command + L"\"";
    const std::wstring arguments = element(xml, L"Arguments");
    return start(arguments.empty() ? command : command + L" " + arguments, element(xml, L"WorkingDirectory"));
  }
  std::string line = bytes;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW((L"schtasks " + fromUtf8(line)).c_str(), &count);
  for (int i = 1; arguments != nullptr && i + 1 < count; ++i) {
    if (::lstrcmpiW(arguments[i], L"/TR") != 0) continue;
    const std::wstring action = arguments[i + 1];
    ::LocalFree(arguments);
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    return start(action, std::wstring(system, length));
  }
  std::fprintf(stderr, "run_task: no /TR in %s\n", argv[2]);
  return 121;
}
