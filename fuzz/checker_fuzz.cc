// SPDX-License-Identifier: MIT
// Fuzz target: PITHYCHK on any quote file. The checker's own scan must see the lines and separator
// lines the quote reader gives, so that its quote numbers are PITHY's; the rewrite of --fix must
// keep every line and every separator line, add only the closing one, change no byte of a line it
// does not convert, and leave a file in which the scan finds nothing more to repair (the encoding
// decision is final) and the same lines of UTF-8 that a PC cannot show; a file in UTF-16 must
// come out as CR LF lines of PC characters; and a whole check of a board with the file, run on
// the test console, must end with a monitoring check's status, as must --fix, after which a
// second --fix must leave the quote file as it is.
//
// Input: byte 0 with its low four bits 0001 asks for the rest to be repeated past 70 000 bytes, so
// that lines and UTF-8 sequences cross the buffer's refills, its bit 4 for the whole check and its
// bit 5 for the two fixes (a few hundred file operations each, so not on every input); bytes 1-2
// are quoteCount (low byte first) and byte 3 the sequence number in PITHY.IDX; the rest is the file.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "checker/checker_run.h"
#include "checker/quote_rewrite.h"
#include "checker/quote_scan.h"
#include "common/config_record.h"
#include "common/host_console.h"
#include "common/quote_file.h"
#include "common/test_console.h"
#include "fuzz/fuzzed_file.h"
#include "fuzz/scratch_folder.h"

using pithy::fuzzing::fileFrom;
using pithy::fuzzing::require;

namespace {

std::vector<pithy::ScannedLine> readerLines() {
  std::vector<pithy::ScannedLine> lines;
  pithy::QuoteFile file("PITHY.BBS");
  std::uint64_t quote = 0;
  do {
    const pithy::QuoteLine line = pithy::readQuoteLine(file);
    const bool separator = pithy::isSeparatorLine(line);
    lines.push_back(pithy::ScannedLine{line.str(), separator, quote});
    quote += separator;
  } while (!file.endOfText());
  return lines;
}

void checkScan(const pithy::QuoteScan& scan, const std::vector<pithy::ScannedLine>& scanned) {
  require(scanned == readerLines(), "the scan saw other lines than the reader");
  pithy::QuoteFile file("PITHY.BBS");
  require(pithy::skipSeparatorLines(file, UINT64_MAX).separatorsRead == scan.separators,
          "the scan counted other separator lines than the reader");
  file.reopen();
  const pithy::QuoteFileLayout layout = pithy::surveyQuoteFile(file);
  require(layout.crLfLineEnds == scan.crLf && layout.lfLineEnds == scan.lfAlone &&
              layout.crLineEnds == scan.crAlone,
          "the scan counted other line ends than the reader's survey");
  require(layout.byteOrderMark == scan.byteOrderMark && layout.endedAtCtrlZ == scan.ctrlZ,
          "the scan and the reader's survey disagree on the byte-order mark or the Ctrl-Z");
}

bool converted(const std::vector<pithy::LineRange>& ranges, std::uint64_t line) {
  for (const pithy::LineRange& range : ranges) {
    if (range.first <= line && line <= range.last) return true;
  }
  return false;
}

void checkUtf16Rewrite(const std::string& text, const pithy::QuoteScan& scan) {
  pithy::QuoteRewriteRules rules;
  rules.utf16 = scan.utf16;
  const std::string rewritten = pithy::rewriteQuoteText(text, rules);
  const pithy::QuoteScan after = pithy::scanQuoteBytes(rewritten);
  require(after.lfAlone == 0 && after.crAlone == 0,
          "the rewrite of UTF-16 left a line end that is not CR LF");
  require(!after.utf16.isUtf16() || rewritten.size() < 4, "the rewrite of UTF-16 still reads as UTF-16");
}

void checkRewrite(const std::string& text, const pithy::QuoteScan& scan,
                  const std::vector<pithy::ScannedLine>& scanned) {
  if (scan.utf16.isUtf16()) {
    checkUtf16Rewrite(text, scan);
    return;
  }
  pithy::QuoteRewriteRules rules;
  rules.convertUtf8 = scan.wholeFileUtf8;
  if (!scan.wholeFileUtf8) rules.utf8Lines = scan.linesToConvert;
  rules.dropByteOrderMark = scan.byteOrderMarkDroppable();
  rules.addClosingSeparator = scan.textAfterLastSeparator && scan.separators > 0;
  std::vector<pithy::ScannedLine> rewrittenLines;
  const std::string rewritten = pithy::rewriteQuoteText(text, rules);
  const pithy::QuoteScan after = pithy::scanQuoteBytes(rewritten, &rewrittenLines);
  const std::size_t added = rules.addClosingSeparator ? 1 : 0;
  require(after.separators == scan.separators + added, "the rewrite changed the separator lines");
  require(rewrittenLines.size() == scanned.size() + added, "the rewrite changed the number of lines");
  for (std::size_t i = 0; i < scanned.size(); ++i) {
    require(rewrittenLines[i].separator == scanned[i].separator,
            "the rewrite made a line a separator or not");
    if (!rules.convertUtf8 && !converted(rules.utf8Lines, i + 1)) {
      require(rewrittenLines[i].text == scanned[i].text, "the rewrite changed a line it does not convert");
    }
  }
  require(after.lfAlone == 0 && after.crAlone == 0, "the rewrite left a line end that is not CR LF");
  // The mark stays only where the new text would begin with its bytes.
  require(!after.byteOrderMark || !rules.dropByteOrderMark ||
              std::string_view(rewritten).substr(3).starts_with("\xEF\xBB\xBF"),
          "the rewrite left the byte-order mark");
  require(!after.convertsUtf8(), "the rewritten file reads as UTF-8 again");
  require(after.unshowableLines.count == scan.unshowableLines.count &&
              after.unshowableLines.first == scan.unshowableLines.first,
          "the rewrite changed which lines hold UTF-8 that a PC cannot show");
  require(!after.byteOrderMarkDroppable(), "the rewritten file still has a byte-order mark to drop");
  require(!after.textAfterLastSeparator || after.separators == 0,
          "the rewritten file lacks its closing separator");
}

void checkWholeBoard(std::uint16_t quoteCount, std::uint8_t index, bool fix) {
  pithy::ConfigRecord config;
  config.ansiPath = "PITHY.ANS";
  config.asciiPath = "PITHY.ASC";
  config.avatarPath = "PITHY.AVT";
  config.quoteDir = ".\\";
  config.quoteCount = quoteCount;
  const pithy::ConfigBytes bytes = pithy::encodeConfigRecord(config);
  pithy::TestConsole console;
  {
    std::ofstream out("PITHY.CFG", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream idx("PITHY.IDX", std::ios::binary | std::ios::trunc);
    const char record[2] = {static_cast<char>(index), 0};
    idx.write(record, 2);
  }
  const int status = pithy::runGuarded(console.console(), "PITHYCHK", [&console] {
    pithy::runPithyChk(console.console(), {}, std::chrono::milliseconds{0});
  });
  require(status == 0 || status == 1 || status == 2, "the check ended with another status");
  if (!fix) return;
  for (int round = 0; round < 2; ++round) {
    pithy::TestConsole fixing;
    const int fixed = pithy::runGuarded(fixing.console(), "PITHYCHK", [&fixing] {
      pithy::runPithyChk(fixing.console(), {"--fix"}, std::chrono::milliseconds{0});
    });
    require(fixed == 0 || fixed == 1 || fixed == 2, "--fix ended with another status");
    if (round == 0) continue;
    for (const std::string& line : fixing.transcriptLines()) {
      require(!line.starts_with("fixed   PITHY.BBS"), "a second --fix rewrote the quote file again");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static pithy::fuzzing::ScratchFolder folder;
  if (size < 4) return 0;
  const bool repeated = (data[0] & 0x0F) == 1;
  const auto quoteCount = static_cast<std::uint16_t>(data[1] | (data[2] << 8));
  const std::string text = fileFrom(data + 4, size - 4, repeated);
  folder.empty();
  folder.write("PITHY.BBS", text);
  const pithy::fuzzing::Inside inside(folder);
  std::vector<pithy::ScannedLine> scanned;
  const pithy::QuoteScan scan = pithy::scanQuoteFile("PITHY.BBS", &scanned);
  checkScan(scan, scanned);
  checkRewrite(text, scan, scanned);
  if ((data[0] & 0x30) != 0) checkWholeBoard(quoteCount, data[3], (data[0] & 0x20) != 0);
  return 0;
}
