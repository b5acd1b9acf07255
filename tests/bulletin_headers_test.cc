// SPDX-License-Identifier: MIT
// The three bulletin headers byte for byte: their sizes, the worked title rows, their ends, and the
// 79 columns that every row shows on a caller's screen.
#include "common/bulletin_bytes.h"

#include <gtest/gtest.h>

#include <cctype>

#include "generator/generator_run.h"
#include "tests/support/hex_bytes.h"

namespace pithy {
namespace {

using testing::hexBytes;

// The three encodings differ in their colour and screen control bytes, so this value picks both
// the header builder and the rules by which screenWidths reads the result.
enum class Code { ansi, ascii, avatar };

std::string header(Code code, std::string_view credit) {
  switch (code) {
    case Code::ansi: return ansiBulletinHeader(productTitle, credit);
    case Code::ascii: return asciiBulletinHeader(productTitle, credit);
    case Code::avatar: return avatarBulletinHeader(productTitle, credit);
  }
  // Each enumerator returns inside the switch, so this is reached only by a value outside the
  // enum.
  return {};
}

// The columns each row reaches on a terminal that understands the bulletin's codes.
std::vector<std::size_t> screenWidths(std::string_view bytes, Code code) {
  // Starts with one row, so widths.back() is valid before the first LF.
  std::vector<std::size_t> widths(1, 0);
  std::size_t column = 0;
  auto put = [&](std::size_t count) {
    column += count;
    // A CR can send the cursor back over printed cells, so a row's width is the furthest column
    // reached, not the number of bytes put.
    widths.back() = std::max(widths.back(), column);
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      // LF opens a row but leaves column alone; only CR resets it, as on a terminal.
      widths.push_back(0);
    } else if (code == Code::ansi && c == '\x1B') {
      // Stops on the letter itself, and the loop's own ++i then steps past it. For 1B 5B 32 4A
      // that is the 4A, and no column is counted.
      while (i < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[i])))
        ++i;  // to the final letter
    } else if (code == Code::avatar && c == '\x0C') {
    } else if (code == Code::avatar && c == '\x16' && bytes[i + 1] == '\x01') {
      i += 2;
    } else if (code == Code::avatar && c == '\x16' && bytes[i + 1] == '\x19') {
      const auto patternLength = static_cast<std::size_t>(bytes[i + 2]);
      // The count follows the pattern. In 16 19 01 CD 4B the length is 1 and the count 0x4B, so 75
      // columns are added. The unsigned cast keeps counts above 127 from turning negative where
      // char is signed.
      put(patternLength * static_cast<unsigned char>(bytes[i + 3 + patternLength]));
      i += 3 + patternLength;
    } else {
      put(1);
    }
  }
  return widths;
}

struct SizeCase {
  Code code;
  std::size_t creditLength;
  std::size_t size;
};

TEST(BulletinHeaders, HaveTheirSizesWhateverTheCreditLine) {
  // ANSI is 6 + 109 + 126 + 126 + 111 = 478 and ASCII 81 + 81 + 81 + 83 = 326, since blanks pad
  // the credit to a fixed width. Avatar stores the padding as a one-byte count, so it grows by one
  // byte per credit byte, from 125 to 199 at the full 74.
  const SizeCase table[] = {
      {Code::ansi, 0, 478},   {Code::ansi, 1, 478},   {Code::ansi, 52, 478},   {Code::ansi, 74, 478},
      {Code::ascii, 0, 326},  {Code::ascii, 1, 326},  {Code::ascii, 52, 326},  {Code::ascii, 74, 326},
      {Code::avatar, 0, 125}, {Code::avatar, 1, 126}, {Code::avatar, 52, 177}, {Code::avatar, 74, 199},
  };
  for (const SizeCase& c : table) {
    EXPECT_EQ(header(c.code, std::string(c.creditLength, 'c')).size(), c.size)
        << static_cast<int>(c.code) << " credit " << c.creditLength;
  }
  EXPECT_EQ(header(Code::avatar, creditLine).size(), 125 + creditLine.size());
}

TEST(BulletinHeaders, EveryRowShows79ColumnsAndAnEmptyLineFollows) {
  for (Code code : {Code::ansi, Code::ascii, Code::avatar}) {
    for (std::size_t creditLength : {0, 26, 74}) {
      const std::string bytes = header(code, std::string(creditLength, 'c'));
      std::vector<std::size_t> expected = {79, 79, 79, 79, 0, 0};     // the box, the empty line, after it
      if (code != Code::ascii) expected.insert(expected.begin(), 0);  // the clear-screen line
      EXPECT_EQ(screenWidths(bytes, code), expected) << static_cast<int>(code) << " credit " << creditLength;
      // The first LF leaves the bottom row with the column still at 79, the CRs return it to 0,
      // and the last LF ends the empty line.
      EXPECT_EQ(bytes.substr(bytes.size() - 4), hexBytes("0A 0D 0D 0A"));
    }
  }
}

TEST(BulletinHeaders, TitleRowsAreTheWorkedExamples) {
  const std::string title(productTitle);
  const std::string ansi = header(Code::ansi, creditLine);
  EXPECT_EQ(ansi.substr(0, 6), hexBytes("1B 5B 32 4A 0D 0A"));
  // Skips the 6-byte clear-screen line and the 109-byte top row. The 26-byte title and 48 blanks
  // fill the 74-column field; the closing frame's colour code starts with 0 to drop the title's
  // bold.
  EXPECT_EQ(ansi.substr(6 + 109, 126),
            hexBytes("1B 5B 30 3B 33 34 3B 34 30 6D DE 1B 5B 34 34 3B 33 36 6D B3 20 1B 5B 31 3B 33 37 6D") +
                title + std::string(48, ' ') +
                hexBytes("1B 5B 30 3B 34 34 3B 33 36 6D B3 1B 5B 30 3B 33 34 3B 34 30 6D DD 0D 0A"));
  const std::string ascii = header(Code::ascii, creditLine);
  // Without half blocks at the sides the inside is two columns wider, hence 50 blanks: 1 + 1 + 26
  // + 50 + 1 = 79.
  EXPECT_EQ(ascii.substr(81, 81), hexBytes("B3 20") + title + std::string(50, ' ') + hexBytes("B3 0D 0A"));
  const std::string avatar = header(Code::avatar, creditLine);
  EXPECT_EQ(avatar.substr(0, 3), hexBytes("0C 0D 0A"));
  // Starts after 3 + 20 bytes. The repeat count 0x30 is the same 48 blanks that ANSI writes out.
  EXPECT_EQ(avatar.substr(23, 53), hexBytes("16 01 01 DE 16 01 13 B3 20 16 01 1F") + title +
                                       hexBytes("16 19 01 20 30 16 01 13 B3 16 01 01 DD 0D 0A"));
}

TEST(BulletinHeaders, EdgeRowsAreTheirTables) {
  const std::string ansi = header(Code::ansi, creditLine);
  EXPECT_EQ(ansi.substr(6, 109), hexBytes("1B 5B 30 3B 33 34 3B 34 30 6D DE 1B 5B 34 34 3B 33 36 6D D5") +
                                     std::string(75, '\xCD') +
                                     hexBytes("B8 1B 5B 30 3B 33 34 3B 34 30 6D DD 0D 0A"));
  // The bottom row is two bytes longer than the top one because it ends in 0A 0D 0D 0A instead of
  // 0D 0A.
  EXPECT_EQ(ansi.substr(478 - 111), hexBytes("1B 5B 30 3B 33 34 3B 34 30 6D DE 1B 5B 34 34 3B 33 36 6D D4") +
                                        std::string(75, '\xCD') +
                                        hexBytes("BE 1B 5B 30 3B 33 34 3B 34 30 6D DD 0A 0D 0D 0A"));
  const std::string ascii = header(Code::ascii, creditLine);
  EXPECT_EQ(ascii.substr(0, 81), hexBytes("D5") + std::string(77, '\xCD') + hexBytes("B8 0D 0A"));
  EXPECT_EQ(ascii.substr(326 - 83), hexBytes("D4") + std::string(77, '\xCD') + hexBytes("BE 0A 0D 0D 0A"));
  const std::string avatar = header(Code::avatar, creditLine);
  EXPECT_EQ(avatar.substr(3, 20), hexBytes("16 01 01 DE 16 01 13 D5 16 19 01 CD 4B B8 16 01 01 DD 0D 0A"));
  // Taken from the end, because the row's offset moves with the credit's length.
  EXPECT_EQ(avatar.substr(avatar.size() - 22),
            hexBytes("16 01 01 DE 16 01 13 D4 16 19 01 CD 4B BE 16 01 01 DD 0A 0D 0D 0A"));
}

TEST(BulletinHeaders, AvatarFillerIsARepeatCommandAlsoWhenItRepeatsNothing) {
  const std::string credit(74, 'c');
  const std::string avatar = header(Code::avatar, credit);
  // A 74-byte credit leaves nothing to pad, yet the command stays with count 00, which keeps the
  // size at exactly 125 plus the credit's length.
  EXPECT_NE(avatar.find(credit + hexBytes("16 19 01 20 00 16 01 13 B3")), std::string::npos);
}

}  // namespace
}  // namespace pithy
