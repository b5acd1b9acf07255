// SPDX-License-Identifier: MIT
// The quote reader: line ends, the byte-order mark, Ctrl-Z, the 80-character capacity, separators
// and the count, the bulk skip checked against reading line by line, also across the buffer's
// refills, and the survey of a file's line ends.
#include "common/quote_file.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

using testing::CurrentDirectory;
using testing::TempDir;

// The lines of a text by the rules, read byte by byte: the model the reader must agree with.
std::vector<std::string> modelLines(std::string_view bytes) {
  // The mark is removed once and only at the very start, so a second one stays as text and a star
  // behind it is not the first character of its line.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // The cut comes before the split into lines: "On", Ctrl-Z, "e" leaves the last line "On", while
  // a Ctrl-Z right after a line end adds no empty line.
  const std::size_t ctrlZ = bytes.find('\x1A');
  if (ctrlZ != std::string_view::npos) bytes = bytes.substr(0, ctrlZ);
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::string line;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') line.push_back(bytes[i++]);
    // The first step passes one CR or LF, and only a CR takes a following LF with it. So "a", LF,
    // CR, "*" gives "a", an empty line and "*", whereas CR LF would have ended just one line.
    if (i < bytes.size() && bytes[i++] == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
    // The rest of a long line is dropped and not carried into a next line, because the whole line
    // has been passed by now.
    lines.push_back(line.substr(0, 80));
  }
  // An empty text gives no lines here, while readAll always makes one read and returns one empty
  // line. Callers that compare the two must allow for that.
  return lines;
}

// Only the first character counts: "**" separates, " *" and "a*b" do not.
bool modelSeparator(const std::string& line) { return !line.empty() && line[0] == '*'; }

// Reads every line and notes end of text after each read.
struct ReadBack {
  std::vector<std::string> lines;
  std::vector<bool> endAfter;
};

// The read comes before the question about the end, so an empty file still yields one empty line.
// Both vectors grow together, and entry i of one belongs to entry i of the other.
ReadBack readAll(QuoteFile& file) {
  ReadBack r;
  do {
    r.lines.push_back(readQuoteLine(file).str());
    r.endAfter.push_back(file.endOfText());
  } while (!r.endAfter.back());
  return r;
}

// The files are written through dir_ but opened by the bare name PITHY.BBS, which relies on here_
// making that folder the current one.
class QuoteFileTest : public ::testing::Test {
 protected:
  QuoteFileTest() : here_(dir_.path()) {}
  void writeQuotes(std::string_view bytes) { dir_.write("PITHY.BBS", bytes); }
  TempDir dir_;
  // Must stay declared after dir_: it is built from that folder's path, and members are destroyed
  // in reverse order, so this one goes before the folder object does.
  CurrentDirectory here_;
};

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // as read until end of text (at least one read)
  // The number of separator lines, not of the quotes between them: three separators around two
  // quotes count 3.
  std::uint16_t count;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class QuoteLines : public QuoteFileTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(QuoteLines, ReadAndCountByTheRules) {
  const LineCase& c = GetParam();
  writeQuotes(c.bytes);
  QuoteFile file("PITHY.BBS");
  const ReadBack r = readAll(file);
  EXPECT_EQ(r.lines, c.lines);
  for (std::size_t i = 0; i + 1 < r.endAfter.size(); ++i) EXPECT_FALSE(r.endAfter[i]) << "after line " << i;
  // Reading on after the end gives an empty line and no error.
  EXPECT_EQ(readQuoteLine(file).str(), "") << "no line is left";
  EXPECT_EQ(countQuotes("PITHY.BBS"), c.count);
}

const std::string hundredStars = std::string(100, '*');
// The change from a to b shows where a cut falls: the first 80 characters are 50 a's and 30 b's.
const std::string hundredLetters = std::string(50, 'a') + std::string(50, 'b');

// Each row gives the bytes, the lines expected from them and the separator count. In
// mixedLineEnds, CR LF, LF, CR, CR LF and LF end one line each, giving *, A, B, C, * and a count
// of 2. The literal in ctrlZInsideALine is split because the e after \x1A is a hexadecimal digit
// and would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Table, QuoteLines,
    ::testing::Values(
        LineCase{"emptyFile", "", {""}, 0}, LineCase{"crLf", "*\r\nOne\r\n*\r\n", {"*", "One", "*"}, 2},
        LineCase{"crAlone", "*\rOne\r*\r", {"*", "One", "*"}, 2},
        LineCase{"lastLineWithoutLineEnd", "One\r\n*", {"One", "*"}, 1},
        LineCase{"lineFeedAlone", "*\nOne\n*\n", {"*", "One", "*"}, 2},
        LineCase{"lineFeedFileOfFourQuotes",
                 "*\nA\n*\nB\n*\nC\n  -- c\n*\nD\n*\n",
                 {"*", "A", "*", "B", "*", "C", "  -- c", "*", "D", "*"},
                 5},
        LineCase{"lineFeedFileWithLongLine",
                 "a\n*\n" + hundredLetters + "\n*",
                 {"a", "*", hundredLetters.substr(0, 80), "*"},
                 2},
        LineCase{"secondLineFeedEndsAnEmptyLine", "x\r\n\n*\r\n", {"x", "", "*"}, 1},
        LineCase{"lineFeedThenCarriageReturnAreTwoLineEnds", "a\n\r*", {"a", "", "*"}, 1},
        LineCase{"mixedLineEnds", "*\r\nA\nB\rC\r\n*\n", {"*", "A", "B", "C", "*"}, 2},
        LineCase{
            "byteOrderMarkIsSkipped", "\xEF\xBB\xBF*\r\nA\r\n*\r\nB\r\n*\r\n", {"*", "A", "*", "B", "*"}, 3},
        LineCase{"byteOrderMarkBeforeAQuoteLine", "\xEF\xBB\xBFintro\n*\n", {"intro", "*"}, 1},
        LineCase{"byteOrderMarkAlone", "\xEF\xBB\xBF", {""}, 0},
        LineCase{"byteOrderMarkThenCtrlZ", "\xEF\xBB\xBF\x1A*\r\n", {""}, 0},
        LineCase{"byteOrderMarkLaterIsText", "*\r\n\xEF\xBB\xBF*\r\n", {"*", "\xEF\xBB\xBF*"}, 1},
        LineCase{"secondByteOrderMarkIsText", "\xEF\xBB\xBF\xEF\xBB\xBF*\n", {"\xEF\xBB\xBF*"}, 0},
        LineCase{"partOfAByteOrderMarkIsText", "\xEF\xBB*\n*", {"\xEF\xBB*", "*"}, 1},
        LineCase{"emptyLines", "*\r\n\r\n\r\n*\r\n", {"*", "", "", "*"}, 2},
        LineCase{"emptyLinesWithBareCr", "*\r\r\r*", {"*", "", "", "*"}, 2},
        LineCase{"blankThenStarIsAQuoteLine", " *\r\n*", {" *", "*"}, 1},
        LineCase{"ctrlZEndsTheText", "*\r\nOne\r\n\x1A*\r\nTwo\r\n*\r\n", {"*", "One"}, 1},
        LineCase{"ctrlZInsideALine",
                 "*\r\nOn\x1A"
                 "e\r\n*\r\n",
                 {"*", "On"},
                 1},
        LineCase{"ctrlZFirst", "\x1A*\r\n", {""}, 0},
        LineCase{"longSeparatorLine", hundredStars + "\r\nq\r\n", {hundredStars.substr(0, 80), "q"}, 1},
        LineCase{"longQuoteLineIsCutTo80",
                 "*\r\n" + hundredLetters + "\r\n*\r\n",
                 {"*", hundredLetters.substr(0, 80), "*"},
                 2},
        LineCase{"eightyExactly", "*\r\n" + std::string(80, 'x') + "\r\n", {"*", std::string(80, 'x')}, 1},
        LineCase{"threeSeparatorsTwoQuotes", "*\r\nA\r\n*\r\nB\r\n*\r\n", {"*", "A", "*", "B", "*"}, 3},
        LineCase{"starInsideALine", "a*b\r\n**\r\n", {"a*b", "**"}, 1},
        LineCase{"crCrLf", "a\r\r\n*", {"a", "", "*"}, 1},
        // CP437 bytes above 0x7F are characters, whether char is signed (x86) or not (ARM): the
        // high-bit twins of "*", CR, LF and Ctrl-Z end nothing and separate nothing.
        LineCase{"bytesAbove127AreCharacters",
                 "*\r\n\xAA\x8D\x8A\x9A\xFF\xB3\r\n\xAA*\r\n\xFF\r\n*\r\n",
                 {"*", "\xAA\x8D\x8A\x9A\xFF\xB3", "\xAA*", "\xFF", "*"},
                 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The end must be known as soon as B is read, without a further empty read. For that the reader
// has to look beyond B's line end: after a lone CR for an LF that may follow, and after CR LF for
// a Ctrl-Z.
TEST_F(QuoteFileTest, EndOfTextIsTrueRightAfterTheLastLine) {
  // The byte-order mark is a literal of its own because the A after it would be read as another
  // digit of \xBF.
  for (std::string bytes : {"A\r\nB\r\n", "A\r\nB\r", "A\r\nB", "A\r\nB\r\n\x1Ajunk", "A\nB\n",
                            "\xEF\xBB\xBF"
                            "A\nB"}) {
    writeQuotes(bytes);
    QuoteFile file("PITHY.BBS");
    EXPECT_FALSE(file.endOfText());
    EXPECT_EQ(readQuoteLine(file).str(), "A");
    EXPECT_FALSE(file.endOfText());
    EXPECT_EQ(readQuoteLine(file).str(), "B");
    EXPECT_TRUE(file.endOfText()) << bytes;
  }
}

TEST_F(QuoteFileTest, ReopenStartsAgainAtTheFirstLine) {
  for (std::string bytes : {"first\r\n*\r\nsecond\r\n",
                            "\xEF\xBB\xBF"
                            "first\n*\nsecond\n"}) {
    writeQuotes(bytes);
    QuoteFile file("PITHY.BBS");
    // Skipping one separator passes "first" and "*", so the next read starts at "second".
    EXPECT_TRUE(skipSeparatorLines(file, 1).found);
    EXPECT_EQ(readQuoteLine(file).str(), "second");
    file.reopen();
    EXPECT_EQ(readQuoteLine(file).str(), "first") << "the byte-order mark is passed again";
    EXPECT_EQ(readQuoteLine(file).str(), "*");
    file.reopen();
    // The count of 1 belongs to this call alone; the separator skipped before the reopen is not
    // included.
    EXPECT_EQ(skipSeparatorLines(file, 1).separatorsRead, 1u);
    EXPECT_EQ(readQuoteLine(file).str(), "second");
  }
}

TEST_F(QuoteFileTest, MissingFileIsARuntimeError) {
  try {
    QuoteFile file("NOTHERE.BBS");
    // Reached only if the constructor does not throw. An exception of another type is not caught
    // below and fails the test as well.
    ADD_FAILURE() << "opened";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), errorFileNotFound);
  }
}

// After a skip of `wanted` separators from line `start`, the model's next line, the count and
// whether the last line passed was a separator.
struct ModelSkip {
  std::uint64_t separators = 0;
  bool found = false;
  // Stays false when no line was passed, so it says something only if next has moved beyond the
  // start.
  bool lastWasSeparator = false;
  std::size_t next = 0;  // index of the next line
};

ModelSkip modelSkip(const std::vector<std::string>& lines, std::size_t start, std::uint64_t wanted) {
  ModelSkip m;
  m.next = start;
  while (m.next < lines.size() && m.separators < wanted) {
    m.lastWasSeparator = modelSeparator(lines[m.next++]);
    if (m.lastWasSeparator) ++m.separators;
  }
  m.found = m.separators == wanted;
  return m;
}

// Compares skipSeparatorLines with the model from the first three line starts, for every number
// of separators up to one more than the file holds (or only the first, middle and last few).
void expectSkipAgreesWithModel(std::string_view bytes, const std::string& what, bool everyNumber = true) {
  // The bytes must be those already written to PITHY.BBS, since the model works on the argument
  // and the reader on the file. A failed ASSERT leaves only this function, and the calling test
  // goes on.
  const std::vector<std::string> lines = modelLines(bytes);
  std::uint64_t separators = 0;
  for (const std::string& line : lines) separators += modelSeparator(line) ? 1 : 0;
  std::vector<std::uint64_t> numbers;
  // The last number is one more than the file holds, so the skip that runs to the end without
  // success is tried too.
  for (std::uint64_t wanted = 1; wanted <= separators + 1; ++wanted) {
    // With 40 separators the short selection is 1, 2, 20, 38, 39, 40 and 41. The 2 is added to
    // wanted and not taken from separators, because the unsigned difference would wrap round for a
    // file with fewer than two.
    if (everyNumber || wanted <= 2 || wanted == separators / 2 || wanted + 2 >= separators)
      numbers.push_back(wanted);
  }
  for (std::size_t start : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
    // A start equal to the number of lines is still tried: there the skip begins at the end of the
    // text and has no line to pass.
    if (start > lines.size()) break;
    for (std::uint64_t wanted : numbers) {
      // Each combination gets a new reader, so the position before the skip depends only on the
      // plain reads below.
      QuoteFile file("PITHY.BBS");
      for (std::size_t i = 0; i < start; ++i) readQuoteLine(file);
      const SeparatorSkip skip = skipSeparatorLines(file, wanted);
      const ModelSkip m = modelSkip(lines, start, wanted);
      const std::string where =
          what + " start " + std::to_string(start) + " wanted " + std::to_string(wanted);
      ASSERT_EQ(skip.separatorsRead, m.separators) << where;
      ASSERT_EQ(skip.found, m.found) << where;
      // If no line was passed, there is no last line to compare.
      if (m.next > start) {
        ASSERT_EQ(skip.lastLineWasSeparator, m.lastWasSeparator) << where;
      }
      ASSERT_EQ(file.endOfText(), m.next == lines.size()) << where;
      // Reading the next line proves the exact position: a skip that stopped a byte early or late
      // could still have the right count.
      if (m.next < lines.size()) {
        ASSERT_EQ(readQuoteLine(file).str(), lines[m.next]) << where;
      }
    }
  }
}

TEST_F(QuoteFileTest, SkipAgreesWithReadingLineByLineOnTheTableFiles) {
  const char* files[] = {"*\r\nOne\r\n*\r\n",  "*\rOne\r*\r",         "One\r\n*",
                         "x\r\n\n*\r\n*",      "a*b\r\n**\r\n*",      "*\r\n\x1A*\r\n*\r\n",
                         "\r\n*\r\r*\r\n\r\n", " *\r\n*\n*\r*",       "*\nA\n*\nB\n*\n",
                         "\n*\n\r*\n\n*",      "\xEF\xBB\xBF*\nA\n*", "\xEF\xBB\xBF\xEF\xBB\xBF*\n*"};
  for (const char* bytes : files) {
    writeQuotes(bytes);
    // The printed form shows CR, LF and Ctrl-Z as escapes, which keeps a failure message readable.
    expectSkipAgreesWithModel(bytes, ::testing::PrintToString(bytes));
  }
}

// Line ends, stars and Ctrl-Z placed on both sides of every refill of the buffer.
TEST_F(QuoteFileTest, SkipAndLinesHoldAcrossBufferRefills) {
  const char* patterns[] = {"\r*",   "\r\n*", "\r\n\n*", "\n*",   "\r\r*",     "\r\x1A*\r*", "a*\r*",
                            "\n\r*", "\n\n*", "a*\n*",   "\x1A*", "\r\n\x1A*", "*\x1A\r\n*", "\n\x1A\n*"};
  for (const char* pattern : patterns) {
    // With shift 2 a pattern begins on the last byte of the first block, so in "\r\n*" the CR is
    // the last byte before the refill and the LF the first after it. The long run of q also makes
    // the reader drop the rest of an overlong line up to the block's edge.
    for (std::size_t shift = 0; shift < 5; ++shift) {
      // The pattern starts from 3 bytes before the end of the first block to 1 byte after it.
      std::string bytes = "*\r\n" + std::string(quoteFileBufferBytes - 6 + shift, 'q');
      bytes += pattern;
      // Text behind the pattern shows whether reading goes on at the right place; after a Ctrl-Z
      // in the pattern, none of it may appear.
      bytes += "\r\nlast\r\n";
      writeQuotes(bytes);
      const std::string what = ::testing::PrintToString(pattern) + " shift " + std::to_string(shift);
      expectSkipAgreesWithModel(bytes, what);
      QuoteFile file("PITHY.BBS");
      EXPECT_EQ(readAll(file).lines, modelLines(bytes)) << what;
    }
  }
}

TEST_F(QuoteFileTest, SkipAndLinesAgreeWithTheModelOnRandomFiles) {
  // A fixed seed gives the same files in every run, so a round number in a failure message is
  // enough to find the file again.
  std::mt19937 generator(4650);
  // Stars and CRs are listed twice to make separators and line ends frequent: each has two chances
  // in eight, an LF one.
  const char alphabet[] = {'*', '*', '\r', '\r', '\n', 'a', 'b', ' '};
  for (int round = 0; round < 60; ++round) {
    // The first 50 rounds use 0 to 39 bytes, which reach the edge cases quickly; the last 10 are
    // at least as long as the buffer.
    const std::size_t size = round < 50 ? generator() % 40 : quoteFileBufferBytes + generator() % 200;
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(alphabet[generator() % sizeof alphabet]);
    // Rounds 3, 10, 17 and so on get a Ctrl-Z in place of one byte. The mark is inserted
    // afterwards, so the Ctrl-Z cannot overwrite part of it; round 17 has both.
    if (round % 7 == 3 && !bytes.empty()) bytes[generator() % bytes.size()] = '\x1A';
    if (round % 5 == 2) bytes.insert(0, "\xEF\xBB\xBF");
    writeQuotes(bytes);
    {
      QuoteFile file("PITHY.BBS");
      std::vector<std::string> expected = modelLines(bytes);
      // The model has no line for an empty text, but readAll returns the one empty line it read.
      if (expected.empty()) expected.push_back("");
      ASSERT_EQ(readAll(file).lines, expected) << "round " << round;
    }
    // Only files under 1000 bytes try every number, because each number reads the file again from
    // its start.
    expectSkipAgreesWithModel(bytes, "round " + std::to_string(round), size < 1000);
  }
}

// What a checker learns of a file's layout: every line end by its kind, also across a refill,
// the byte-order mark and a Ctrl-Z; the survey reads the lines the other readers read.
TEST_F(QuoteFileTest, SurveyCountsTheLineEndsByKind) {
  struct Case {
    std::string bytes;
    QuoteFileLayout layout;
  };
  // The CR is the last byte of the first block and the LF the first of the next. The pair must
  // still count as one CR LF and not as a CR and an LF.
  const std::string crAtBlockEnd = std::string(quoteFileBufferBytes - 1, 'q') + "\r\n*\n";
  // The numbers are CR LF, CR and LF, in that order. The fourth row has CR after *, CR LF after A,
  // then LF, CR and a last LF, hence 1, 2, 2. In the row with Ctrl-Z, the two LFs behind it are
  // not counted.
  const Case table[] = {
      {"", {}},
      {"*\r\nA\r\n*\r\n", {3, 0, 0, false, false}},
      {"*\nA\n*", {0, 0, 2, false, false}},
      {"*\rA\r\n\n\r*\n", {1, 2, 2, false, false}},
      {"\xEF\xBB\xBF*\nA\n", {0, 0, 2, true, false}},
      {"*\r\nA\r\n\x1A*\n\n", {2, 0, 0, false, true}},
      {crAtBlockEnd, {1, 0, 1, false, false}},
  };
  for (const Case& c : table) {
    writeQuotes(c.bytes);
    QuoteFile file("PITHY.BBS");
    const QuoteFileLayout layout = surveyQuoteFile(file);
    // Only the first 20 bytes are printed, since one case is longer than a whole block.
    const std::string what = ::testing::PrintToString(c.bytes.substr(0, 20));
    EXPECT_EQ(layout.crLfLineEnds, c.layout.crLfLineEnds) << what;
    EXPECT_EQ(layout.crLineEnds, c.layout.crLineEnds) << what;
    EXPECT_EQ(layout.lfLineEnds, c.layout.lfLineEnds) << what;
    EXPECT_EQ(layout.byteOrderMark, c.layout.byteOrderMark) << what;
    EXPECT_EQ(layout.endedAtCtrlZ, c.layout.endedAtCtrlZ) << what;
    EXPECT_TRUE(file.endOfText()) << what;
    // The survey has used up the text, so the lines can be read only after starting again.
    file.reopen();
    EXPECT_EQ(readAll(file).lines.size(), std::max<std::size_t>(1, modelLines(c.bytes).size())) << what;
  }
}

TEST_F(QuoteFileTest, CountIsSixteenBits) {
  std::string bytes;
  // 65539 separators are 65536 + 3, so the count wraps round to 3 and does not stop at 65535.
  for (int i = 0; i < 65536 + 3; ++i) bytes += "*\r\n";
  writeQuotes(bytes);
  EXPECT_EQ(countQuotes("PITHY.BBS"), 3);
}

}  // namespace
}  // namespace pithy
