// SPDX-License-Identifier: MIT
// The findings' words for what the board's user may not do with a file and what to do about it:
// the command the host's sysop runs (chown, chmod, attrib), or, where the host keeps no owners,
// the account's rights in the file's Properties.
#pragma once

#include <string>

#include "common/file_facts.h"

namespace pithy {

// "user bbs": the board's user as the findings name it.
std::string userText(const HostUser& user);

// "root's file, which user bbs may not write" when another user owns it, else "user bbs may not
// write it".
std::string whoMayNot(const HostUser& user, FileRight right, const FileFacts& facts);

// What to do so that `user` may read or write the file `hostName` whose facts (for that user) are
// `facts`: "Give it to user bbs: chown bbs:bbs /srv/bbs/PITHY.ANS", "Let user bbs write it:
// chmod u+w /srv/bbs/PITHY.ANS", or in Windows terms. Ends without a full stop.
std::string adviceToLet(const HostUser& user, FileRight right, const FileFacts& facts,
                        const std::string& hostName);

}  // namespace pithy
