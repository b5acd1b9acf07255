// SPDX-License-Identifier: MIT
// The byte layout of PITHY.CFG: every field at its offset, and damaged records read safely.
#include "common/config_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace pithy {
namespace {

// Neighbouring fields get different values, so that two swapped fields show up in the offsets
// test.
ConfigRecord sampleRecord() {
  ConfigRecord r;
  r.ansiPath = "C:\\BBS\\PITHY.ANS";
  r.asciiPath = "PITHY.ASC";
  r.avatarPath = "D:\\AVT\\PITHY.AVT";
  r.quoteDir = ".\\";
  r.randomPick = false;
  r.pausePrompt = true;
  r.promptText = "Press (ENTER) to Continue";
  r.promptPlacement = placeCentred;
  r.separatorColour = 11;
  r.promptColour = 14;
  r.quoteColour = 15;
  // 4200, with two different bytes, 0x68 and 0x10, so that the byte order can be told.
  r.quoteCount = 0x1068;
  r.fancyScreens = true;
  return r;
}

TEST(ConfigRecord, EncodesEveryFieldAtItsOffset) {
  const ConfigBytes bytes = encodeConfigRecord(sampleRecord());
  struct Expected {
    std::size_t offset;
    std::uint8_t value;
  };
  // A text field is a length byte followed by its characters, so the last character is at offset
  // plus length: the prompt at 166 has 25 bytes and ends at 191. The count is stored low byte
  // first.
  const Expected table[] = {
      {0, 16},    {1, 'C'},    {16, 'S'}, {41, 9},   {42, 'P'},   {82, 16},    {123, 2},
      {124, '.'}, {125, '\\'}, {164, 0},  {165, 1},  {166, 25},   {167, 'P'},  {191, 'e'},
      {212, 1},   {213, 11},   {214, 14}, {215, 15}, {216, 0x68}, {217, 0x10}, {218, 1},
  };
  for (const Expected& e : table) EXPECT_EQ(bytes[e.offset], e.value) << "offset " << e.offset;
  // Bytes behind each text are zero.
  EXPECT_EQ(bytes[17], 0);
  // The quote directory uses 123 to 125, so 126 is its first unused byte; 211 is the last byte of
  // the prompt field, 166 + 45.
  EXPECT_EQ(bytes[126], 0);
  EXPECT_EQ(bytes[211], 0);
}

TEST(ConfigRecord, DecodesWhatItEncodes) {
  const ConfigRecord original = sampleRecord();
  const ConfigBytes bytes = encodeConfigRecord(original);
  // A round trip alone would also pass if both directions misplaced a field alike; the offsets
  // test above rules that out.
  EXPECT_EQ(decodeConfigRecord(bytes), original);
  EXPECT_EQ(decodeConfigRecord(bytes).quoteCount, 4200);
}

TEST(ConfigRecord, LegacyLayoutIsTheFirst218Bytes) {
  const ConfigRecord original = sampleRecord();
  const ConfigBytes bytes = encodeConfigRecord(original);
  // A span of fixed extent requires the count given to equal that extent, so
  // legacyConfigRecordSize has to be 218. The one field left out is fancyScreens, at offset 218.
  const LegacyConfigRecord legacy =
      decodeLegacyConfigRecord(std::span<const std::uint8_t, legacyConfigRecordSize>(bytes.data(), 218));
  EXPECT_EQ(legacy, static_cast<const LegacyConfigRecord&>(original));
}

TEST(ConfigRecord, TextIsTheFirstLBytesWhateverFollows) {
  ConfigBytes bytes{};
  // The filler is not zero, so a decoder that looked for a terminator in place of the length would
  // return more than "xxx".
  std::fill(bytes.begin(), bytes.end(), 'x');
  bytes[0] = 3;
  bytes[41] = 0;
  bytes[166] = 45;
  const ConfigRecord r = decodeConfigRecord(bytes);
  EXPECT_EQ(r.ansiPath.view(), "xxx");
  EXPECT_TRUE(r.asciiPath.empty());
  EXPECT_EQ(r.promptText.length(), 45u);
}

TEST(ConfigRecord, DamagedRecordStaysInsideEachField) {
  // Every byte is distinct by position, every length byte says 255: each text must be cut to its
  // own field's bytes and never reach into the next field.
  ConfigBytes bytes{};
  // Each byte equals its own offset, which fits in a byte since the record ends before 256. The
  // prompt text must then run from 167 to 211.
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  for (std::size_t offset : {0u, 41u, 82u, 123u, 166u}) bytes[offset] = 255;
  bytes[164] = 2;
  bytes[165] = 255;
  bytes[218] = 7;
  const ConfigRecord r = decodeConfigRecord(bytes);
  const struct {
    std::string_view text;
    std::size_t offset;
    std::size_t capacity;
  } fields[] = {{r.ansiPath.view(), 0, 40},
                {r.asciiPath.view(), 41, 40},
                {r.avatarPath.view(), 82, 40},
                {r.quoteDir.view(), 123, 40},
                {r.promptText.view(), 166, 45}};
  for (const auto& f : fields) {
    // ASSERT, not EXPECT: front and back of an empty view are undefined, so the test has to stop
    // here if a text is missing.
    ASSERT_EQ(f.text.size(), f.capacity);
    EXPECT_EQ(static_cast<std::uint8_t>(f.text.front()), static_cast<std::uint8_t>(f.offset + 1));
    EXPECT_EQ(static_cast<std::uint8_t>(f.text.back()), static_cast<std::uint8_t>(f.offset + f.capacity));
  }
  // Odd booleans are kept as the bytes they were, and read as set.
  EXPECT_EQ(r.randomPick.raw, 2);
  EXPECT_EQ(r.pausePrompt.raw, 255);
  EXPECT_TRUE(static_cast<bool>(r.fancyScreens));
  EXPECT_EQ(encodeConfigRecord(r)[218], 7);
  // Re-encoding stores each length within its capacity.
  const ConfigBytes again = encodeConfigRecord(r);
  // The 255 read from the damaged record is not written back; the cut length is.
  EXPECT_EQ(again[0], 40);
  EXPECT_EQ(again[166], 45);
}

TEST(ConfigRecord, ColourNames) {
  EXPECT_EQ(colourName(0), "Black");
  EXPECT_EQ(colourName(7), "Gray");
  EXPECT_EQ(colourName(8), "LightBlack");
  EXPECT_EQ(colourName(13), "LightMagenta");
  EXPECT_EQ(colourName(15), "White");
  // Names exist for 0 to 15 only; any number above gives an empty text and no read past the table.
  EXPECT_EQ(colourName(16), "");
  EXPECT_EQ(colourName(255), "");
}

TEST(ShortString, CutsAtItsCapacity) {
  ShortString<5> s("abcdefgh");
  EXPECT_EQ(s.view(), "abcde");
  s.assign("ab");
  // Only three of the five bytes are free after "ab", so append takes "cde" and drops the rest.
  s.append("cdefg");
  EXPECT_EQ(s.view(), "abcde");
  s.append('z');
  EXPECT_EQ(s.view(), "abcde");
  // Removing the e frees one place, so the z that was dropped before now fits.
  s.removeLast();
  s.append('z');
  EXPECT_EQ(s.view(), "abcdz");
}

}  // namespace
}  // namespace pithy
