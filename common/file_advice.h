// SPDX-License-Identifier: MIT
// The command a sysop types on this host to do something to a file that a finding names, in the
// host's own terms. Each host gives it in host/<platform>/file_advice.cc.
#pragma once

#include <string>

namespace pithy {

// Lets a read-only file be written again: "chmod u+w /srv/bbs/PITHY.BBS" on a POSIX host,
// "attrib -r C:\BBS\PITHY.BBS" on Windows. The name is a full host name in code page 437, as the
// console shows it, quoted where the host's shell needs it.
std::string makeWritableCommand(const std::string& shownName);

}  // namespace pithy
