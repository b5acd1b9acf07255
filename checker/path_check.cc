// SPDX-License-Identifier: MIT
// checkPaths: every name of the board as a run names it, where it lands on this host, and what
// the board's user (the owner of the board folder) meets there when a run does what it does: read
// the quote file; create or replace the bulletins and PITHY.IDX. Whether a written name can be
// replaced, written in place or not at all is the replacement's own decision, asked of the host
// seam without making anything (replacementOutlook); the facts of the name say why. Two names that
// land on one file are a fault of their own: the file put in place last wins.
#include <algorithm>
#include <cctype>
#include <vector>

#include "checker/board_check.h"
#include "checker/rights_text.h"
#include "common/dos_path.h"
#include "common/file_facts.h"
#include "common/index_file.h"

namespace pithy {
namespace {

// The most characters a path field of PITHY.CFG holds; PITHYCFG cuts what is typed or pasted
// there.
constexpr std::size_t pathCapacity = 40;

// A name of the board and what it lands on, for the board's user.
struct BoardName {
  std::string role;  // "ANSI bulletin"
  char key = 0;      // PITHYCFG's key for the setting, 0 for a fixed name
  std::string dosName;
  FileFacts facts;
  ReplacementOutlook outlook;  // for a name that a run writes
};

std::string shown(const std::string& hostName) { return hostNameForConsole(hostName); }

std::string whereItLands(const BoardName& name) {
  const std::string named = name.role == name.dosName ? name.dosName : name.role + " " + name.dosName;
  return named + " = " + shown(hostFullPath(hostPath(name.dosName)));
}

std::string subjectOf(const BoardName& name) {
  std::string subject = whereItLands(name);
  if (name.facts.symbolicLink) subject += ", a symbolic link to " + shown(name.facts.target);
  return subject;
}

std::string whatToDo(const BoardName& name, std::string_view otherwise) {
  if (name.key == 0) return std::string(otherwise);
  return std::string(otherwise) + ", or enter another path in PITHYCFG (" + name.key + ")";
}

std::string runtimeErrorText(int number) { return "Runtime error " + std::to_string(number); }

// The file name alone, as another program's hold is told of it: "PITHY.ANS".
std::string baseName(const std::string& dosName) {
  const std::size_t cut = dosName.find_last_of("\\/:");
  return cut == std::string::npos ? dosName : dosName.substr(cut + 1);
}

// A path pasted from Explorer's "Copy as path" comes in double quotes, which PITHY takes as part
// of the name; a path of exactly the field's 40 characters is most likely one PITHYCFG cut.
// True when the path's line has been written.
bool checkPathForm(BoardCheck& check, const BoardName& name) {
  if (name.dosName.find('"') != std::string::npos) {
    const std::string outcome =
        name.outlook.way == ReplacementOutlook::Way::refused
            ? "ends with " + runtimeErrorText(name.outlook.error)
            : "writes " + shown(name.outlook.target) + ", which the board does not show";
    check.findings.error(subjectOf(name) +
                         ": the path holds quote marks (as Explorer's \"Copy as path\" gives it); PITHY "
                         "takes them as part of the name and " +
                         outcome + ". Remove them: type or paste the path again in PITHYCFG (" + name.key +
                         "), which drops them.");
    return true;
  }
  if (name.dosName.size() == pathCapacity) {
    check.findings.warning(subjectOf(name) +
                           ": the editor keeps 40 characters: this path was probably cut. " +
                           "Check it in PITHYCFG (" + name.key +
                           "); a path that needs more than 40 characters needs a shorter folder.");
  }
  return false;
}

// What lets the board's user make files in a folder: its own folder's write right, or words.
std::string letWriteThere(const BoardCheck& check, const std::string& folder) {
  const HostUser& user = check.boardUser;
  const FileFacts facts = fileFacts(folder, user);
  std::string text = "Let " + userText(user) + " write there";
  if (facts.ownedBy(user)) text += " (" + shown(commandToRestore(FileRight::write, facts.target)) + ")";
  return text;
}

// A name that a run cannot write, and why: each cause the replacement refuses, in the order it
// meets them.
void reportRefused(BoardCheck& check, const BoardName& name) {
  Findings& findings = check.findings;
  const HostUser& user = check.boardUser;
  const FileFacts& facts = name.facts;
  const std::string subject = subjectOf(name);
  const std::string error = runtimeErrorText(name.outlook.error);
  const std::string target = facts.target.empty() ? hostFullPath(name.outlook.target) : facts.target;
  if (facts.kind == FileKind::folder) {
    findings.error(subject + ": a folder; PITHY ends with " + error + ". " +
                   whatToDo(name, "Move the folder away") + ".");
  } else if (name.outlook.pipe && name.key == 0) {
    // PITHY.IDX: even a program that reads the pipe leaves nothing for the run to read back.
    findings.error(subject + ": a named pipe, not a file; PITHY ends with " + error +
                   ", as it cannot keep the next quote's number in it. Remove it.");
  } else if (name.outlook.pipe) {
    findings.error(subject + ": a named pipe, not a file; PITHY opens it without waiting and ends with " +
                   error +
                   " unless a program is reading the pipe just then (that program gets the bulletin, and no "
                   "file is kept). " +
                   whatToDo(name, "Remove it") + ".");
  } else if (facts.kind == FileKind::other) {
    findings.error(subject + ": a socket, not a file; PITHY ends with " + error + ". " +
                   whatToDo(name, "Remove it") + ".");
  } else if (name.outlook.heldOpen) {
    findings.error(subject + ": another program has " + baseName(name.dosName) +
                   " open and lets no one write it; PITHY would wait 1 s and then stop with " + error +
                   ". Close that program before the run (a node showing the bulletin, a viewer, an editor).");
  } else if (facts.kind == FileKind::missing) {
    const std::string folder = folderOf(facts.target);
    const FolderState state = folderState(folder, user);
    if (state == FolderState::missing || state == FolderState::notAFolder) {
      findings.error(subject + ": its folder " + shown(folder) +
                     (state == FolderState::missing ? " does not exist" : " is a file") +
                     "; PITHY ends with " + error + ". " + whatToDo(name, "Make the folder") + ".");
    } else {
      findings.error(subject + ": its folder " + shown(folder) + " takes no new file from " + userText(user) +
                     "; PITHY run as " + userText(user) + " ends with " + error + ". " +
                     whatToDo(name, letWriteThere(check, folder)) + ".");
    }
  } else if (facts.noWriteBit) {
    findings.error(
        subject + ": read-only (no write bit); PITHY ends with " + error + ". " +
        whatToDo(name, "Make it writable (" + shown(commandToRestore(FileRight::write, target)) + ")") + ".");
  } else if (!facts.writable && folderState(folderOf(facts.target), user) == FolderState::readOnly) {
    findings.error(subject + ": neither it nor its folder " + shown(folderOf(facts.target)) +
                   " may be written by " + userText(user) + "; PITHY run as " + userText(user) +
                   " ends with " + error + ". " +
                   whatToDo(name, letWriteThere(check, folderOf(facts.target))) + ".");
  } else if (!facts.writable) {
    // A new file in its place would change its owner, so it is written in place, which the
    // board's user may not do.
    findings.error(subject + ": " + whoMayNot(user, FileRight::write, facts) + "; PITHY run as " +
                   userText(user) + " ends with " + error + ". " +
                   adviceToLet(user, FileRight::write, facts, target) + ".");
  } else {
    findings.error(subject + ": PITHY ends with " + error + ". " + whatToDo(name, "Check the path") + ".");
  }
}

// What a run that writes this name meets; each name gets one line.
void checkOutput(BoardCheck& check, const BoardName& name) {
  Findings& findings = check.findings;
  if (name.dosName.empty()) {
    findings.error(
        name.role +
        ": no path; PITHY writes this bulletin into its log (standard output) instead of a file. Enter a "
        "path in PITHYCFG (" +
        std::string(1, name.key) + ").");
    return;
  }
  if (checkPathForm(check, name)) return;
  const FileFacts& facts = name.facts;
  const std::string subject = subjectOf(name);
  using Way = ReplacementOutlook::Way;
  if (name.outlook.way == Way::refused) {
    reportRefused(check, name);
    return;
  }
  if (name.outlook.way == Way::asItGoes) {
    findings.warning(subject + ": a device, not a file; PITHY writes into it and nothing is kept. " +
                     whatToDo(name, "Leave it so if that is meant") + ".");
    return;
  }
  const bool exists = facts.kind == FileKind::regular;
  std::string outcome;
  if (!exists) {
    outcome = facts.symbolicLink ? "the file it points to does not exist yet; PITHY makes it"
                                 : "PITHY makes it; its folder takes new files";
  } else if (name.outlook.heldOpen) {
    outcome = "another program has it open; PITHY waits up to 1 s for it, then writes it in place";
  } else if (folderState(folderOf(facts.target), check.boardUser) == FolderState::readOnly) {
    outcome = "written in place, as its folder takes no new file";
  } else {
    outcome = "PITHY may replace it";
  }
  // A file with a second name is written in place, so that every name gets the new bulletin.
  if (exists && facts.links > 1)
    outcome += "; it has " + std::to_string(facts.links) + " names, all of which get it";
  if (facts.symbolicLink && !exists) {
    findings.warning(subject + ": " + outcome + ". Check that the link points where it should.");
  } else {
    findings.ok(subject + ": " + outcome + ".");
  }
}

void checkInput(BoardCheck& check, const BoardName& name) {
  Findings& findings = check.findings;
  const HostUser& user = check.boardUser;
  const std::string subject = subjectOf(name);
  if (name.dosName.find('"') != std::string::npos) {
    findings.error(
        subject +
        ": the quote folder holds quote marks (as Explorer's \"Copy as path\" gives it); PITHY takes "
        "them as part of the name and stops with \"Unable to locate PITHY.BBS!\". Remove them: type or paste "
        "the folder again in PITHYCFG (D), which drops them.");
    return;
  }
  switch (name.facts.kind) {
    case FileKind::missing:
      findings.error(
          subject +
          ": missing; PITHY stops with \"Unable to locate PITHY.BBS! Please run PITHYCFG!\" and makes "
          "no bulletin. Put the quote file there, or enter its folder in PITHYCFG (D).");
      return;
    case FileKind::regular: break;
    default:
      findings.error(subject +
                     ": not a file; PITHY stops with \"Unable to locate PITHY.BBS!\". Put the quote "
                     "file there, or enter its folder in PITHYCFG (D).");
      return;
  }
  if (name.facts.heldAgainstReading) {
    findings.error(subject +
                   ": another program has PITHY.BBS open and lets no one read it; PITHY stops with \"Unable "
                   "to locate PITHY.BBS!\" and makes no bulletin. Close that program (an editor, a viewer) "
                   "before the run.");
    return;
  }
  if (!name.facts.readable) {
    findings.error(subject + ": " + whoMayNot(user, FileRight::read, name.facts) + "; PITHY run as " +
                   userText(user) + " stops with \"Unable to locate PITHY.BBS!\". " +
                   adviceToLet(user, FileRight::read, name.facts, name.facts.target) + ".");
    return;
  }
  check.quoteFileReadable = true;
  findings.ok(subject + ": " + plural(name.facts.size, "byte", "bytes") + ", readable.");
}

std::string folded(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool sameFile(const BoardName& a, const BoardName& b) {
  if (a.facts.identity.known && b.facts.identity.known) return a.facts.identity == b.facts.identity;
  return folded(a.facts.target) == folded(b.facts.target);
}

// Two names on one file: the same name twice (written alike or in other cases) needs a path of
// its own; two names of one file (a symbolic or a hard link) need the extra name removed.
std::string sharedFileAdvice(const BoardName& written, const BoardName& other, bool otherIsWritten) {
  std::string keys;
  if (written.key) keys += written.key;
  if (other.key) keys += std::string(keys.empty() ? "" : ", ") + other.key;
  const std::string inPithyCfg = keys.empty() ? std::string() : " in PITHYCFG (" + keys + ")";
  const std::string writtenPath = hostFullPath(hostPath(written.dosName));
  const std::string otherPath = hostFullPath(hostPath(other.dosName));
  if (folded(writtenPath) == folded(otherPath)) return "Give each its own path" + inPithyCfg + ".";
  // The name to take away: the link, else the bulletin's own.
  const BoardName& extra =
      other.facts.symbolicLink || (otherIsWritten && !written.facts.symbolicLink) ? other : written;
  const std::string how =
      written.facts.symbolicLink || other.facts.symbolicLink ? "a symbolic link" : "hard links";
  return "The two paths are two names of one file (" + how + "); remove the name " +
         shown(hostFullPath(hostPath(extra.dosName))) +
         " so that PITHY makes a file of its own there, or enter " + "another path" + inPithyCfg + ".";
}

// Each written name against every later name: two written names on one file leave only the one
// put in place last; a written name on a read one destroys what is read.
void checkSharedFiles(BoardCheck& check, const std::vector<BoardName>& names, std::size_t outputs) {
  for (std::size_t i = 0; i < outputs; ++i) {
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      if (names[i].dosName.empty() || names[j].dosName.empty() || !sameFile(names[i], names[j])) continue;
      const std::string what = names[i].role == indexFileName ? std::string(indexFileName) : "a bulletin";
      const std::string outcome = j < outputs ? "the one put in place last replaces the other"
                                              : "tonight's run puts " + what + " in place of it";
      check.findings.error(names[i].role + " and " + names[j].role + " land on one file, " +
                           shown(names[i].facts.target) + "; " + outcome + ". " +
                           sharedFileAdvice(names[i], names[j], j < outputs));
    }
  }
}

BoardName boardName(const BoardCheck& check, std::string role, char key, std::string dosName, bool written) {
  BoardName name{std::move(role), key, std::move(dosName), {}, {}};
  if (name.dosName.empty()) return name;
  name.facts = fileFacts(hostPath(name.dosName), check.boardUser);
  if (written) name.outlook = replacementOutlook(name.dosName, check.boardUser);
  return name;
}

// When PITHYCHK runs as another user than the board's, whose rights the lines below tell.
void sayWhoseRights(BoardCheck& check) {
  const HostUser& user = check.boardUser;
  if (user.asksItself) return;
  check.findings.ok("Rights: PITHYCHK runs as user " + processUser().name + ", but the board folder " +
                    shown(check.boardFolder) + " belongs to " + userText(user) +
                    ", as whom its runs should run; the lines below tell what " + userText(user) +
                    " may do.");
}

}  // namespace

void checkPaths(BoardCheck& check) {
  if (!check.config) return;
  const ConfigRecord& config = *check.config;
  sayWhoseRights(check);
  // The written names first, then the ones that are only read.
  std::vector<BoardName> names;
  names.push_back(boardName(check, "ANSI bulletin", 'A', config.ansiPath.str(), true));
  names.push_back(boardName(check, "ASCII bulletin", 'B', config.asciiPath.str(), true));
  names.push_back(boardName(check, "Avatar bulletin", 'C', config.avatarPath.str(), true));
  const bool sequential = !static_cast<bool>(config.randomPick);
  if (sequential) {
    names.push_back(boardName(check, std::string(indexFileName), 0, std::string(indexFileName), true));
  }
  const std::size_t outputs = names.size();
  names.push_back(boardName(check, "Quote file", 'D', check.quoteFileName, false));
  names.push_back(boardName(check, std::string(configFileName), 0, std::string(configFileName), false));

  for (std::size_t i = 0; i < outputs; ++i) checkOutput(check, names[i]);
  checkInput(check, names[outputs]);
  checkSharedFiles(check, names, outputs);
}

}  // namespace pithy
