// SPDX-License-Identifier: MIT
// The body of the bulletins: the quote lines, the separator line and the placed prompt line in
// their colour codes, byte for byte; the colour table; centring and right alignment.
#include "common/bulletin_bytes.h"

#include <gtest/gtest.h>

#include "generator/generator_run.h"
#include "tests/support/board.h"
#include "tests/support/hex_bytes.h"

namespace pithy {
namespace {

using testing::CurrentDirectory;
using testing::hexBytes;
using testing::TempDir;

// The three bulletins as read back from the folder after commitRun, and the console lines of the
// run.
struct Body {
  std::string ansi, ascii, avatar;
  std::vector<std::string> transcript;
};

// Runs writeBulletinBody on bulletins that hold no header, with the quote file positioned after
// `skipLines` lines, and returns what reached the bulletins.
Body writeBody(const ConfigRecord& config, std::string_view quotes, int skipLines) {
  TempDir dir;
  // The bulletins and the quote file are opened below by bare names, so this must come before
  // them; dir.read then finds the same files.
  CurrentDirectory here(dir.path());
  dir.write("PITHY.BBS", quotes);
  TestConsole t;
  GeneratorRun run(t.console());
  run.config = config;
  run.ansiBulletin = std::make_unique<ReplacementFile>("B.ANS");
  run.asciiBulletin = std::make_unique<ReplacementFile>("B.ASC");
  run.avatarBulletin = std::make_unique<ReplacementFile>("B.AVT");
  run.quoteFile = std::make_unique<QuoteFile>("PITHY.BBS");
  // With skipLines at 1 a leading "*" is consumed and the body starts on the first quote's text;
  // with 0 it starts on whatever line the file opens with.
  for (int i = 0; i < skipLines; ++i) readQuoteLine(*run.quoteFile);
  writeBulletinBody(run);
  // commitRun uses all three bulletins without a null check, so each must be set above even if a
  // test looks at one only. nextIndexFile stays null here, and commitRun then skips the index. The
  // files are read back only after this step.
  commitRun(run);
  return {dir.read("B.ANS"), dir.read("B.ASC"), dir.read("B.AVT"), t.transcriptLines()};
}

// 10 bytes of colour code, 79 line characters and CR LF make the 91 bytes checked below.
const std::string separatorAnsi =
    hexBytes("1B 5B 31 3B 33 36 3B 34 30 6D") + std::string(79, '\xC4') + "\r\n";
// The run of 79 line characters is packed here: 4F hex is 79, the count for the C4 before it. That
// keeps the whole line at 10 bytes.
const std::string separatorAvatar = hexBytes("16 01 0B 16 19 01 C4 4F 0D 0A");
const std::string separatorAscii = std::string(79, '\xC4') + "\r\n";
const std::string promptText = "Press (ENTER) to Continue";
// The text has 25 characters and the pause code 01 adds one, so 26 are centred in 80: (80 - 26) /
// 2 = 27 leading blanks. The colour code comes before the blanks and is not counted.
const std::string promptAnsi =
    hexBytes("1B 5B 31 3B 33 33 3B 34 30 6D") + std::string(27, ' ') + promptText + "\x01\r\n";
const std::string promptAvatar = hexBytes("16 01 0E") + std::string(27, ' ') + promptText + "\x01\r\n";
const std::string promptAscii = std::string(27, ' ') + promptText + "\x01\r\n";
const std::string quoteAnsiColour = hexBytes("1B 5B 31 3B 33 37 3B 34 30 6D");
const std::string quoteAvatarColour = hexBytes("16 01 0F");

TEST(BulletinBody, WorkedExampleWithTheDefaultConfiguration) {
  const std::string a = "The only thing we have to fear is fe";  // 36 characters
  const std::string b = "ar itself. -- FD";                      // 16 characters
  // The one skipped line is the opening "*". The quote ends at the second "*", so "next" must not
  // show up in any bulletin.
  const Body body =
      writeBody(testing::defaultBoardConfig(), "*\r\n" + a + "\r\n" + b + "\r\n*\r\nnext\r\n", 1);
  const std::string lineA = " " + quoteAnsiColour + a + "\r\n";
  const std::string lineB = " " + quoteAnsiColour + b + "\r\n";
  // The sizes are checked against plain numbers, so a slip in the expected strings themselves is
  // noticed too: 1 blank + 10 colour bytes + 36 characters + CR LF = 49.
  EXPECT_EQ(lineA.size(), 49u);
  EXPECT_EQ(lineB.size(), 29u);
  EXPECT_EQ(separatorAnsi.size(), 91u);
  EXPECT_EQ(promptAnsi.size(), 65u);
  EXPECT_EQ(body.ansi, lineA + lineB + separatorAnsi + promptAnsi);
  EXPECT_EQ(body.avatar, " " + quoteAvatarColour + a + "\r\n" + " " + quoteAvatarColour + b + "\r\n" +
                             separatorAvatar + promptAvatar);
  // The AVATAR colour code takes 3 bytes, so the first line is 1 + 3 + 36 + 2 = 42.
  EXPECT_EQ(body.avatar.size(), 42u + 22 + 10 + 58);
  // The ASCII lines carry neither a colour code nor the leading blank that the other two have.
  EXPECT_EQ(body.ascii, a + "\r\n" + b + "\r\n" + separatorAscii + promptAscii);
  EXPECT_EQ(body.ascii.size(), 38u + 18 + 81 + 55);
  EXPECT_EQ(body.transcript,
            (std::vector<std::string>{"Writing Quote to Output Files.", "Closing up the Output Files."}));
}

// A write that fails ends the run before the closing line, as it fails at the line it writes.
TEST(BulletinBody, AFailedWriteIsReportedBeforeTheClosingLine) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  dir.write("PITHY.BBS", "*\r\nq\r\n*\r\n");
  TestConsole t;
  GeneratorRun run(t.console());
  run.config = testing::defaultBoardConfig();
  run.ansiBulletin = std::make_unique<ReplacementFile>("B.ANS");
  // On Linux every write to /dev/full fails as on a full disk, which makes just one of the three
  // bulletins fail.
  run.asciiBulletin = std::make_unique<ReplacementFile>("/dev/full");
  run.avatarBulletin = std::make_unique<ReplacementFile>("B.AVT");
  run.quoteFile = std::make_unique<QuoteFile>("PITHY.BBS");
  readQuoteLine(*run.quoteFile);
  try {
    writeBulletinBody(run);
    // This failure does not stop the test, so the transcript is still compared afterwards.
    ADD_FAILURE() << "wrote to a full device";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), errorWriteFailed);
  }
  // The missing "Closing up the Output Files." shows that the error surfaced inside the body, not
  // at a later finish or commit.
  EXPECT_EQ(t.transcriptLines(), std::vector<std::string>{"Writing Quote to Output Files."});
}

struct QuoteCase {
  const char* name;
  std::string quotes;
  int skipLines;
  // Given as they stand after any cut, without colour codes or line ends; an empty list means that
  // the body starts at the separator line.
  std::vector<std::string> lines;  // the quote lines that reach the bulletins
};

// Googletest finds this by argument type, so it has to stay in the namespace of QuoteCase;
// failures then show the row's name.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class BulletinQuoteLines : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(BulletinQuoteLines, AreCopiedUpToTheNextSeparatorLine) {
  const QuoteCase& c = GetParam();
  const Body body = writeBody(testing::defaultBoardConfig(), c.quotes, c.skipLines);
  std::string ansi, avatar, ascii;
  for (const std::string& line : c.lines) {
    // Each quote line repeats the blank and the colour code, an empty line included.
    ansi += " " + quoteAnsiColour + line + "\r\n";
    avatar += " " + quoteAvatarColour + line + "\r\n";
    ascii += line + "\r\n";
  }
  EXPECT_EQ(body.ansi, ansi + separatorAnsi + promptAnsi);
  EXPECT_EQ(body.avatar, avatar + separatorAvatar + promptAvatar);
  EXPECT_EQ(body.ascii, ascii + separatorAscii + promptAscii);
}

// End of text and Ctrl-Z close a quote just as a separator line does, and a last line without CR
// LF still gets one in the bulletins. In "\x1Alost" the hex escape stops at the l, which is no hex
// digit; a text starting with a to f would be swallowed into it.
INSTANTIATE_TEST_SUITE_P(
    Table, BulletinQuoteLines,
    ::testing::Values(
        QuoteCase{"emptyFirstLine", "*\r\n\r\nafter\r\n*\r\n", 1, {"", "after"}},
        QuoteCase{"lastQuoteWithoutSeparator", "*\r\none\r\ntwo", 1, {"one", "two"}},
        QuoteCase{"handedTheFileAtASeparatorLine", "*\r\none\r\n", 0, {}},
        QuoteCase{"emptyFileAfterFallback", "", 0, {}},
        QuoteCase{"longLineCutTo80", "*\r\n" + std::string(100, 'x') + "\r\n*", 1, {std::string(80, 'x')}},
        QuoteCase{"codesPassUnchanged",
                  "*\r\n\x1B[5mBlink\x16\x01\x0E\x01\r\n*",
                  1,
                  {"\x1B[5mBlink\x16\x01\x0E\x01"}},
        QuoteCase{"ctrlZEndsTheQuote", "*\r\nkept\r\n\x1Alost\r\n*", 1, {"kept"}},
        QuoteCase{"preambleBeforeTheFirstSeparator", "intro\r\n*\r\none\r\n", 0, {"intro"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PromptCase {
  const char* name;
  std::string text;
  bool pause;
  PromptPlacement placement;
  // Blanks, text and the closing pause code or blank, without the colour code and CR LF that the
  // test adds.
  std::string placed;  // X; "-" when no prompt line is written
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class BulletinPrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(BulletinPrompt, IsPlacedByItsPlacement) {
  const PromptCase& c = GetParam();
  ConfigRecord config = testing::defaultBoardConfig();
  config.promptText = c.text;
  config.pausePrompt = c.pause;
  config.promptPlacement = c.placement;
  // Skipping the only line leaves no quote text, so the body is just the separator line and the
  // prompt.
  const Body body = writeBody(config, "*\r\n", 1);
  // Without a prompt not even its colour code or an empty line may follow the separator line.
  if (c.placed == "-") {
    EXPECT_EQ(body.ansi, separatorAnsi);
    EXPECT_EQ(body.avatar, separatorAvatar);
    EXPECT_EQ(body.ascii, separatorAscii);
    return;
  }
  EXPECT_EQ(body.ansi, separatorAnsi + hexBytes("1B 5B 31 3B 33 33 3B 34 30 6D") + c.placed + "\r\n");
  EXPECT_EQ(body.avatar, separatorAvatar + hexBytes("16 01 0E") + c.placed + "\r\n");
  EXPECT_EQ(body.ascii, separatorAscii + c.placed + "\r\n");
}

const std::string text45(45, 'p');
const std::string text44(44, 'p');

// The closing character counts towards the width: 44 characters and the pause code make 45, and
// (80 - 45) / 2 rounds down to 17. A text of 45 gets no closing character, so it has the same 17
// blanks. Right placement gives 80 - 6 = 74 for "Go on" with its code.
INSTANTIATE_TEST_SUITE_P(
    Table, BulletinPrompt,
    ::testing::Values(
        PromptCase{"leftHasNoLeadingBlank", "Go on", true, placeLeft, "Go on\x01"},
        PromptCase{"leftWithoutPauseEndsInABlank", "Go on", false, placeLeft, "Go on "},
        PromptCase{"centredEmptyText", "", true, placeCentred, std::string(39, ' ') + "\x01"},
        PromptCase{"centred45", text44, true, placeCentred, std::string(17, ' ') + text44 + "\x01"},
        PromptCase{"fullTextGetsNoPauseCode", text45, true, placeCentred, std::string(17, ' ') + text45},
        PromptCase{"rightIsAlways80Long", "Go on", true, placeRight, std::string(74, ' ') + "Go on\x01"},
        PromptCase{"rightFullText", text45, false, placeRight, std::string(35, ' ') + text45},
        PromptCase{"placementThreeWritesNoPrompt", "Go on", true, 3, "-"},
        PromptCase{"placement255WritesNoPrompt", "Go on", true, 255, "-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BulletinBody, ColoursAboveFifteenUseTheirLowBitsInAnsiAndStayInAvatar) {
  ConfigRecord config = testing::defaultBoardConfig();
  config.quoteColour = 0x1E;      // yellow on blue as an attribute
  config.separatorColour = 0x8B;  // blinking light cyan
  // Placement 3 writes no prompt, which leaves only the two colours under test.
  config.promptPlacement = 3;
  const Body body = writeBody(config, "*\r\nq\r\n*", 1);
  // 1E hex keeps its low four bits, 14: intensity 1 and hue 3, so 1;33 with the background still
  // 40. 8B hex becomes 11, so 1;36. The AVATAR bytes below hold 1E and 8B whole.
  EXPECT_EQ(body.ansi, hexBytes("20 1B 5B 31 3B 33 33 3B 34 30 6D") + "q\r\n" +
                           hexBytes("1B 5B 31 3B 33 36 3B 34 30 6D") + std::string(79, '\xC4') + "\r\n");
  EXPECT_EQ(body.avatar, hexBytes("20 16 01 1E") + "q\r\n" + hexBytes("16 01 8B 16 19 01 C4 4F 0D 0A"));
}

// Each entry is ESC "[", the intensity, ";3", the ANSI hue, ";40m"; the PC bits blue 1, green 2
// and red 4 are the ANSI bits red 1, green 2 and blue 4 swapped end for end.
TEST(BulletinBody, ColourTableFollowsThePcAttributeOrder) {
  for (unsigned colour = 0; colour < 16; ++colour) {
    const unsigned pc = colour & 7;
    // For colour 4 only the last term counts: 4 >> 2 = 1, so the entry is ESC "[0;31;40m". Bit 2
    // keeps its place.
    const unsigned ansiHue = ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
    const std::string expected =
        "\x1B[" + std::to_string(colour >> 3) + ";3" + std::to_string(ansiHue) + ";40m";
    EXPECT_EQ(ansiColourTable[colour], expected) << colour;
    // Numbers 16 to 31 must give the same entries as 0 to 15, so the lookup may not run past the
    // sixteen.
    EXPECT_EQ(ansiColourEscape(static_cast<ColourNumber>(colour + 16)), expected) << colour + 16;
  }
}

TEST(BulletinBody, CentreAndRightAlignCountTheirBlanks) {
  struct Case {
    std::size_t length;
    std::int16_t width;
    std::size_t centred, right;  // leading blanks
  };
  // Centring halves the free room and rounds down: (80 - 45) / 2 = 17. A width that is zero,
  // negative or no larger than the length gives no blanks and leaves the text whole.
  const Case table[] = {
      {1, 80, 39, 79}, {26, 80, 27, 54}, {45, 80, 17, 35}, {79, 80, 0, 1}, {80, 80, 0, 0},
      {81, 80, 0, 0},  {83, 80, 0, 0},   {10, 0, 0, 0},    {10, -5, 0, 0}, {10, 300, 145, 290},
  };
  for (const Case& c : table) {
    const std::string text(c.length, 't');
    const ShortString<255> centred = centreText(text, c.width);
    const ShortString<255> right = rightAlignText(text, c.width);
    // The result holds at most 255 characters and is cut at its end: 10 characters right-aligned
    // in 300 need 290 blanks, so only blanks remain, while centring takes 145 and keeps the text.
    const auto expect = [&](std::size_t blanks) { return (std::string(blanks, ' ') + text).substr(0, 255); };
    EXPECT_EQ(centred.str(), expect(c.centred)) << c.length << " in " << c.width;
    EXPECT_EQ(right.str(), expect(c.right)) << c.length << " in " << c.width;
  }
  EXPECT_EQ(rightAlignText("abc", 300).str(), std::string(255, ' ')) << "cut to 255";
}

}  // namespace
}  // namespace pithy
