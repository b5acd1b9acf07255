// SPDX-License-Identifier: MIT
#include "checker/board_fix.h"

#include <array>
#include <memory>
#include <span>

#include "checker/quote_rewrite.h"
#include "common/host_files.h"
#include "common/quote_file.h"

namespace pithy {
namespace {

constexpr std::uint64_t largestCount = 65535;

std::string rewriteSummary(const QuoteRewriteRules& rules, std::uint64_t converted) {
  std::string what;
  const auto add = [&what](const std::string& part) { what += (what.empty() ? "" : ", ") + part; };
  if (rules.convertUtf8)
    add(plural(converted, "character", "characters") + " of UTF-8 turned into PC characters");
  if (rules.dropByteOrderMark) add("the byte-order mark dropped");
  if (rules.addClosingSeparator) add("a separator line added after the last quote");
  return what;
}

// The old file goes to PITHY.BAK byte for byte while the new one is written; both reach the disk
// before either takes its name, and the backup takes its name first.
void rewriteQuoteFile(const BoardCheck& check, Findings& report) {
  const QuoteScan& scan = *check.scan;
  const QuoteRewriteRules rules{scan.isUtf8(), scan.byteOrderMark, scan.textAfterLastSeparator};
  const std::string backupName = check.quoteDir + std::string(backupFileBaseName);
  ReplacementFile backup(backupName);
  ReplacementFile quotes(check.quoteFileName);
  QuoteRewriter rewriter(rules);
  {
    InputFile old(check.quoteFileName);
    auto buffer = std::make_unique<std::array<char, quoteFileBufferBytes>>();
    std::string rewritten;
    while (const std::size_t got = old.read(*buffer)) {
      const std::string_view bytes(buffer->data(), got);
      backup.write(bytes);
      rewritten.clear();
      rewriter.rewrite(bytes, rewritten);
      quotes.write(rewritten);
    }
    rewritten.clear();
    rewriter.finish(rewritten);
    quotes.write(rewritten);
  }  // closed before the new file takes its name, which Windows wants
  backup.finish();
  quotes.finish();
  backup.waitUntilOnDisk();
  quotes.waitUntilOnDisk();
  backup.commit();
  quotes.commit();
  std::string text = std::string(quoteFileBaseName) + ": rewritten" +
                     (rules.convertUtf8 ? " in PC characters" : "") + " with CR LF line ends";
  const std::string summary = rewriteSummary(rules, rewriter.convertedCharacters());
  if (!summary.empty()) text += " (" + summary + ")";
  report.add(Mark::fixed, text + "; the old file is " + std::string(backupFileBaseName) + " beside it.");
}

// PITHY.CFG with the count a rescan of the quote file gives, saved as PITHYCFG saves it.
bool updateQuoteCount(const BoardCheck& check, Findings& report) {
  QuoteFile file(check.quoteFileName);
  const std::uint64_t separators = skipSeparatorLines(file, UINT64_MAX).separatorsRead;
  file.close();
  if (separators > largestCount) return false;
  ConfigRecord config = *check.config;
  const auto count = static_cast<std::uint16_t>(separators);
  if (config.quoteCount == count) return false;
  const std::uint16_t before = config.quoteCount;
  config.quoteCount = count;
  const ConfigBytes bytes = encodeConfigRecord(config);
  ReplacementFile saved(configFileName);
  saved.write(std::span<const std::uint8_t>(bytes));
  saved.waitUntilOnDisk();
  saved.commit();
  report.add(Mark::fixed, std::string(configFileName) + ": quoteCount " + std::to_string(before) +
                              " is now " + std::to_string(count) +
                              ", as a rescan and save in PITHYCFG make it.");
  return true;
}

}  // namespace

bool fixBoard(const BoardCheck& check, Findings& report) {
  bool changed = false;
  if (check.scan && check.quoteFileNeedsRewrite && check.separators == check.scan->separators) {
    rewriteQuoteFile(check, report);
    changed = true;
  }
  if (check.configLoadable && check.quoteFileReadable && check.scan && !check.quoteCountLeftAlone &&
      (changed || check.quoteCountStale)) {
    changed = updateQuoteCount(check, report) || changed;
  }
  return changed;
}

}  // namespace pithy
