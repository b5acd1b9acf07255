// SPDX-License-Identifier: MIT
// fixBoard in its steps: the plan (what changes, from the check), the files made ready, the quote
// file copied into its backup and rewritten in one pass (scanning both the old bytes and the new),
// the new count merged into PITHY.CFG as it is now, everything on the disk, then the commits.
#include "checker/board_fix.h"

#include <array>
#include <memory>
#include <optional>
#include <span>

#include "checker/quote_rewrite.h"
#include "common/backup_file.h"
#include "common/dos_path.h"
#include "common/file_facts.h"
#include "common/host_files.h"
#include "common/quote_file.h"

namespace pithy {
namespace {

constexpr std::uint64_t largestCount = 65535;
// A count below 2 gives no run a quote to show: a file without one keeps the count it has.
constexpr std::uint64_t smallestShowingCount = 2;
constexpr int numberedBackups = 99;

struct FixPlan {
  bool rewrite = false;
  QuoteRewriteRules rules;
  std::uint64_t expectedCount = 0;  // the quote file's count once the plan is carried out
  bool setCount = false;            // quoteCount changes to it
};

// What the check found repairable. A rewrite keeps the reader's separator lines one for one and
// adds at most the closing one, so the new count is known before anything is written; the count
// changes where the check found it stale or where the rewrite changes it, never from a file that
// could not be read as text.
FixPlan planFix(const BoardCheck& check) {
  FixPlan plan;
  if (!check.scan) return plan;
  const QuoteScan& scan = *check.scan;
  if (check.utf16Text) {
    const QuoteScan& text = check.utf16Text->scan;
    plan.rewrite = check.quoteFileNeedsRewrite;
    plan.rules.utf16 = scan.utf16;
    plan.rules.addClosingSeparator = text.textAfterLastSeparator;
    plan.expectedCount = text.separators + (text.textAfterLastSeparator ? 1 : 0);
    plan.setCount = plan.rewrite && plan.expectedCount >= smallestShowingCount;
  } else if (!scan.utf16.isUtf16()) {
    plan.rewrite = check.quoteFileNeedsRewrite && check.separators == scan.separators;
    if (plan.rewrite) {
      plan.rules.convertUtf8 = scan.wholeFileUtf8;
      if (!scan.wholeFileUtf8) plan.rules.utf8Lines = scan.linesToConvert;
      plan.rules.dropByteOrderMark = scan.byteOrderMarkDroppable();
      plan.rules.addClosingSeparator = scan.textAfterLastSeparator;
    }
    plan.expectedCount = check.separators + (plan.rules.addClosingSeparator ? 1 : 0);
    plan.setCount = check.quoteCountStale || plan.expectedCount != check.separators;
  }
  // A file that holds no quote PITHY can show gives no count that means anything (run_check.cc).
  plan.setCount = plan.setCount && !check.quoteCountLeftAlone && check.config && check.configLoadable &&
                  check.quoteFileReadable && plan.expectedCount <= largestCount &&
                  plan.expectedCount != check.config->quoteCount;
  return plan;
}

// The files a fix changes, each ready before the first of them changes.
struct PreparedFiles {
  std::optional<BackupFile> backup;
  std::optional<ReplacementFile> quotes;
  std::optional<ReplacementFile> config;
};

// The rewrite as it went: the old bytes as they are now, the new ones, and the rewriter's tally.
struct CopyResult {
  QuoteScan old;
  QuoteScan rewritten;
  std::uint64_t convertedCharacters = 0;
  std::uint64_t charactersWithoutForm = 0;
  bool droppedByteOrderMark = false;
};

// The old file goes to the backup byte for byte while the new one is written, both through a fixed
// buffer; each is scanned on the way.
CopyResult copyAndRewrite(const BoardCheck& check, const FixPlan& plan, PreparedFiles& files) {
  QuoteRewriter rewriter(plan.rules);
  QuoteScanStream oldScan;
  QuoteScanStream newScan;
  InputFile old(check.quoteFileName);
  auto buffer = std::make_unique<std::array<char, quoteFileBufferBytes>>();
  std::string rewritten;
  const auto put = [&](std::string_view bytes) {
    newScan.feed(bytes);
    files.quotes->write(bytes);
  };
  while (const std::size_t got = old.read(*buffer)) {
    const std::string_view bytes(buffer->data(), got);
    files.backup->write(bytes);
    oldScan.feed(bytes);
    rewritten.clear();
    rewriter.rewrite(bytes, rewritten);
    put(rewritten);
  }
  old.close();  // closed before the new file takes its name, which Windows wants
  rewritten.clear();
  rewriter.finish(rewritten);
  put(rewritten);
  return CopyResult{oldScan.finish(), newScan.finish(), rewriter.convertedCharacters(),
                    rewriter.charactersWithoutForm(), rewriter.droppedByteOrderMark()};
}

// What would still be wrong with the rewritten file; empty when a check of it finds nothing that
// --fix repairs, as it must, and no line of UTF-8 that a PC cannot show but those it kept.
std::string leftToRepair(const QuoteScan& scan, std::uint64_t expectedCount, std::uint64_t unshowableKept) {
  if (scan.convertsUtf8()) return "it would still read as UTF-8";
  if (scan.unshowableLines.count > unshowableKept) return "it would read as UTF-8 that a PC cannot show";
  if (scan.utf16.isUtf16()) return "it would still read as UTF-16";
  if (scan.byteOrderMarkDroppable()) return "it would still start with a byte-order mark";
  if (scan.lfAlone + scan.crAlone > 0) return "it would still have line ends other than CR LF";
  if (scan.textAfterLastSeparator) return "its last quote would still have no separator line after it";
  if (scan.separators != expectedCount) {
    return "it would count " + std::to_string(scan.separators) + " separator lines, not " +
           std::to_string(expectedCount);
  }
  return std::string();
}

std::string shownHostName(const std::string& dosName) {
  return hostNameForConsole(hostFullPath(hostPath(dosName)));
}

// The line for a file the fix could not make ready: which file, why, and what to do.
std::string failureText(const RuntimeError& error, const BoardCheck& check) {
  const std::string& name = error.fileName();
  const bool quoteFile = name == check.quoteFileName;
  const bool config = name == configFileName;
  const bool backup = !quoteFile && !config && name.starts_with(check.quoteDir);
  const std::string subject = quoteFile ? std::string(quoteFileBaseName)
                              : config  ? std::string(configFileName)
                              : backup  ? name.substr(check.quoteDir.size())
                                        : name;
  const std::string shown = shownHostName(name);
  const std::string runtime = "Runtime error " + std::to_string(error.number());
  const std::string unchanged = "; nothing was changed. ";
  const std::string again = " and run PITHYCHK --fix again.";
  const std::string landed = subject + " = " + shown + ": ";
  if (error.reason() == everyBackupNameTaken) {
    return std::string(backupFileBaseName) + " and PITHY.B01 to PITHY.B" + std::to_string(numberedBackups) +
           " all exist in " + hostNameForConsole(folderOf(hostFullPath(hostPath(name)))) +
           "; --fix keeps every backup it made, so it has no name left for one" + unchanged +
           "Move the old backups elsewhere" + again;
  }
  if (error.inUse()) {
    return landed + "another program has it open and lets no one write it, so --fix cannot write it (" +
           runtime + ")" + unchanged + "Close that program" + again;
  }
  if (error.number() == errorWriteFailed) {
    return landed + "the disk is full, so --fix cannot write it (" + runtime + ")" + unchanged +
           "Make room on the disk" + again;
  }
  if (error.number() == errorPathNotFound) {
    return landed + "its folder cannot be found (" + runtime + ")" + unchanged + "Check the path" + again;
  }
  if (error.number() == errorAccessDenied) {
    const FileFacts facts = fileFacts(hostPath(name));
    if (backup) {
      return landed + "its folder " + hostNameForConsole(folderOf(facts.target)) +
             " takes no new file from this user, so --fix cannot keep the old quote file there (" + runtime +
             ")" + unchanged +
             "Run PITHYCHK --fix as the board's user, or let this user create files in that folder.";
    }
    if (facts.noWriteBit) {
      return landed + "read-only, so --fix cannot write it (" + runtime + ")" + unchanged +
             "Make it writable (" +
             hostNameForConsole(commandToRestore(FileRight::write, hostFullPath(hostPath(name)))) + ")" +
             again;
    }
    return landed + "this user may not write it, so --fix cannot replace it (" + runtime + ")" + unchanged +
           "Run PITHYCHK --fix as the board's user, or let this user write it.";
  }
  return landed + "--fix cannot write it, " + error.what() + unchanged +
         "Run PITHYCHK --fix again once that is mended.";
}

std::string rewriteSummary(const BoardCheck& check, const FixPlan& plan, const CopyResult& copy) {
  const QuoteScan& scan = *check.scan;
  std::string what;
  const auto add = [&what](const std::string& part) { what += (what.empty() ? "" : ", ") + part; };
  if (plan.rules.utf16.isUtf16()) {
    std::string part = plural(copy.convertedCharacters, "character", "characters") +
                       " outside ASCII turned into PC characters";
    if (copy.charactersWithoutForm > 0) {
      part += " (" + std::to_string(copy.charactersWithoutForm) + " that code page 437 lacks as \"?\")";
    }
    add(part);
  } else if (plan.rules.convertUtf8) {
    add(plural(copy.convertedCharacters, "character", "characters") + " of UTF-8 turned into PC characters");
  } else if (!plan.rules.utf8Lines.empty()) {
    add(lineList(scan.utf8Lines.first, scan.utf8Lines.count) + " turned from UTF-8 into PC characters (" +
        plural(copy.convertedCharacters, "character", "characters") + ")");
    if (scan.linesInDoubt.count > 0) {
      add(lineList(scan.linesInDoubt.first, scan.linesInDoubt.count) +
          (scan.linesInDoubt.count == 1 ? " left as it is, as it may be code page 437"
                                        : " left as they are, as they may be code page 437"));
    }
  }
  if (!plan.rules.utf16.isUtf16() && scan.unshowableLines.count > 0) {
    add(lineList(scan.unshowableLines.first, scan.unshowableLines.count) + " left in UTF-8, as " +
        (scan.unshowableLines.count == 1 ? "it holds" : "they hold") + " characters a PC cannot show");
  }
  if (copy.droppedByteOrderMark) add("the byte-order mark dropped");
  if (plan.rules.addClosingSeparator) add("a separator line added after the last quote");
  return what;
}

std::string rewrittenText(const BoardCheck& check, const FixPlan& plan, const CopyResult& copy,
                          const std::string& backupName) {
  const bool converted =
      plan.rules.utf16.isUtf16() || plan.rules.convertUtf8 || !plan.rules.utf8Lines.empty();
  std::string text = std::string(quoteFileBaseName) + ": rewritten" +
                     (plan.rules.utf16.isUtf16() ? " from UTF-16" : "") +
                     (converted ? " in PC characters" : "") + " with CR LF line ends";
  const std::string summary = rewriteSummary(check, plan, copy);
  if (!summary.empty()) text += " (" + summary + ")";
  return text + "; the old file is " + backupName + " beside it.";
}

// PITHY.CFG as it is now, with the new count; none when it no longer holds a whole record or
// already has that count.
std::optional<ConfigBytes> mergedConfig(std::uint64_t count, std::uint16_t& before) {
  const auto record = readFirstRecord(configFileName, configRecordSize, OpenMode::readOnly);
  if (!record) return std::nullopt;
  ConfigRecord config =
      decodeConfigRecord(std::span<const std::uint8_t, configRecordSize>(record->data(), configRecordSize));
  before = config.quoteCount;
  if (count > largestCount || config.quoteCount == count) return std::nullopt;
  config.quoteCount = static_cast<std::uint16_t>(count);
  return encodeConfigRecord(config);
}

}  // namespace

std::vector<std::string> backupNames(const std::string& quoteDir) {
  std::vector<std::string> names{quoteDir + std::string(backupFileBaseName)};
  for (int n = 1; n <= numberedBackups; ++n) {
    names.push_back(quoteDir + "PITHY.B" + (n < 10 ? "0" : "") + std::to_string(n));
  }
  return names;
}

FixOutcome fixBoard(const BoardCheck& check, Findings& report) {
  const FixPlan plan = planFix(check);
  if (!plan.rewrite && !plan.setCount) return {};
  PreparedFiles files;
  std::uint64_t count = plan.expectedCount;
  std::uint16_t before = 0;
  std::optional<CopyResult> copy;
  bool quotesCommitted = false;
  try {
    if (plan.rewrite) {
      files.backup.emplace(check.quoteFileName, backupNames(check.quoteDir));
      files.quotes.emplace(check.quoteFileName);
    }
    if (plan.setCount) files.config.emplace(configFileName);
    if (plan.rewrite) {
      copy = copyAndRewrite(check, plan, files);
      if (!sameRepairs(copy->old, *check.scan)) return {FixOutcome::Kind::fileChanged};
      const std::uint64_t unshowableKept = plan.rules.utf16.isUtf16() ? 0 : check.scan->unshowableLines.count;
      const std::string wrong = leftToRepair(copy->rewritten, plan.expectedCount, unshowableKept);
      if (!wrong.empty()) {
        report.error(std::string(quoteFileBaseName) + ": --fix would not leave it right (" + wrong +
                     "); nothing was changed. Please report this, with the file.");
        return {FixOutcome::Kind::failed};
      }
      count = copy->rewritten.separators;
    }
    if (files.config) {
      if (const auto merged = mergedConfig(count, before)) {
        files.config->write(std::span<const std::uint8_t>(*merged));
      } else {
        files.config.reset();
      }
    }
    if (files.backup) files.backup->waitUntilOnDisk();
    if (files.quotes) files.quotes->finish();
    if (files.config) files.config->finish();
    if (files.quotes) files.quotes->waitUntilOnDisk();
    if (files.config) files.config->waitUntilOnDisk();
    if (!files.quotes && !files.config) return {};
    // Every file is ready and on the disk: from here on they change, the backup first.
    if (files.quotes) {
      files.backup->keep();
      files.quotes->commit();
      quotesCommitted = true;
      report.add(Mark::fixed,
                 rewrittenText(check, plan, *copy, files.backup->dosName().substr(check.quoteDir.size())));
    }
    if (files.config) {
      files.config->commit();
      report.add(Mark::fixed, std::string(configFileName) + ": quoteCount " + std::to_string(before) +
                                  " is now " + std::to_string(count) +
                                  ", as a rescan and save in PITHYCFG make it.");
    }
  } catch (const RuntimeError& error) {
    if (quotesCommitted) {
      // Only the last commit can fail after the first: the quote file is new, the count is not.
      report.error(std::string(configFileName) + ": --fix could not write the new count, " + error.what() +
                   "; PITHY.BBS is rewritten, but quoteCount is still " + std::to_string(before) +
                   ". Rescan (R) and save (Q) in PITHYCFG.");
    } else {
      report.error(failureText(error, check));
    }
    return {FixOutcome::Kind::failed, error.number()};
  }
  return {FixOutcome::Kind::repaired};
}

}  // namespace pithy
