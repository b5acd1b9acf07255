// SPDX-License-Identifier: MIT
// DOS-style file names on the host's file system.
//
// The programs name files as a DOS sysop wrote them: "PITHY.CFG", ".\PITHY.BBS",
// "C:\BBS\PITHY.ANS". On a POSIX host, `\` and `/` both separate directories, a leading drive
// letter is dropped (so "C:\BBS\" is "/BBS/"), and each component is matched case-insensitively
// against what exists in its directory; a component that does not exist is used as written.
// On Windows the name is native: the drive letter is real, both separators work and the file
// system matches names in any case by itself; the name is used as written, in code page 437.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pithy {

std::string hostPath(std::string_view dosName);

// The full name of a host path, for messages: a relative one joined to the current folder, "."
// and ".." taken out by their names alone (no link is followed, nothing needs to exist).
std::string hostFullPath(const std::string& hostName);

// The program's arguments (argv[1] on) as it names files: the host's own bytes on a POSIX host;
// on Windows the wide command line in code page 437, the names' code page everywhere in the suite.
std::vector<std::string> programArguments(std::span<char* const> arguments);

// A name as the programs hold it (see programArguments), as UTF-8 text for a sysop to read.
std::string hostNameAsUtf8(std::string_view name);

}  // namespace pithy
