// SPDX-License-Identifier: MIT
// checkConfigFile: PITHY.CFG as PITHY loads it (the existence probe, then the first 219 bytes),
// what PITHY and PITHYCFG make of a file of another size, and each value a damaged or foreign file
// can hold outside what the programs write.
#include <span>

#include "checker/board_check.h"
#include "checker/rights_text.h"
#include "common/dos_path.h"
#include "common/file_facts.h"
#include "common/host_files.h"
#include "common/screen.h"

namespace pithy {
namespace {

// Colours 0 to 15 pass; 16 is the first value reported.
constexpr unsigned highestColour = 15;
// The same 40 as the ShortString in normalisedQuoteDir: a folder this long has no room left for
// the backslash that would be appended.
constexpr std::size_t quoteDirCapacity = 40;

std::string configSubject() { return std::string(configFileName) + ": "; }

// A PITHY.CFG that the existence probe does not accept, as PITHY and PITHYCFG meet it.
void reportUnloadable(BoardCheck& check) {
  // The branches run from what makes the others meaningless: a missing file or a folder first,
  // then a file held by another program, and only then the rights of the board's user, whose
  // wording needs the facts of a real file.
  const std::string hostName = hostPath(configFileName);
  const FileFacts facts = fileFacts(hostName, check.boardUser);
  const std::string subject = configSubject();
  const HostUser& user = check.boardUser;
  if (facts.kind == FileKind::missing) {
    check.findings.error(
        subject +
        "missing; PITHY stops with \"Unable to locate PITHY.CFG!\" and makes no bulletin. Run "
        "PITHYCFG here to make one, or run PITHYCHK in the board folder.");
  } else if (facts.kind == FileKind::folder) {
    check.findings.error(subject +
                         "a folder, not a file; PITHY stops with \"Unable to locate PITHY.CFG!\". Move the "
                         "folder away and make PITHY.CFG with PITHYCFG.");
  } else if (facts.heldAgainstReading) {
    check.findings.error(subject +
                         "another program has PITHY.CFG open and lets no one read it; PITHY stops with "
                         "\"Unable to locate PITHY.CFG!\" and PITHYCFG ends with Runtime error 5. Close that "
                         "program before the run.");
  } else {
    check.findings.error(
        subject + whoMayNot(user, FileRight::read, facts) + "; PITHY run as " + userText(user) +
        " stops with \"Unable to locate PITHY.CFG!\" and PITHYCFG ends with Runtime error 5. " +
        adviceToLet(user, FileRight::read, facts, facts.target) + ".");
  }
}

// PITHY only reads PITHY.CFG; PITHYCFG opens it for writing as it starts, and --fix replaces it.
void checkConfigWritable(BoardCheck& check) {
  // Only a refused replacement is worth a warning; every other way ends here without a finding.
  const ReplacementOutlook outlook = replacementOutlook(configFileName, check.boardUser);
  if (outlook.way != ReplacementOutlook::Way::refused) return;
  const HostUser& user = check.boardUser;
  const FileFacts facts = fileFacts(hostPath(configFileName), user);
  const std::string error = "Runtime error " + std::to_string(outlook.error);
  std::string what;
  std::string advice;
  // A file held open is told first, since closing the program is then the advice. A missing write
  // bit comes before the general case because one command, shown with the file's target, restores
  // it.
  if (outlook.heldOpen) {
    what = "another program has PITHY.CFG open and lets no one write it";
    advice = "Close that program to change the settings";
  } else if (facts.noWriteBit) {
    what = "read-only (no write bit)";
    advice = "Make it writable (" + hostNameForConsole(commandToRestore(FileRight::write, facts.target)) +
             ") to change the settings";
  } else {
    what = whoMayNot(user, FileRight::write, facts);
    advice = adviceToLet(user, FileRight::write, facts, facts.target);
  }
  check.findings.warning(configSubject() + what +
                         "; PITHY only reads it, but PITHYCFG and PITHYCHK --fix run as " + userText(user) +
                         " end with " + error + ". " + advice + ".");
}

// Splits an attribute byte: bits 0 to 3 are the foreground, bits 4 to 6 the background, bit 7
// blinking. For example 158 (0x9E) gives colour 14 on colour 1, blinking. Background 0 is left out
// of the text.
std::string attributeText(unsigned attribute) {
  std::string text = std::string(colourName(attribute & 0x0F));
  if ((attribute & 0x70) != 0) text += " on " + std::string(colourName((attribute >> 4) & 0x07));
  if ((attribute & 0x80) != 0) text += ", blinking";
  return text;
}

// Above 15 the two bulletins part ways, so both results are named. The ANSI one keeps the low four
// bits and the Avatar one takes the whole byte as an attribute: 20 (0x14) is colour 4 in the first
// and colour 4 on colour 1 in the second.
void checkColour(BoardCheck& check, std::string_view field, char key, ColourNumber colour) {
  if (colour <= highestColour) return;
  check.findings.error(configSubject() + "the " + std::string(field) + " is " + std::to_string(colour) +
                       ", above 15; the ANSI bulletin shows it as " + std::string(colourName(colour & 0x0F)) +
                       " and the Avatar bulletin as " + attributeText(colour) +
                       ". Choose it again in PITHYCFG (" + key + ").");
}

// Looks at the raw byte, because taken as yes or no a 2 could not be told from a 1.
void checkFlag(BoardCheck& check, std::string_view field, char key, Flag flag) {
  if (flag.raw <= 1) return;
  check.findings.warning(
      configSubject() + "the " + std::string(field) + " byte is " + std::to_string(flag.raw) +
      ", neither 0 nor 1; the programs take it as yes. Set it again in PITHYCFG (" + key + ").");
}

// The length is the one stored in the file's bytes, handed in apart from the decoded record. A
// length equal to the capacity is in range; a 40-character field is reported from 41 on.
void checkStoredLength(BoardCheck& check, std::string_view field, char key, unsigned stored,
                       unsigned capacity) {
  if (stored <= capacity) return;
  check.findings.warning(configSubject() + "the " + std::string(field) + "'s length byte is " +
                         std::to_string(stored) + ", above its " + std::to_string(capacity) +
                         " (a damaged file); the programs read its first " + std::to_string(capacity) +
                         " characters. Enter it again in PITHYCFG (" + key + ").");
}

// Needs useRecord to have run, since one message names check.quoteFileName. A folder that ends in
// a backslash passes without a finding, even one that fills all 40 characters.
void checkQuoteDir(BoardCheck& check, const ConfigRecord& config) {
  const std::string_view dir = config.quoteDir.view();
  if (!dir.empty() && dir.back() == '\\') return;
  const std::string subject = configSubject();
  if (dir.size() >= quoteDirCapacity) {
    // An error, where the two cases below are warnings: here PITHY itself looks for the wrong
    // name, the folder's last part run together with the file name.
    check.findings.error(subject + "the quote folder \"" + std::string(dir) +
                         "\" fills its 40 characters with no closing backslash; PITHY cannot add one and "
                         "looks for " +
                         check.quoteFileName + ". Enter a shorter folder in PITHYCFG (D).");
  } else if (dir.empty()) {
    // normalisedQuoteDir turns the empty folder into a lone backslash, which is why the run looks
    // at the root while the rescan, adding nothing, stays in the current folder.
    check.findings.warning(
        subject +
        "the quote folder is empty; PITHY looks for \\PITHY.BBS at the root, and PITHYCFG's "
        "rescan for PITHY.BBS here. Enter the folder in PITHYCFG (D).");
  } else {
    // With C:\QUOTES the run opens C:\QUOTES\PITHY.BBS, while the rescan looks for
    // C:\QUOTESPITHY.BBS.
    check.findings.warning(subject + "the quote folder \"" + std::string(dir) +
                           "\" has no closing backslash; PITHY adds one, but PITHYCFG's rescan looks for " +
                           std::string(dir) +
                           "PITHY.BBS and counts nothing. Enter it again in PITHYCFG (D).");
  }
}

// Every value outside what the editor writes, with what the run makes of it.
void checkValues(BoardCheck& check, const ConfigRecord& config, const StoredTextLengths& lengths) {
  // The number of findings so far. If it is unchanged at the end, no check below has spoken and
  // the single ok line is written. Findings of every mark count, so a check added here must stay
  // silent when its value is good.
  const std::size_t before = check.findings.all().size();
  checkStoredLength(check, "ANSI path", 'A', lengths.ansiPath, 40);
  checkStoredLength(check, "ASCII path", 'B', lengths.asciiPath, 40);
  checkStoredLength(check, "Avatar path", 'C', lengths.avatarPath, 40);
  checkStoredLength(check, "quote folder", 'D', lengths.quoteDir, 40);
  checkStoredLength(check, "prompt", 'G', lengths.promptText, 45);
  checkQuoteDir(check, config);
  checkFlag(check, "random pick", 'E', config.randomPick);
  checkFlag(check, "pause prompt", 'F', config.pausePrompt);
  // Values 0 to placeRight are valid; from 3 on no placement matches, so the prompt line is lost
  // and this is an error, not a warning.
  if (config.promptPlacement > placeRight) {
    check.findings.error(
        configSubject() + "the prompt placement is " + std::to_string(config.promptPlacement) +
        ", not 0, 1 or 2 (left, centred, right); PITHY writes no prompt line. Choose it again "
        "in PITHYCFG (H).");
  }
  checkColour(check, "separator colour", 'I', config.separatorColour);
  checkColour(check, "prompt colour", 'J', config.promptColour);
  checkColour(check, "quote colour", 'K', config.quoteColour);
  checkFlag(check, "fancy screens", 'L', config.fancyScreens);
  if (check.findings.all().size() == before) check.findings.ok(configSubject() + "every value is in range.");
}

// Sets the record and the two names derived from it together, so that they cannot disagree. It has
// to come before checkValues, and it leaves configLoadable to the caller.
void useRecord(BoardCheck& check, const ConfigRecord& config) {
  check.config = config;
  check.quoteDir = normalisedQuoteDir(config);
  check.quoteFileName = check.quoteDir + std::string(quoteFileBaseName);
}

// A file shorter than one record: a 4.60 file is checked on as CFGUPDAT will make it.
void checkShortFile(BoardCheck& check, std::uint64_t size) {
  const std::string subject = configSubject() + std::to_string(size) + " bytes";
  // A second, shorter read: it succeeds for any file with at least a 4.60 record's bytes, so the
  // size is compared too. A file between the two record sizes is damaged, not an old release.
  const auto legacy = readFirstRecord(configFileName, legacyConfigRecordSize, OpenMode::readOnly);
  if (!legacy || size != legacyConfigRecordSize) {
    check.findings.error(
        subject +
        ", less than one record of 219 (a damaged file); PITHY stops with \"Error found when "
        "reading PITHY.CFG!\" and PITHYCFG ends with Runtime error 100. Put back a copy, or "
        "delete it and make a new one with PITHYCFG.");
    // No record is taken from a damaged file, so check.config and the quote names stay as they
    // were.
    return;
  }
  // The error stands although the values are examined below: configLoadable is not set on this
  // path, because PITHY cannot load the file until it is converted.
  check.findings.error(subject +
                       ", a release 4.60 file; PITHY stops with \"Error found when reading PITHY.CFG!\" and "
                       "PITHYCFG ends with Runtime error 100. Run CFGUPDAT here once.");
  // The span has a fixed extent and does not check the length itself; the test of legacy above is
  // what makes it valid.
  const std::span<const std::uint8_t, legacyConfigRecordSize> bytes(legacy->data(), legacyConfigRecordSize);
  ConfigRecord upgraded;
  // Assigning through the base reference fills only the part that both releases share. The fields
  // that ConfigRecord adds keep their defaults, and fancyScreens is then set on the next line.
  static_cast<LegacyConfigRecord&>(upgraded) = decodeLegacyConfigRecord(bytes);
  upgraded.fancyScreens = true;
  useRecord(check, upgraded);
  checkValues(check, upgraded, storedTextLengths(bytes));
}

}  // namespace

std::string normalisedQuoteDir(const ConfigRecord& config) {
  ShortString<40> dir = config.quoteDir.view();
  if (dir.empty() || dir.back() != '\\') dir.append('\\');
  return dir.str();
}

// Goes from the existence probe to the size and then the values. A missing file ends the check at
// once and a short one goes to checkShortFile; only a full record reaches the write check and sets
// configLoadable.
void checkConfigFile(BoardCheck& check) {
  if (!fileExists(configFileName)) {
    reportUnloadable(check);
    return;
  }
  // Read here, but not by the board's user: its runs stop at the probe; the checks go on.
  if (!check.boardUser.asksItself && !fileFacts(hostPath(configFileName), check.boardUser).readable) {
    // There is no return here: this process can still read the file, so its contents are checked
    // as well.
    reportUnloadable(check);
  }
  const FileFacts facts = fileFacts(hostPath(configFileName));
  // No record means fewer than 219 bytes could be had, which the short-file check then explains by
  // the size.
  const auto record = readFirstRecord(configFileName, configRecordSize, OpenMode::readOnly);
  if (!record) {
    checkShortFile(check, facts.size);
    return;
  }
  const std::string subject = configSubject();
  const std::string size = std::to_string(facts.size) + " bytes";
  // Exactly 219 is the good size; 220 already gets the warning, but its first 219 bytes are still
  // checked below.
  if (facts.size > configRecordSize) {
    check.findings.warning(
        subject + size +
        ", more than one record of 219; PITHY and PITHYCFG read the first 219 and pass over "
        "the rest. Save it once in PITHYCFG (Q), which writes 219.");
  } else {
    check.findings.ok(subject + size + ", release 4.65.");
  }
  checkConfigWritable(check);
  check.configLoadable = true;
  const std::span<const std::uint8_t, configRecordSize> bytes(record->data(), configRecordSize);
  const ConfigRecord config = decodeConfigRecord(bytes);
  useRecord(check, config);
  // The text lengths are taken from the leading 4.60-sized part of the record, so one function
  // serves both releases.
  checkValues(check, config, storedTextLengths(bytes.first<legacyConfigRecordSize>()));
}

}  // namespace pithy
