// SPDX-License-Identifier: MIT
#include "checker/rights_text.h"

namespace pithy {
namespace {

std::string verb(FileRight right) { return right == FileRight::read ? "read" : "write"; }

// An unknown owner counts as not another's, so the callers below never print an owner name the
// facts do not have.
bool ownedByAnother(const HostUser& user, const FileFacts& facts) {
  return facts.ownerKnown && !facts.ownedBy(user);
}

}  // namespace

std::string userText(const HostUser& user) { return "user " + user.name; }

std::string whoMayNot(const HostUser& user, FileRight right, const FileFacts& facts) {
  if (ownedByAnother(user, facts)) {
    return facts.ownerName + "'s file, which " + userText(user) + " may not " + verb(right);
  }
  return userText(user) + " may not " + verb(right) + " it";
}

std::string adviceToLet(const HostUser& user, FileRight right, const FileFacts& facts,
                        const std::string& hostName) {
  // Asked for before ownership is looked at, because an empty command also marks a host with no
  // owner change to offer; the advice then names the account's rights and no console command.
  const std::string giveTo = commandToGiveTo(user, hostName);
  if (giveTo.empty()) {
    return "Let the account the task runs as " + verb(right) +
           " it (the file's Properties, Security), or run PITHYCHK as that account";
  }
  // Only a file known to be another's gets the change of owner; the user's own file, or one of
  // unknown owner, gets the command for the one right asked about.
  if (ownedByAnother(user, facts)) return "Give it to " + userText(user) + ": " + hostNameForConsole(giveTo);
  return "Let " + userText(user) + " " + verb(right) +
         " it: " + hostNameForConsole(commandToRestore(right, hostName));
}

}  // namespace pithy
