// SPDX-License-Identifier: MIT
// checkPaths: every name of the board as a run names it, where it lands on this host, and whether
// the user who runs the check may do there what a run does: read the quote file; create or replace
// the bulletins and PITHY.IDX. A file made anew needs a folder that takes new files; an existing
// one is replaced by a new file where that keeps it as it was to everyone else, and written in
// place otherwise (a folder that takes no new file, another owner, a second name), which needs
// this user to be allowed to write it. Two names that land on one file are a fault of their own:
// the file put in place last wins.
#include <algorithm>
#include <cctype>
#include <vector>

#include "checker/board_check.h"
#include "common/dos_path.h"
#include "common/file_facts.h"
#include "common/index_file.h"

namespace pithy {
namespace {

// A name of the board and what it lands on.
struct BoardName {
  std::string role;  // "ANSI bulletin"
  char key = 0;      // PITHYCFG's key for the setting, 0 for a fixed name
  std::string dosName;
  FileFacts facts;
};

std::string shown(const std::string& hostName) { return hostNameForConsole(hostName); }

std::string whereItLands(const BoardName& name) {
  const std::string named = name.role == name.dosName ? name.dosName : name.role + " " + name.dosName;
  return named + " = " + shown(hostFullPath(hostPath(name.dosName)));
}

std::string whatToDo(const BoardName& name, std::string_view otherwise) {
  if (name.key == 0) return std::string(otherwise);
  return std::string(otherwise) + ", or enter another path in PITHYCFG (" + name.key + ")";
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
  const FileFacts& facts = name.facts;
  std::string subject = whereItLands(name);
  if (facts.symbolicLink) subject += ", a symbolic link to " + shown(facts.target);
  const std::string folder = folderOf(facts.target);
  switch (facts.kind) {
    case FileKind::folder:
      findings.error(subject + ": a folder; PITHY ends with Runtime error 5. " +
                     whatToDo(name, "Move the folder away") + ".");
      return;
    case FileKind::other:
      findings.error(subject + ": a pipe or socket, not a file; PITHY would wait on it. " +
                     whatToDo(name, "Remove it") + ".");
      return;
    case FileKind::device:
      findings.warning(subject + ": a device, not a file; PITHY writes into it and nothing is kept. " +
                       whatToDo(name, "Leave it so if that is meant") + ".");
      return;
    case FileKind::regular:
    case FileKind::missing: break;
  }
  const FolderState state = folderState(folder);
  if (state == FolderState::missing || state == FolderState::notAFolder) {
    findings.error(subject + ": its folder " + shown(folder) +
                   (state == FolderState::missing ? " does not exist" : " is a file") +
                   "; PITHY ends with Runtime error 3. " + whatToDo(name, "Make the folder") + ".");
    return;
  }
  if (facts.kind == FileKind::regular && facts.noWriteBit) {
    findings.error(subject + ": read-only (no write bit); PITHY ends with Runtime error 5. " +
                   whatToDo(name, "Make it writable (chmod u+w)") + ".");
    return;
  }
  const bool exists = facts.kind == FileKind::regular;
  if (state == FolderState::readOnly && !(exists && facts.writable)) {
    findings.error(subject + ": " + (exists ? "neither it nor its folder " : "its folder ") + shown(folder) +
                   (exists ? " may be written by this user" : " takes no new file from this user") +
                   "; PITHY run as this user ends with Runtime error 5. " +
                   whatToDo(name, "Let the board's user write there, or run PITHYCHK as that user") + ".");
    return;
  }
  // A new file in its place would change its owner, so it is written in place, which this user
  // may not do.
  if (exists && !facts.writable) {
    findings.error(
        subject +
        ": this user may not write it; PITHY run as this user ends with Runtime error 5. Run PITHY and "
        "PITHYCHK as the board's user, or let this user write it.");
    return;
  }
  std::string outcome;
  if (!exists) {
    outcome = facts.symbolicLink ? "the file it points to does not exist yet; PITHY makes it"
                                 : "PITHY makes it; its folder takes new files";
  } else if (state == FolderState::readOnly) {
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
  std::string subject = whereItLands(name);
  if (name.facts.symbolicLink) subject += ", a symbolic link to " + shown(name.facts.target);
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
  if (!name.facts.readable) {
    findings.error(subject +
                   ": this user may not read it; PITHY run as this user stops with \"Unable to locate "
                   "PITHY.BBS!\". Let the board's user read it, or run PITHYCHK as that user.");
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

// Each written name against every later name: two written names on one file leave only the one
// put in place last; a written name on a read one destroys what is read.
void checkSharedFiles(BoardCheck& check, const std::vector<BoardName>& names, std::size_t outputs) {
  for (std::size_t i = 0; i < outputs; ++i) {
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      if (names[i].dosName.empty() || names[j].dosName.empty() || !sameFile(names[i], names[j])) continue;
      std::string keys;
      if (names[i].key) keys += names[i].key;
      if (names[j].key) keys += std::string(keys.empty() ? "" : ", ") + names[j].key;
      const std::string what = names[i].role == indexFileName ? std::string(indexFileName) : "a bulletin";
      const std::string outcome = j < outputs ? "the one put in place last replaces the other"
                                              : "tonight's run puts " + what + " in place of it";
      check.findings.error(names[i].role + " and " + names[j].role + " land on one file, " +
                           shown(names[i].facts.target) + "; " + outcome + ". Give each its own path" +
                           (keys.empty() ? std::string(".") : " in PITHYCFG (" + keys + ")."));
    }
  }
}

BoardName boardName(std::string role, char key, std::string dosName) {
  BoardName name{std::move(role), key, std::move(dosName), {}};
  if (!name.dosName.empty()) name.facts = fileFacts(hostPath(name.dosName));
  return name;
}

}  // namespace

void checkPaths(BoardCheck& check) {
  if (!check.config) return;
  const ConfigRecord& config = *check.config;
  // The written names first, then the ones that are only read.
  std::vector<BoardName> names;
  names.push_back(boardName("ANSI bulletin", 'A', config.ansiPath.str()));
  names.push_back(boardName("ASCII bulletin", 'B', config.asciiPath.str()));
  names.push_back(boardName("Avatar bulletin", 'C', config.avatarPath.str()));
  const bool sequential = !static_cast<bool>(config.randomPick);
  if (sequential) names.push_back(boardName(std::string(indexFileName), 0, std::string(indexFileName)));
  const std::size_t outputs = names.size();
  names.push_back(boardName("Quote file", 'D', check.quoteFileName));
  names.push_back(boardName(std::string(configFileName), 0, std::string(configFileName)));

  for (std::size_t i = 0; i < outputs; ++i) checkOutput(check, names[i]);
  checkInput(check, names[outputs]);
  checkSharedFiles(check, names, outputs);
}

}  // namespace pithy
