// SPDX-License-Identifier: MIT
// The host-independent part of host_files.h: the run-time error a failed file access ends in. Each
// host maps its own error codes to the numbers (runtimeErrorNumber, in host/<platform>/).
#include <string>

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

}  // namespace

RuntimeError::RuntimeError(int number, std::string_view fileName)
    : std::runtime_error("Runtime error " + std::to_string(number) + " (" + describe(number) +
                         (fileName.empty() ? std::string() : ": " + std::string(fileName)) + ")"),
      number_(number),
      fileName_(fileName) {}

void failFileAccess(int hostErrno, FileAccess access, std::string_view dosName, const std::string& hostName) {
  throw RuntimeError(runtimeErrorNumber(hostErrno, access, hostName), dosName);
}

}  // namespace pithy
