// SPDX-License-Identifier: MIT
// The checker's own scan of PITHY.BBS held against the quote reader that PITHY reads it with: on
// odd files and on random ones, the two see the same lines, the same separator lines and so the
// same count and the same quote numbers, and count the same line ends, byte-order mark and Ctrl-Z
// as the reader's survey, also where a line end or a UTF-8 sequence is cut by the end of a read. Then what
// the scan finds on its own (line ends, byte-order mark, UTF-8, lengths).
#include "checker/quote_scan.h"

#include <gtest/gtest.h>

#include <random>

#include "common/quote_file.h"
#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

using testing::CurrentDirectory;
using testing::TempDir;

}  // namespace

// Reads the same bytes in two ways and demands the same answer. expectScanAgreesWithReader writes
// them to a temporary PITHY.BBS, scans that file, lets readWithTheReader go through it with
// PITHY's own functions, and compares lines, counts and flags; a table of odd files and a seeded
// random series feed it. The remaining tests give short texts to scanQuoteBytes and check single
// fields against numbers worked out by hand. PrintTo stands outside the unnamed namespace because
// GoogleTest looks it up in the namespace of ScannedLine and would not find it inside.
void PrintTo(const ScannedLine& line, std::ostream* os) {
  *os << (line.separator ? "separator " : "line ") << ::testing::PrintToString(line.text) << " of quote "
      << line.quote;
}

namespace {

struct ReaderLines {
  std::vector<ScannedLine> lines;
  std::uint64_t separators = 0;  // by the bulk skip
  bool lastLineIsSeparator = false;
  QuoteFileLayout layout;  // by the survey
};

// The lines as PITHY's reader gives them, each with the number of the quote it belongs to.
ReaderLines readWithTheReader(const std::string& name) {
  ReaderLines read;
  QuoteFile file(name);
  std::uint64_t quote = 0;
  // The body runs before the end is tested, so even an empty file yields one empty line, and the
  // scan has to report that line too.
  do {
    const QuoteLine line = readQuoteLine(file);
    const bool separator = isSeparatorLine(line);
    // Stored before the number goes up, so a separator belongs to the quote it closes: in star,
    // quote, star the numbers are 0, 1 and 1. Quote 0 is whatever stands before the first
    // separator.
    read.lines.push_back(ScannedLine{line.str(), separator, quote});
    if (separator) ++quote;
  } while (!file.endOfText());
  // The loop has used up the text. Each of the two passes that follow needs the file from its
  // start, hence a reopen before each.
  file.reopen();
  // A limit no file reaches, so the skip runs to the end of the text and its count covers every
  // separator.
  const SeparatorSkip all = skipSeparatorLines(file, UINT64_MAX);
  read.separators = all.separatorsRead;
  read.lastLineIsSeparator = all.lastLineWasSeparator;
  file.reopen();
  read.layout = surveyQuoteFile(file);
  return read;
}

void expectScanAgreesWithReader(const std::string& bytes, const std::string& label) {
  TempDir dir;
  dir.write("PITHY.BBS", bytes);
  // Both readers are given the bare name PITHY.BBS, so the current folder must be the temporary
  // one. Being declared after dir, this object is destroyed before it.
  CurrentDirectory here(dir.path());
  std::vector<ScannedLine> scanned;
  const QuoteScan scan = scanQuoteFile("PITHY.BBS", &scanned);
  const ReaderLines read = readWithTheReader("PITHY.BBS");
  EXPECT_EQ(scanned, read.lines) << label;
  EXPECT_EQ(scan.separators, read.separators) << label;
  EXPECT_EQ(scan.lastLineIsSeparator, read.lastLineIsSeparator) << label;
  EXPECT_EQ(scan.crLf, read.layout.crLfLineEnds) << label;
  EXPECT_EQ(scan.lfAlone, read.layout.lfLineEnds) << label;
  EXPECT_EQ(scan.crAlone, read.layout.crLineEnds) << label;
  EXPECT_EQ(scan.byteOrderMark, read.layout.byteOrderMark) << label;
  EXPECT_EQ(scan.ctrlZ, read.layout.endedAtCtrlZ) << label;
  EXPECT_EQ(scan.lines, read.lines.size()) << label;
  // The same bytes once more from memory, where no file has to be read piece by piece; the lines
  // must come out the same.
  std::vector<ScannedLine> inMemory;
  scanQuoteBytes(bytes, &inMemory);
  EXPECT_EQ(inMemory, scanned) << label;
}

TEST(CheckerScan, SeesTheReadersLinesInOddFiles) {
  // One byte short of a full buffer, so that the cases below can place a byte exactly. Three bytes
  // of separator and substr(3) make quoteFileBufferBytes - 1 bytes: the CR is the last byte of the
  // first buffer and the LF the first of the next. With substr(2) both fall into the second
  // buffer, and with substr(4) the dash has two bytes before the cut and one after.
  const std::string block(quoteFileBufferBytes - 1, 'q');
  const std::vector<std::pair<const char*, std::string>> files = {
      {"empty", ""},
      {"one star", "*"},
      {"carriage return", "\r"},
      {"line feed", "\n"},
      {"CR LF", "\r\n"},
      {"LF CR", "\n\r"},
      {"CR CR LF", "*\r\r\n*"},
      {"every line end", "a\rb\nc\r\nd\n\r*\r\n"},
      {"separator without an end", "*\r\nquote\r\n*"},
      {"blank before a star", "*\r\n *\r\n*\r\n"},
      {"star inside a line", "*\r\nthree * stars *\r\n*\r\n"},
      {"long separator", std::string("*").append(200, '=').append("\r\nquote\r\n*\r\n")},
      {"star at column 81", std::string(80, 'x') + "*\r\n*\r\n"},
      {"byte-order mark", "\xEF\xBB\xBF*\r\nquote\r\n*\r\n"},
      {"byte-order mark alone", "\xEF\xBB\xBF"},
      {"byte-order mark cut short", "\xEF\xBB"},
      {"byte-order mark then Ctrl-Z", "\xEF\xBB\xBF\x1A*\r\n"},
      {"Ctrl-Z inside the mark", "\xEF\x1A\xBF*\r\n"},
      {"second byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBF*\r\n*\r\n"},
      {"Ctrl-Z in a line", "*\r\nbefore\x1A after\r\n*\r\n"},
      {"Ctrl-Z after CR", "*\r\x1A\n*"},
      {"UTF-8 and broken UTF-8", "*\r\nCaf\xC3\xA9 \xC3\r\n\xA9*\r\n*\r\n"},
      {"CR LF cut by a read", "*\r\n" + block.substr(3) + "\r\n*\r\n"},
      {"CR LF cut one later", "*\r\n" + block.substr(2) + "\r\n*\r\n"},
      {"star after a read", "*\r\n" + block.substr(3) + "\r\n*" + std::string(10, 'a') + "\r\n*"},
      {"UTF-8 cut by a read", "*\r\n" + block.substr(4) + "\xE2\x80\x94\r\n*\r\n"},
      {"LF alone cut by a read", "*\n" + block.substr(2) + "\n*\n"},
  };
  for (const auto& [label, bytes] : files) expectScanAgreesWithReader(bytes, label);
}

TEST(CheckerScan, SeesTheReadersLinesInRandomFiles) {
  // The bytes that decide lines, quotes and the end of the text, and some that do not.
  const std::string alphabet = "**  ab\r\r\n\n\x1A\xEF\xBB\xBF\xC3\xA9\x1B\t";
  // The seed is fixed and the standard lays down what mt19937 yields, so each run tests the same
  // files and a failing number can be repeated.
  std::mt19937 random(17);
  for (int file = 0; file < 400; ++file) {
    // Every fortieth file may be almost three buffers long, to cross the ends of reads; the others
    // stay below 300 bytes and are quick.
    const std::size_t length = random() % (file % 40 == 0 ? 3 * quoteFileBufferBytes : 300);
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
      // Long runs of one letter carry the interesting bytes across a read's end now and then.
      bytes.push_back(random() % 8 == 0 ? 'x' : alphabet[random() % alphabet.size()]);
    }
    // The three bytes of the mark would rarely meet at the very start by chance, so every third
    // file is given them.
    if (file % 3 == 0) bytes.insert(0, "\xEF\xBB\xBF");
    expectScanAgreesWithReader(bytes, "random file " + std::to_string(file));
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(CheckerScan, CountsLineEndsAndTheByteOrderMark) {
  // The CR LF pairs are the one after the first star and the one before the last. The LF after a
  // stands alone, as do the CR after b and the first of the two after c, since only the second CR
  // has an LF behind it.
  const QuoteScan scan = scanQuoteBytes("\xEF\xBB\xBF*\r\na\nb\rc\r\r\n*");
  EXPECT_TRUE(scan.byteOrderMark);
  EXPECT_EQ(scan.crLf, 2u);
  EXPECT_EQ(scan.lfAlone, 1u);
  EXPECT_EQ(scan.crAlone, 2u);
  EXPECT_EQ(scan.highBytes, 0u) << "the byte-order mark is no text";
  EXPECT_TRUE(scan.firstLineIsSeparator);
  EXPECT_TRUE(scan.lastLineIsSeparator);
}

TEST(CheckerScan, TellsUtf8FromPcCharacters) {
  const QuoteScan utf8 = scanQuoteBytes("*\r\nCaf\xC3\xA9 \xE2\x80\x94 \xE2\x80\xA6\r\n*\r\n");
  EXPECT_TRUE(utf8.isUtf8());
  // Characters are counted, not bytes: the accented letter, the dash and the dots take 2, 3 and 3
  // bytes.
  EXPECT_EQ(utf8.utf8Characters, 3u);
  EXPECT_EQ(utf8.firstUtf8.fileLine, 2u);
  EXPECT_EQ(utf8.firstUtf8.quote, 1u);
  const QuoteScan pc = scanQuoteBytes("*\r\nCaf\x82 na\x8Bve \xC3\r\n*\r\n");
  EXPECT_FALSE(pc.isUtf8());
  // 82 and 8B are continuation bytes with nothing before them, and C3 opens a pair that the CR
  // breaks off.
  EXPECT_EQ(pc.malformedBytes, 3u);
  for (const std::string bytes : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x80"}) {
    EXPECT_FALSE(scanQuoteBytes("*\r\n" + bytes + "\r\n*\r\n").isUtf8())
        << "overlong, surrogate, too large, cut";
  }
}

TEST(CheckerScan, MeasuresQuoteLinesAsTheBulletinsShowThem) {
  const std::string text = "*\r\n" + std::string(79, 'a') + "\r\n" + std::string(80, 'b') + "\r\n" +
                           std::string(81, 'c') + "\r\n*" + std::string(100, '=') + "\r\n" +
                           std::string(78, 'd') + "\xC3\xA9\xC3\xA9\r\n*\r\n";
  const QuoteScan scan = scanQuoteBytes(text);
  // Only the line of exactly 80 bytes counts as wrapping: 79 is short enough and 81 counts as cut.
  // The separator of 101 bytes is in neither count, as it is no quote line.
  EXPECT_EQ(scan.wraps.lines, 1u);
  EXPECT_EQ(scan.wraps.first.fileLine, 3u);
  EXPECT_EQ(scan.cut.lines, 2u) << "81 bytes, and 82 bytes of UTF-8";
  EXPECT_EQ(scan.cut.first.fileLine, 4u);
  EXPECT_EQ(scan.cut.firstValue, 81u);
  EXPECT_EQ(scan.cutConverted.lines, 1u) << "the UTF-8 line is 80 PC characters";
  // Once converted, the line of 78 letters and two accented ones is 80 characters long, so it
  // moves from the cut lines to the wrapping ones and joins the line of 80 letters.
  EXPECT_EQ(scan.wrapsConverted.lines, 2u);
  EXPECT_EQ(scan.wrapsConverted.first.quote, 1u);
  EXPECT_EQ(scan.wrapsConverted.first.fileLine, 3u);
}

TEST(CheckerScan, FindsEmptyQuotesAndTheQuoteAfterTheLastSeparator) {
  const QuoteScan scan =
      scanQuoteBytes("Title\r\n*\r\nOne.\r\n*\r\n\t \r\n*\r\n*\r\nFour.\r\n*\r\nFive.\r\n");
  EXPECT_TRUE(scan.textBeforeFirstSeparator);
  // Quote 2 holds only a tab and a blank, and quote 3 has no line at all between its separators;
  // both count as empty.
  EXPECT_EQ(scan.emptyQuotes, 2u);
  EXPECT_EQ(scan.firstEmptyQuotes, (std::vector<std::uint64_t>{2, 3}));
  EXPECT_TRUE(scan.textAfterLastSeparator);
  EXPECT_FALSE(scan.firstLineIsSeparator);
  const QuoteScan blankTail = scanQuoteBytes("*\r\nOne.\r\n*\r\n\r\n  \r\n");
  EXPECT_FALSE(blankTail.textAfterLastSeparator) << "blank lines after the last separator are no quote";
}

TEST(CheckerScan, SeesWhatACtrlZHides) {
  const QuoteScan scan = scanQuoteBytes("*\r\nOne.\r\n*\r\nTw\x1Ao.\r\n*\r\nThree.\r\n*\r\n");
  EXPECT_TRUE(scan.ctrlZ);
  EXPECT_EQ(scan.ctrlZPlace.fileLine, 4u);
  // Line ends are left out: 2 bytes of o and full stop, 1 star, 6 of Three and its full stop, and
  // 1 star make 10.
  EXPECT_EQ(scan.textBytesAfterCtrlZ, 10u);
  EXPECT_EQ(scan.separatorsAfterCtrlZ, 2u);
  EXPECT_EQ(scan.separators, 2u);
  const QuoteScan dosEnd = scanQuoteBytes("*\r\nOne.\r\n*\r\n\x1A\x1A\r\n");
  // A further Ctrl-Z and a line end are not text, so a file closed in this way hides nothing.
  EXPECT_EQ(dosEnd.textBytesAfterCtrlZ, 0u);
}

TEST(CheckerScan, NotesTheFirstControlByteOfAQuoteLine) {
  const QuoteScan scan =
      scanQuoteBytes("*\r\nA\ttab is no control.\r\n*\x07 in a separator\r\nBell\x07 and \x1B[0m\r\n*\r\n");
  EXPECT_EQ(scan.controls.lines, 1u);
  EXPECT_EQ(scan.controls.first.fileLine, 4u);
  EXPECT_EQ(scan.controls.firstValue, 0x07u);
}

}  // namespace
}  // namespace pithy
