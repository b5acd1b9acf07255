// SPDX-License-Identifier: MIT
// What PITHYCHK makes of a quote file's characters, and what --fix then writes, byte for byte: a
// table of quote files as sysops' editors save them (code page 437 art and letters, UTF-8 with and
// without the byte-order mark, UTF-8 lines added to a code page 437 file, UTF-16 from Notepad in
// both orders, broken UTF-8, and the byte sequences that look like one thing and are the other).
// No code page 437 row changes by a byte; every fixed file checks with nothing left to repair and
// a second --fix finds nothing to do. Then the rules of one line, one by one, and random files.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "checker/findings.h"
#include "checker/quote_encoding.h"
#include "checker/quote_rewrite.h"
#include "checker/quote_scan.h"
#include "common/utf16_text.h"
#include "common/utf8_to_cp437.h"
#include "tests/support/checker_board.h"

namespace pithy {
namespace {

using testing::CheckerBoard;
using testing::CheckerRun;

// Bytes as pairs of hexadecimal digits, for a failure that shows where two files differ.
std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (!out.empty()) out += ' ';
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
  }
  return out;
}

// UTF-8 text as UTF-16, in either order, with or without the byte-order mark.
std::string utf16(std::string_view utf8, Utf16Order order, bool mark) {
  std::string out;
  const auto unit = [&out, order](char32_t u) {
    const char low = static_cast<char>(u & 0xFF);
    const char high = static_cast<char>(u >> 8);
    if (order == Utf16Order::littleEndian) {
      out += low;
      out += high;
    } else {
      out += high;
      out += low;
    }
  };
  if (mark) unit(0xFEFF);
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t length =
        std::max<std::size_t>(utf8SequenceLength(static_cast<std::uint8_t>(utf8[pos])), 1);
    char32_t c = 0;
    if (!decodeUtf8(utf8.substr(pos, length), c)) c = static_cast<std::uint8_t>(utf8[pos]);
    pos += length;
    if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

const std::string notepadUnicodeText =
    "*\r\nCaf\xC3\xA9 au lait \xE2\x80\x94 \xC2\xBD.\r\n*\r\nNext.\r\n*\r\n";
const std::string notepadUnicodeFixed = "*\r\nCaf\x82 au lait -- \xAB.\r\n*\r\nNext.\r\n*\r\n";
constexpr std::string_view utf16Error =
    "; PITHY reads its bytes, so callers get a NUL byte with every character and its separator lines are not "
    "seen. Run PITHYCHK --fix to turn it into PC characters (code page 437).";
constexpr std::string_view pcCharactersOk =
    "ok      PITHY.BBS: CR LF line ends, PC characters (code page 437).";

struct EncodingCase {
  const char* name;
  std::string file;
  std::string decision;  // the finding that says what the file is
  std::string fixed;     // the file after --fix; the same bytes where it stays as it is
  std::uint16_t count;   // quoteCount after --fix; the board has it before where the file stays, else 0
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class EncodingTable : public ::testing::TestWithParam<EncodingCase> {};

std::vector<std::string> linesMarked(const CheckerRun& run, std::string_view mark) {
  std::vector<std::string> lines;
  for (const std::string& line : run.lines) {
    if (line.starts_with(mark)) lines.push_back(line);
  }
  return lines;
}

TEST_P(EncodingTable, DecidesAndFixesOnceAndForAll) {
  const EncodingCase& c = GetParam();
  CheckerBoard board;
  board.config.quoteCount = c.fixed == c.file ? c.count : 0;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", c.file);
  const std::string config = board.dir.read("PITHY.CFG");

  const CheckerRun check = board.check();
  EXPECT_NE(std::find(check.lines.begin(), check.lines.end(), c.decision), check.lines.end()) << c.decision;

  const CheckerRun fix = board.check({"--fix"});
  EXPECT_EQ(hex(board.dir.read("PITHY.BBS")), hex(c.fixed));
  if (c.fixed == c.file) {
    EXPECT_TRUE(linesMarked(fix, "fixed").empty()) << "a file that stays keeps its every byte";
    EXPECT_EQ(board.dir.names(), (std::vector<std::string>{"PITHY.BBS", "PITHY.CFG"}));
  } else {
    EXPECT_EQ(linesMarked(fix, "fixed   PITHY.BBS: rewritten").size(), 1u);
    EXPECT_EQ(board.dir.read("PITHY.BAK"), c.file) << "the backup is the original";
  }
  const std::string countBytes = {static_cast<char>(c.count & 0xFF), static_cast<char>(c.count >> 8)};
  EXPECT_EQ(hex(board.dir.read("PITHY.CFG").substr(216, 2)), hex(countBytes));

  const CheckerRun after = board.check();
  for (const std::string& line : after.lines) {
    EXPECT_EQ(line.find("PITHYCHK --fix"), std::string::npos) << "left to repair: " << line;
  }
  const std::vector<std::string> names = board.dir.names();
  const CheckerRun again = board.check({"--fix"});
  EXPECT_TRUE(again.lines.front().starts_with("PITHYCHK --fix: nothing")) << again.lines.front();
  EXPECT_TRUE(linesMarked(again, "fixed").empty());
  EXPECT_EQ(hex(board.dir.read("PITHY.BBS")), hex(c.fixed));
  EXPECT_EQ(board.dir.names(), names) << "no second backup";
  if (c.fixed == c.file) {
    EXPECT_EQ(board.dir.read("PITHY.CFG"), config);
  } else {
    EXPECT_EQ(board.runPithy(), 0) << "PITHY runs on the fixed board";
  }
  if (::testing::Test::HasFailure()) {
    for (const std::string& line : check.lines) ADD_FAILURE() << line;
    for (const std::string& line : fix.lines) ADD_FAILURE() << line;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(QuoteFiles, EncodingTable, ::testing::Values(
    EncodingCase{"cp437Box", "*\r\n\xDA\xC4\xC4\xC4\xBF\r\n\xB3 Hi \xB3\r\n\xC0\xC4\xC4\xC4\xD9\r\n*\r\n",
        std::string(pcCharactersOk), "*\r\n\xDA\xC4\xC4\xC4\xBF\r\n\xB3 Hi \xB3\r\n\xC0\xC4\xC4\xC4\xD9\r\n*\r\n", 2},
    // The blocks spell U+06F1 twice, well-formed UTF-8: scattered Arabic digits are no text.
    EncodingCase{"cp437Blocks", "*\r\nLoading [\xDB\xB1\xDB\xB1] 50%\r\n*\r\nNext\r\n*\r\n",
        std::string(pcCharactersOk), "*\r\nLoading [\xDB\xB1\xDB\xB1] 50%\r\n*\r\nNext\r\n*\r\n", 3},
    EncodingCase{"cp437Accents", "*\r\nCaf\x82 na\x8Bve, \x84pfel, se\xA4or\r\n*\r\n",
        std::string(pcCharactersOk), "*\r\nCaf\x82 na\x8Bve, \x84pfel, se\xA4or\r\n*\r\n", 2},
    // A box piece and a corner that read as \xC3\xA9 in UTF-8, standing alone.
    EncodingCase{"cp437ReadsAsAccentedE", "*\r\nBox: \xC3\xA9 end\r\n*\r\n",
        std::string(pcCharactersOk), "*\r\nBox: \xC3\xA9 end\r\n*\r\n", 2},
    EncodingCase{"cp437ReadsAsLigature", "*\r\nRule \xC4\xB3 here\r\n*\r\n\xDA\xBF \xC4\xBF\r\n*\r\n",
        std::string(pcCharactersOk), "*\r\nRule \xC4\xB3 here\r\n*\r\n\xDA\xBF \xC4\xBF\r\n*\r\n", 3},
    // A blank and a square at the start, the bytes of a UTF-16 mark: no UTF-16 line end follows.
    EncodingCase{"cp437ThatStartsLikeUtf16", "\xFF\xFE Title\r\n*\r\nQuote\r\n*\r\n",
        std::string(pcCharactersOk), "\xFF\xFE Title\r\n*\r\nQuote\r\n*\r\n", 2},
    EncodingCase{"invalidUtf8", "*\r\nbroken \xC3 and \xE2\x80 cut\r\n*\r\n",
        std::string(pcCharactersOk), "*\r\nbroken \xC3 and \xE2\x80 cut\r\n*\r\n", 2},
    EncodingCase{"utf8FromALinuxEditor", "*\nCaf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve.\n*\nNext.\n*\n",
        "error   PITHY.BBS: UTF-8 text, 3 characters outside ASCII (the first on line 2, quote 1); callers see two or "
        "three PC characters for each. Run PITHYCHK --fix to turn them into PC characters (code page 437).",
        "*\r\nCaf\x82 -- na\x8Bve.\r\n*\r\nNext.\r\n*\r\n", 3},
    EncodingCase{"utf8FromNotepad", "\xEF\xBB\xBF*\r\n\xE2\x80\x9CHello\xE2\x80\x9D \xC2\xBD \xC3\xA0 vous\r\n*\r\n",
        "error   PITHY.BBS: UTF-8 text, 4 characters outside ASCII (the first on line 2, quote 1); callers see two or "
        "three PC characters for each. Run PITHYCHK --fix to turn them into PC characters (code page 437).",
        "*\r\n\"Hello\" \xAB \x85 vous\r\n*\r\n", 2},
    // With the byte-order mark, a line whose two-byte letters all stand alone converts too.
    EncodingCase{"utf8WithMarkAndLoneLetters", "\xEF\xBB\xBF*\r\nEle \xC3\xA9 bom, \xC3\xA0 vez.\r\n*\r\n",
        "error   PITHY.BBS: UTF-8 text, 2 characters outside ASCII (the first on line 2, quote 1); callers see two or "
        "three PC characters for each. Run PITHYCHK --fix to turn them into PC characters (code page 437).",
        "*\r\nEle \x82 bom, \x85 vez.\r\n*\r\n", 2},
    // UTF-8 box drawing becomes \xC3\xA9 as PC characters, which then stands alone and stays.
    EncodingCase{"utf8BoxThatBecomesAccentedE", "*\r\nBox: \xE2\x94\x9C\xE2\x8C\x90 end\r\n*\r\n",
        "error   PITHY.BBS: UTF-8 text, 2 characters outside ASCII (the first on line 2, quote 1); callers see two or "
        "three PC characters for each. Run PITHYCHK --fix to turn them into PC characters (code page 437).",
        "*\r\nBox: \xC3\xA9 end\r\n*\r\n", 2},
    // UTF-8 text that becomes EF BB BF: the mark stays in front of it, and then the file is done.
    EncodingCase{"utf8ThatSpellsTheMark", "\xEF\xBB\xBF\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90 art\r\n*\r\nQuote\r\n*\r\n",
        "error   PITHY.BBS: UTF-8 text, 3 characters outside ASCII (the first on line 1, before the first separator "
        "line); callers see two or three PC characters for each. Run PITHYCHK --fix to turn them into PC "
        "characters (code page 437).",
        "\xEF\xBB\xBF\xEF\xBB\xBF art\r\n*\r\nQuote\r\n*\r\n", 2},
    EncodingCase{"markBeforeTheMarkBytes", "\xEF\xBB\xBF\xEF\xBB\xBF art\r\n*\r\nQuote\r\n*\r\n",
        "ok      PITHY.BBS: CR LF line ends, PC characters (code page 437), and a byte-order mark that stays: PITHY "
        "passes over it, and the text after it begins with the same three bytes.",
        "\xEF\xBB\xBF\xEF\xBB\xBF art\r\n*\r\nQuote\r\n*\r\n", 2},
    // Which as PC characters would be \xE2\x94\x9C\xE2\x8C\x90 after letters: UTF-8 again (rule 4).
    EncodingCase{"utf8ThatConvertsIntoUtf8", "*\r\nCaf\xE2\x94\x9C\xE2\x8C\x90\r\n*\r\n",
        std::string(pcCharactersOk), "*\r\nCaf\xE2\x94\x9C\xE2\x8C\x90\r\n*\r\n", 2},
    // UTF-8 beyond doubt that a PC cannot show: named, and left for the sysop to write otherwise.
    EncodingCase{"utf8WithAnEmoji", "*\r\nSmile \xF0\x9F\x98\x80 today\r\n*\r\n",
        "error   PITHY.BBS: line 2 is UTF-8 with 1 character a PC cannot show (U+1F600, bytes F0 9F 98 80); callers see "
        "\xF0\x9F\x98\x80 in its place, and --fix leaves the bytes of the line as they are, as only you can choose what "
        "a PC should show instead. Write it in a form a PC has, or remove it, in an editor.", "*\r\nSmile \xF0\x9F\x98\x80 today\r\n*\r\n", 2},
    // Rewritten for its missing separator line, with the emoji line's bytes as they were.
    EncodingCase{"asciiWithAnEmojiLineAndNoClosingSeparator", "*\r\nPlain words.\r\n*\r\nSmile \xF0\x9F\x98\x80 today",
        "error   PITHY.BBS: line 4 is UTF-8 with 1 character a PC cannot show (U+1F600, bytes F0 9F 98 80); callers see "
        "\xF0\x9F\x98\x80 in its place, and --fix leaves the bytes of the line as they are, as only you can choose what "
        "a PC should show instead. Write it in a form a PC has, or remove it, in an editor.", "*\r\nPlain words.\r\n*\r\nSmile \xF0\x9F\x98\x80 today\r\n*\r\n", 3},
    // Converted where beyond doubt; the emoji line and the lone letter keep their bytes.
    EncodingCase{"utf8AccentsAndAnEmojiLine", "\xEF\xBB\xBF*\r\nCaf\xC3\xA9 na\xC3\xAFve\r\n*\r\nSmile "
        "\xF0\x9F\x98\x80\r\n*\r\nEle \xC3\xA9 bom\r\n*\r\n",
        "error   PITHY.BBS: UTF-8 text that --fix converts line by line, as not every line can be: line 2 is UTF-8 beyond "
        "doubt, 2 characters outside ASCII; callers see two or three PC characters for each. Run PITHYCHK --fix to turn "
        "those lines into PC characters.", "*\r\nCaf\x82 na\x8Bve\r\n*\r\nSmile \xF0\x9F\x98\x80\r\n*\r\nEle \xC3\xA9 bom\r\n*\r\n", 4},
    EncodingCase{"utf8Cjk", "*\r\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\n*\r\n",
        "error   PITHY.BBS: line 2 is UTF-8 with 3 characters a PC cannot show (the first is U+65E5, bytes E6 97 A5); "
        "callers see \xE6\x97\xA5 for that one, and --fix leaves the bytes of the line as they are, as only you can choose "
        "what a PC should show instead. Write those characters in a form a PC has, or remove them, in an editor.", "*\r\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\n*\r\n", 2},
    // Every line well-formed UTF-8 by chance: Arabic digits from blocks and shades, a Latin letter
    // from box pieces, CJK and plane 3 from Greek and math signs before shades, the mark from \xEF\xBB\xBF.
    EncodingCase{"cp437ArtOfChancePairs", "*\r\n\xDB\xB1\xDB\xB1\xDB\xB2\xDB\xB0 50%\r\n\xC7\xBA\xC7\xBA\r\n"
        "\xE9\xB0\xB1 \xF0\xB1\xB1\xB1 \xEF\xBB\xBF\r\nBox: \xC3\xA9 end\r\n\xD4\xB1\xD4\xB1 \xC3\xBA\r\n*\r\n",
        std::string(pcCharactersOk), "*\r\n\xDB\xB1\xDB\xB1\xDB\xB2\xDB\xB0 50%\r\n\xC7\xBA\xC7\xBA\r\n"
        "\xE9\xB0\xB1 \xF0\xB1\xB1\xB1 \xEF\xBB\xBF\r\nBox: \xC3\xA9 end\r\n\xD4\xB1\xD4\xB1 \xC3\xBA\r\n*\r\n", 2},
    // The second night: a UTF-8 quote appended from a Linux editor to a fixed code page 437 file.
    EncodingCase{"mixed", "*\r\n\xDA\xC4\xBF art\r\n*\r\nBox: \xC3\xA9 end\r\n*\r\n\xC3\xA7"
        "a va tr\xC3\xA8s bien \xE2\x80\x94 merci.\n*\n",
        "error   PITHY.BBS: PC characters (code page 437), but line 6 is UTF-8, 3 characters outside ASCII, as an "
        "editor that saves UTF-8 adds them; callers see two or three PC characters for each. Run PITHYCHK --fix to "
        "turn those lines into PC characters.",
        "*\r\n\xDA\xC4\xBF art\r\n*\r\nBox: \xC3\xA9 end\r\n*\r\n\x87"
        "a va tr\x8As bien -- merci.\r\n*\r\n", 4},
    // Code page 437 with lines added in UTF-8, one of them with an emoji: that one is left.
    EncodingCase{"mixedWithAnEmojiLine", "*\r\n\xDA\xC4\xBF art\r\n*\r\nCaf\xC3\xA9 \xF0\x9F\x98\x80\n*\n\xC3\xA7"
        "a va tr\xC3\xA8s bien\n*\n",
        "error   PITHY.BBS: line 4 is UTF-8 with 1 character a PC cannot show (U+1F600, bytes F0 9F 98 80); callers see "
        "\xF0\x9F\x98\x80 in its place, and --fix leaves the bytes of the line as they are, as only you can choose what "
        "a PC should show instead. Write it in a form a PC has, or remove it, in an editor.", "*\r\n\xDA\xC4\xBF art\r\n*\r\nCaf\xC3\xA9 \xF0\x9F\x98\x80\r\n*\r\n\x87"
        "a va tr\x8As bien\r\n*\r\n", 4},
    EncodingCase{"notepadUnicode", utf16(notepadUnicodeText, Utf16Order::littleEndian, true),
        "error   PITHY.BBS: UTF-16, as Notepad saves 'Unicode' (little-endian, with a byte-order mark)" +
            std::string(utf16Error), notepadUnicodeFixed, 3},
    EncodingCase{"utf16LittleEndianWithoutMark", utf16(notepadUnicodeText, Utf16Order::littleEndian, false),
        "error   PITHY.BBS: UTF-16, as Notepad saves 'Unicode' (little-endian, without a byte-order mark)" +
            std::string(utf16Error), notepadUnicodeFixed, 3},
    EncodingCase{"utf16BigEndian", utf16(notepadUnicodeText, Utf16Order::bigEndian, true),
        "error   PITHY.BBS: UTF-16, as Notepad saves 'Unicode' (big-endian, with a byte-order mark)" +
            std::string(utf16Error), notepadUnicodeFixed, 3},
    EncodingCase{"utf16BigEndianWithoutMark", utf16("*\r\nNo mark\r\n*\r\n", Utf16Order::bigEndian, false),
        "error   PITHY.BBS: UTF-16, as Notepad saves 'Unicode' (big-endian, without a byte-order mark)" +
            std::string(utf16Error), "*\r\nNo mark\r\n*\r\n", 2},
    EncodingCase{"utf16WithoutItsLastQuoteSeparator", utf16("*\r\nOne\r\n*\r\nTwo \xE2\x82\xAC", Utf16Order::littleEndian, true),
        "error   PITHY.BBS: UTF-16, as Notepad saves 'Unicode' (little-endian, with a byte-order mark)" +
            std::string(utf16Error), "*\r\nOne\r\n*\r\nTwo EUR\r\n*\r\n", 3},
    // No count from a file that is not text: the count stays what it was.
    EncodingCase{"utf16Broken", utf16("*\r\nOne\r\n*\r\n", Utf16Order::littleEndian, true) + std::string("\x00\xD8*", 3),
        "error   PITHY.BBS: reads as UTF-16, as Notepad saves 'Unicode' (little-endian, with a byte-order mark), but "
        "2 units of it are no character; PITHYCHK cannot read it as text, and --fix leaves it. PITHY publishes its "
        "bytes, NUL bytes among them. Save it as UTF-8 or in PC characters in an editor.",
        utf16("*\r\nOne\r\n*\r\n", Utf16Order::littleEndian, true) + std::string("\x00\xD8*", 3), 7}));
// clang-format on

TEST(EncodingTable, MixedFileNamesTheLinesItConvertsAndTheLinesItLeaves) {
  CheckerBoard board;
  board.config.quoteCount = 5;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS",
                  "*\r\n\xDA\xC4\xBF\r\n*\r\nBox: \xC3\xA9 end\r\n*\r\nna\xC3\xAFve\r\n*\r\nLoad "
                  "\xDB\xB1\r\nsoup\xE2\x80\xA6\r\n*\r\n");
  const CheckerRun check = board.check();
  EXPECT_EQ(
      check.lineStartingWith("warning PITHY.BBS: lines"),
      "warning PITHY.BBS: lines 4 and 8 read as UTF-8 too, but may as well be code page 437 (box and block "
      "characters spell such bytes); --fix leaves them as they are. Check them in an editor.");
  const CheckerRun fix = board.check({"--fix"});
  EXPECT_EQ(
      fix.lineStartingWith("fixed   PITHY.BBS"),
      "fixed   PITHY.BBS: rewritten in PC characters with CR LF line ends (lines 6 and 9 turned from UTF-8 "
      "into "
      "PC characters (2 characters), lines 4 and 8 left as they are, as they may be code page 437); the old "
      "file is PITHY.BAK beside it.");
  EXPECT_EQ(board.dir.read("PITHY.BBS"),
            "*\r\n\xDA\xC4\xBF\r\n*\r\nBox: \xC3\xA9 end\r\n*\r\nna\x8Bve\r\n*\r\nLoad "
            "\xDB\xB1\r\nsoup...\r\n*\r\n");
}

// Lines of UTF-8 that a PC cannot show, in a file of UTF-8 whose other lines --fix converts where
// it can: named with the first few, what callers see, and left by --fix and by the next one.
TEST(EncodingTable, LinesAPcCannotShowAreNamedAndLeftInAnyFile) {
  std::string file = "*\r\nCaf\xC3\xA9\r\n";
  for (int quote = 0; quote < 7; ++quote) file += "*\r\nSmile \xF0\x9F\x98\x80\r\n";
  file += "*\r\n\xE4\xB8\x80 and \xE2\x98\x85\r\n*\r\nEle \xC3\xA9 bom\r\n*\r\n";
  CheckerBoard board;
  board.config.quoteCount = 10;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", file);
  const CheckerRun check = board.check();
  EXPECT_EQ(check.exitCode, 2);
  EXPECT_EQ(check.lineStartingWith("warning PITHY.BBS: line 20"),
            "warning PITHY.BBS: line 20 reads as UTF-8 too, but may as well be code page 437 (box and block "
            "characters spell such bytes); --fix leaves it as it is. Check it in an editor.");
  const std::string named =
      "error   PITHY.BBS: lines 4, 6, 8, 10, 12 and 3 more are UTF-8 with 9 characters a PC cannot show (the "
      "first "
      "is U+1F600, bytes F0 9F 98 80, on line 4); callers see \xF0\x9F\x98\x80 for that one, and --fix "
      "leaves the "
      "bytes of those lines as they are, as only you can choose what a PC should show instead. Write those "
      "characters in a form a PC has, or remove them, in an editor.";
  EXPECT_EQ(check.lineStartingWith("error   PITHY.BBS: lines"), named);

  const CheckerRun fix = board.check({"--fix"});
  EXPECT_EQ(
      fix.lineStartingWith("fixed   PITHY.BBS"),
      "fixed   PITHY.BBS: rewritten in PC characters with CR LF line ends (line 2 turned from UTF-8 into PC "
      "characters (1 character), line 20 left as it is, as it may be code page 437, lines 4, 6, 8, 10, 12 "
      "and "
      "3 more left in UTF-8, as they hold characters a PC cannot show); the old file is PITHY.BAK beside "
      "it.");
  const std::string fixed = "*\r\nCaf\x82" + file.substr(std::string_view("*\r\nCaf\xC3\xA9").size());
  EXPECT_EQ(board.dir.read("PITHY.BBS"), fixed);
  EXPECT_EQ(fix.lineStartingWith("error   PITHY.BBS: lines"), named) << "the check after the fix";

  const CheckerRun again = board.check({"--fix"});
  EXPECT_EQ(again.lines.front(),
            "PITHYCHK --fix: nothing here can be repaired without a choice; the findings say what to do.");
  EXPECT_EQ(board.dir.read("PITHY.BBS"), fixed);
}

// The rules of one line, each on the smallest line that shows it.
struct LineCase {
  const char* name;
  std::string bytes;
  LineKind kind;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineRules : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineRules, JudgeTheLine) {
  const LineCase& c = GetParam();
  // In pieces of every size, so that a sequence cut between them is read whole.
  for (std::size_t piece = 1; piece <= c.bytes.size(); ++piece) {
    LineJudge judge;
    for (std::size_t pos = 0; pos < c.bytes.size();) {
      const auto byte = static_cast<std::uint8_t>(c.bytes[pos]);
      if (byte >= 0x80) {
        judge.highByte(byte);
        ++pos;
        continue;
      }
      std::size_t end = pos;
      while (end < c.bytes.size() && end - pos < piece && static_cast<std::uint8_t>(c.bytes[end]) < 0x80)
        ++end;
      judge.asciiRun(std::string_view(c.bytes).substr(pos, end - pos));
      pos = end;
    }
    EXPECT_EQ(static_cast<int>(judge.endLine().kind), static_cast<int>(c.kind)) << "pieces of " << piece;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rules, LineRules, ::testing::Values(
    LineCase{"ascii", "Just words.", LineKind::ascii},
    LineCase{"rule1LoneContinuation", "a \xB3 b", LineKind::pc},
    LineCase{"rule1CutAtTheEnd", "caf\xC3", LineKind::pc},
    LineCase{"rule1Overlong", "\xC0\xAF", LineKind::pc},
    LineCase{"rule1LeadBeforeAscii", "\xC4Menu", LineKind::pc},
    LineCase{"rule2ArabicDigitsFromBlocks", "[\xDB\xB1\xDB\xB1]", LineKind::inDoubt},
    LineCase{"rule2ArmenianFromBoxes", "\xD4\xB1 x", LineKind::inDoubt},
    // Rule 2 fails, and a character of three bytes is evidence: UTF-8 that a PC cannot show (rule 5).
    LineCase{"rule2CjkFromGreek", "\xE4\xB8\x80", LineKind::unshowable},
    LineCase{"rule2MarkInsideTheText", "a\xEF\xBB\xBF" "b\xE2\x80\x94", LineKind::unshowable},
    LineCase{"rule2MarkWithoutALetter", " \xCC\x81 \xE2\x80\x94", LineKind::unshowable},
    LineCase{"rule3LoneLetter", "Box: \xC3\xA9 end", LineKind::inDoubt},
    LineCase{"rule3LoneSymbols", "\xC2\xB0 \xC2\xB1", LineKind::inDoubt},
    LineCase{"rule3LetterAfterALetter", "Caf\xC3\xA9", LineKind::utf8},
    LineCase{"rule3LetterBeforeALetter", "\xC3\xBC" "ber", LineKind::utf8},
    LineCase{"rule3ThreeBytes", "\xE2\x80\x9Cquoted\xE2\x80\x9D", LineKind::utf8},
    LineCase{"rule3MarkOnALetter", "e\xCC\x81t\xC3\xA9", LineKind::utf8},
    LineCase{"rule3BoxDrawingInUtf8", "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90", LineKind::utf8},
    LineCase{"rule4ConvertsIntoUtf8", "Caf\xE2\x94\x9C\xE2\x8C\x90", LineKind::inDoubt},
    // A box piece, then an e with its accent apart: converted, the two spell \xC3\x82, UTF-8 again.
    LineCase{"rule4ThroughAComposedLetter", "Caf\xE2\x94\x9C" "e\xCC\x81", LineKind::inDoubt},
    // The same, with letters whose PC characters are no UTF-8: the converted line reads as PC characters.
    LineCase{"rule4ConvertsIntoPcCharacters", "Caf\xE2\x94\x9C\xE2\x8C\x90 \xC3\xA9t\xC3\xA9", LineKind::utf8},
    // Σ╕Ç, which as PC characters are E4 B8 80, a CJK character: the converted line would be named.
    LineCase{"rule4ConvertsIntoUtf8APcCannotShow", "\xCE\xA3\xE2\x95\x95\xC3\x87", LineKind::inDoubt},
    LineCase{"rule5Emoji", "Smile \xF0\x9F\x98\x80", LineKind::unshowable},
    LineCase{"rule5Cjk", "\xE6\x97\xA5\xE6\x9C\xAC", LineKind::unshowable},
    LineCase{"rule5CyrillicBesideADash", "\xD0\x9F\xD1\x80\xD0\xB8 \xE2\x80\x94 \xD0\xB4\xD0\xB0", LineKind::unshowable},
    LineCase{"rule5EmojiAmongCp437", "\xF0\x9F\x98\x80 \xB3", LineKind::pc},
    // Two-byte characters alone are never evidence: the box pieces \xD0 and \xD1 spell Cyrillic.
    LineCase{"rule5CyrillicAlone", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", LineKind::inDoubt},
    // A Greek or math sign before box pieces and shades: CJK, the byte-order mark, plane 3.
    LineCase{"rule5CjkFromGreekBeforeShades", "\xE9\xB0\xB1 x", LineKind::inDoubt},
    LineCase{"rule5MarkFromABoxCorner", "\xEF\xBB\xBF", LineKind::inDoubt},
    LineCase{"rule5PlaneThreeFromMath", "\xF0\xB1\x80\x80", LineKind::inDoubt},
    LineCase{"rule5PlaneSixteenFromMath", "\xF4\x80\x9F\x98", LineKind::inDoubt}));
// clang-format on

TEST(Utf16Form, ByTheMarkOrByTheNulBytes) {
  EXPECT_EQ(utf16FormOf(std::string("\xFF\xFE*\0\r\0", 6)), (Utf16Form{Utf16Order::littleEndian, true}));
  EXPECT_EQ(utf16FormOf(std::string("\xFE\xFF\0*\0\n", 6)), (Utf16Form{Utf16Order::bigEndian, true}));
  EXPECT_FALSE(utf16FormOf("\xFF\xFE*\r\nPC characters\r\n").isUtf16())
      << "a mark, but no line end of UTF-16";
  EXPECT_EQ(utf16FormOf(std::string("*\0\r\0\n\0", 6)), (Utf16Form{Utf16Order::littleEndian, false}));
  EXPECT_EQ(utf16FormOf(std::string("\0*\0\r\0\n", 6)), (Utf16Form{Utf16Order::bigEndian, false}));
  EXPECT_FALSE(utf16FormOf("*\r\nPlain text\r\n").isUtf16());
  EXPECT_FALSE(utf16FormOf(std::string("a\0b", 3)).isUtf16()) << "one unit";
  EXPECT_FALSE(utf16FormOf(std::string("ab\0\0cdefghijklmnop", 18)).isUtf16()) << "a NUL or two in text";
  EXPECT_EQ(utf16ToUtf8(std::string("\xFF\xFE"
                                    "A\0\x3D\xD8\x00\xDE",
                                    8),
                        {Utf16Order::littleEndian, true}),
            "A\xF0\x9F\x98\x80");
}

// Random files of the pieces that make the rules hard, rewritten as --fix rewrites them: the
// result never has anything left that --fix would change, and its lines that a PC cannot show
// are the old file's.
TEST(EncodingTable, RandomFilesAreFixedOnceAndForAll) {
  const std::vector<std::string> pieces = {"*",
                                           "\r\n",
                                           "\n",
                                           "a",
                                           "Caf",
                                           " ",
                                           "\xC3\xA9",
                                           "\xC4\xB3",
                                           "\xDB\xB1",
                                           "\xE2\x80\x94",
                                           "\xE2\x94\x9C",
                                           "\xE2\x8C\x90",
                                           "\xEF\xBB\xBF",
                                           "\x82",
                                           "\xCC\x81",
                                           "\xF0\x9F\x98\x80",
                                           "\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90",
                                           "\xCE\xA3\xE2\x95\x95\xC3\x87",
                                           "\xE6\x97\xA5"};
  std::mt19937 random(437);
  for (int file = 0; file < 2000; ++file) {
    std::string text = file % 3 == 0 ? "\xEF\xBB\xBF" : "";
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    const QuoteScan scan = scanQuoteBytes(text);
    QuoteRewriteRules rules;
    rules.convertUtf8 = scan.wholeFileUtf8;
    if (!scan.wholeFileUtf8) rules.utf8Lines = scan.linesToConvert;
    rules.dropByteOrderMark = scan.byteOrderMarkDroppable();
    rules.addClosingSeparator = scan.textAfterLastSeparator;
    const std::string fixed = rewriteQuoteText(text, rules);
    const QuoteScan after = scanQuoteBytes(fixed);
    EXPECT_FALSE(after.convertsUtf8()) << hex(text) << " -> " << hex(fixed);
    EXPECT_FALSE(after.byteOrderMarkDroppable()) << hex(text) << " -> " << hex(fixed);
    EXPECT_EQ(after.unshowableLines.first, scan.unshowableLines.first)
        << "no line becomes one a PC cannot show: " << hex(text) << " -> " << hex(fixed);
    EXPECT_EQ(after.separators, scan.separators + (rules.addClosingSeparator ? 1 : 0)) << hex(text);
    if (!scan.convertsUtf8()) {
      // No character converted: every line keeps its bytes.
      EXPECT_EQ(after.highBytes, scan.highBytes) << hex(text);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace pithy
