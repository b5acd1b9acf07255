// SPDX-License-Identifier: MIT
// CFGUPDAT's run, step by step as the sysop sees it: the introduction, the y/n question, the
// file check, the conversion of PITHY.CFG and the closing advice.
//
// The new record is written beside the old file and renamed into its place, so a failure while
// writing it leaves the old PITHY.CFG byte for byte as it was and no temporary file behind; where
// a new file could not be what the old one was to others (a folder the sysop may not write, a
// file shared with the board's group), the old file is written over in place, whole and at once.
#include "upgrade/upgrade_run.h"

#include <span>
#include <string_view>

#include "common/board_lock.h"
#include "common/dos_path.h"
#include "common/host_files.h"
#include "common/patient_save.h"
#include "common/screen.h"

namespace pithy {
namespace {

constexpr std::string_view configFileName = "PITHY.CFG";

constexpr std::string_view introductionLines[] = {
    "This program will convert the config file for PITHY v4.60 to a config",
    "file readable by PITHY v4.65.  You should only run this if you are ",
    "upgrading from 4.60, and you should only run it once.",
};
constexpr std::string_view continueQuestion = "Would you like to continue (y/n)? ";
constexpr std::string_view abortedMessage = "CFGUPDAT has been aborted...";
constexpr std::string_view notFoundMessage = "CFGUPDAT has been aborted...  PITHY.CFG not found!";
constexpr std::string_view waitingMessage = "Waiting for the run that holds the board...";
constexpr std::string_view busyMessage =
    "CFGUPDAT has been aborted...  A PITHY run kept the board busy; PITHY.CFG is as it was.";
constexpr std::string_view adviceLines[] = {
    "You should run PITHYCFG before running PITHY to change any new",
    "options...",
};

// A message that follows the question starts on the line below it, at its first column.
constexpr std::string_view belowQuestion = "\n\r";

void writeIntroduction(Console& console) {
  console.lineEnd();
  for (std::string_view line : introductionLines) console.writeLine(line);
  console.lineEnd();
  console.writeText(continueQuestion);
}

void writeMessageBelowQuestion(Console& console, std::string_view message) {
  console.writeText(belowQuestion);
  console.writeLine(message);
}

LegacyConfigRecord readOldRecord() {
  const auto bytes = readFirstRecord(configFileName, legacyConfigRecordSize, OpenMode::readWrite);
  if (!bytes) throw RuntimeError(errorReadPastEnd, configFileName, hostPath(configFileName));
  return decodeLegacyConfigRecord(
      std::span<const std::uint8_t, legacyConfigRecordSize>(bytes->data(), legacyConfigRecordSize));
}

// The board lock for the moment of the conversion, as PITHYCFG takes it for a save: a run of
// PITHY or a PITHYCHK --fix and the conversion take turns, so neither writes over the other.
// Taken for each try, never while the sysop is asked whether to try again.
struct BoardStayedBusy {};

bool takeBoardLockForUpgrade(Console& console, BoardLock& lock, std::chrono::milliseconds patience) {
  return acquireBoardLock(lock, patience, [&console] {
    writeMessageBelowQuestion(console, waitingMessage);
    console.delay(0);  // shown before the wait
  });
}

void writeNewRecord(const ConfigRecord& newRecord) {
  const ConfigBytes bytes = encodeConfigRecord(newRecord);
  replaceFileContents(configFileName, bytes);
}

constexpr std::string_view notConvertedText = "PITHY.CFG was not converted: ";
constexpr std::string_view againText = "Try again (y) or leave it as it was (n)? ";

// The conversion, read and write, tried again while another program holds PITHY.CFG. When it
// still cannot be done: the run-time error line, why, and whether to try again; n, or keys that
// end there, ends the run with the error's number, PITHY.CFG as it was. A file too short to hold
// a record has nothing to try again for, and ends the run at once.
void convertOrAsk(Console& console, std::chrono::milliseconds lockPatience) {
  for (;;) {
    const std::optional<RuntimeError> failed = saveWhenFree(console, [&console, lockPatience] {
      BoardLock lock;
      if (!takeBoardLockForUpgrade(console, lock, lockPatience)) throw BoardStayedBusy{};
      writeNewRecord(convertRecord(readOldRecord()));
    });
    if (!failed) return;
    if (failed->number() == errorReadPastEnd) throw *failed;
    console.writeText(belowQuestion);
    console.writeLine(failed->what());
    console.writeLine(std::string(notConvertedText) + saveFailureReason(*failed) + ".");
    console.writeText(againText);
    bool again = false;
    try {
      again = readAnswerKey(console);
    } catch (const KeyInputEnded&) {
    }
    if (!again) {
      console.writeText(belowQuestion);
      console.endProgram(failed->number());
    }
  }
}

}  // namespace

std::uint8_t upperCaseKey(std::uint8_t key) {
  return key >= 'a' && key <= 'z' ? static_cast<std::uint8_t>(key - 'a' + 'A') : key;
}

bool readAnswerKey(Console& console) {
  for (;;) {
    // An extended key arrives as 0 and then its scan code, each read as a key of its own.
    const std::uint8_t key = upperCaseKey(console.readKey());
    if (key == 'Y') return true;
    if (key == 'N') return false;
  }
}

ConfigRecord convertRecord(const LegacyConfigRecord& oldRecord) {
  // The decoder already holds each text cut to its capacity, so the fields copy as they are.
  ConfigRecord newRecord;
  static_cast<LegacyConfigRecord&>(newRecord) = oldRecord;
  newRecord.fancyScreens = true;
  return newRecord;
}

void runUpgrade(Console& console) { runUpgradeWaitingAtMost(console, boardLockPatience); }

void runUpgradeWaitingAtMost(Console& console, std::chrono::milliseconds lockPatience) {
  writeIntroduction(console);
  if (!readAnswerKey(console)) {
    writeMessageBelowQuestion(console, abortedMessage);
    return;
  }
  if (!fileExists(configFileName)) {
    writeMessageBelowQuestion(console, notFoundMessage);
    return;
  }
  try {
    convertOrAsk(console, lockPatience);
  } catch (const BoardStayedBusy&) {
    writeMessageBelowQuestion(console, busyMessage);
    console.endProgram(exitBoardBusy);
  }
  console.writeText(belowQuestion);
  for (std::string_view line : adviceLines) console.writeLine(line);
}

}  // namespace pithy
