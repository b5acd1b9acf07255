// SPDX-License-Identifier: MIT
// The host-independent part of host_files.h: the run-time error a failed file access ends in. Each
// host maps its own error codes to the numbers (runtimeErrorNumber, in host/<platform>/).
#include <string>

#include "common/dos_path.h"
#include "common/host_files.h"

namespace pithy {
namespace {

std::string describe(int number) {
  switch (number) {
    case errorFileNotFound: return "file not found";
    case errorPathNotFound: return "path not found";
    case errorAccessDenied: return "access denied";
    case errorReadPastEnd: return "read past end of file";
    case errorWriteFailed: return "write failed, disk full";
    default: return "file error";
  }
}

// "C:\BBS\PITHY.ANS = /BBS/PITHY.ANS": the name as the program gave it and where it landed.
std::string nameAndWhereItLanded(std::string_view fileName, const std::string& hostName) {
  std::string text(fileName);
  if (hostName.empty()) return text;
  const std::string landed = hostFullPath(hostName);
  if (landed != fileName) text.append(" = ").append(landed);
  return text;
}

}  // namespace

RuntimeError::RuntimeError(int number, std::string_view fileName, const std::string& hostName,
                           std::string_view reason)
    : std::runtime_error(
          "Runtime error " + std::to_string(number) + " (" + describe(number) +
          (fileName.empty() ? std::string() : ": " + nameAndWhereItLanded(fileName, hostName)) +
          (reason.empty() ? std::string() : "; " + std::string(reason)) + ")"),
      number_(number),
      fileName_(fileName),
      reason_(reason),
      inUse_(reason == fileInUseReason) {}

void failFileAccess(int hostErrno, FileAccess access, std::string_view dosName, const std::string& hostName) {
  throw RuntimeError(runtimeErrorNumber(hostErrno, access, hostName), dosName, hostName);
}

}  // namespace pithy
