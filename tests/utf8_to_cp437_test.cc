// SPDX-License-Identifier: MIT
// UTF-8 into code page 437: letters the code page has become its bytes, typographic punctuation
// its plain form, other Latin letters their plain letter, the rest "?"; nothing becomes a control
// byte, a line end or a "*" at the start of a line; text cut anywhere converts the same.
#include "common/utf8_to_cp437.h"

#include "common/cp437.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/hex_bytes.h"

namespace pithy {
namespace {

using testing::hexBytes;

TEST(Utf8ToCp437, ConvertsEachKindOfCharacter) {
  // Each pair is UTF-8 input and the bytes expected. A combining mark joins the letter before it
  // when the code page has the result (e plus U+0301 gives 0x82) and is otherwise dropped, as for
  // s plus U+030C. A zero-width character vanishes, except that before a star opening a line it
  // leaves a space, so the star cannot become a separator. String literals are split after an
  // escape where a following hex digit, such as the d of "double", would be read into it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain ASCII, controls too\x1B\t\r\n", "plain ASCII, controls too\x1B\t\r\n"},
      {"Caf\xC3\xA9 na\xC3\xAF"
       "ve \xC3\x85"
       "ngstr\xC3\xB6m \xC3\x9F \xC2\xBD \xC2\xB0",
       "Caf\x82 na\x8B"
       "ve \x8F"
       "ngstr\x94m \xE1 \xAB \xF8"},
      {"\xE2\x80\x98quoted\xE2\x80\x99 \xE2\x80\x9C"
       "double\xE2\x80\x9D",
       "'quoted' \"double\""},
      {"a \xE2\x80\x93 b \xE2\x80\x94 c\xE2\x80\xA6", "a - b -- c..."},
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA \xC5\xA0"
       "koda \xC5\x92uvre \xC3\x80 \xC3\xB5",
       "L\xA2"
       "dz Skoda OEuvre A o"},
      {"\xC2\xA0no-break\xE2\x80\x89thin\xE2\x80\x8Bzero", " no-break thinzero"},
      {"e\xCC\x81 n\xCC\x83 u\xCC\x88 s\xCC\x8C", "\x82 \xA4 \x81 s"},
      {"\xE2\x94\x80\xE2\x95\x90\xE2\x96\x91", "\xC4\xCD\xB0"},
      {"\xF0\x9F\x98\x80 \xD0\x96 \xE2\x82\xAC \xC2\xA9 \xE2\x84\xA2", "? ? EUR (c) (TM)"},
      {"\xEF\xBB\xBFmid\xEF\xBB\xBF"
       "file",
       "midfile"},
      {"broken \xC3 and \xA9 stay", "broken \xC3 and \xA9 stay"},
      {"\xE2\x80\x8B*not a separator\r\n\xCC\x81*nor this", " *not a separator\r\n *nor this"},
      {"*\xE2\x80\x8B stays one", "* stays one"},
  };
  for (const auto& [utf8, cp437] : cases) EXPECT_EQ(utf8ToCp437(utf8), cp437) << utf8;
}

TEST(Utf8ToCp437, HasAFormExactlyForTheCharactersItDoesNotTurnIntoAQuestionMark) {
  for (char32_t c = 0x80; c < 0x30000; ++c) {
    // An empty form counts as shown too, since only "?" means that there is none.
    const bool shown = cp437FromUnicode(c).has_value() || cp437Form(c).view() != "?";
    ASSERT_EQ(hasCp437Form(c), shown) << std::hex << static_cast<unsigned>(c);
    const Cp437FormFacts facts = cp437FormFacts(c);
    const Cp437Form whole = cp437Form(c);
    const std::string_view form = whole.view();
    ASSERT_EQ(facts.length, form.size()) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(facts.highByte, std::any_of(form.begin(), form.end(), [](char b) { return (b & 0x80) != 0; }));
    // 0xC2 to 0xF4 are the bytes that can open a multi-byte UTF-8 sequence. Without the cast, a
    // byte such as 0xC4 would be negative where char is signed and miss the range.
    ASSERT_EQ(facts.utf8Lead, std::any_of(form.begin(), form.end(), [](char b) {
                return static_cast<std::uint8_t>(b) >= 0xC2 && static_cast<std::uint8_t>(b) <= 0xF4;
              }));
  }
}

TEST(Utf8ToCp437, NoCharacterBecomesAControlByteALineEndOrAStar) {
  for (char32_t c = 0x80; c < 0x30000; ++c) {
    const Cp437Form form = cp437Form(c);
    for (const char byte : form.view()) {
      const auto b = static_cast<unsigned char>(byte);
      ASSERT_TRUE(b >= 0x20 && b != 0x7F && b != '*') << std::hex << static_cast<unsigned>(c);
    }
  }
}

TEST(Utf8ToCp437, TextCutAnywhereConvertsTheSame) {
  // Mixes sequences of two, three and four bytes with a combining mark, and ends in a lead byte
  // that nothing completes.
  const std::string text = "Caf\xC3\xA9\r\n\xE2\x80\x94 e\xCC\x81 \xF0\x9F\x98\x80 \xE2\x80\x8B*x \xC3";
  const std::string whole = utf8ToCp437(text);
  // Both ends are included, so either piece may be empty. Cut 4 splits the two bytes of the first
  // accented letter; cut 12 parts the e from its combining mark.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Utf8ToCp437 converter;
    std::string out;
    converter.convert(std::string_view(text).substr(0, cut), out);
    converter.convert(std::string_view(text).substr(cut), out);
    // Only here does the converter learn that no more bytes will follow the last 0xC3.
    converter.finish(out);
    EXPECT_EQ(out, whole) << "cut at " << cut;
  }
}

TEST(Utf8ToCp437, CountsWhatItConverts) {
  Utf8ToCp437 converter;
  std::string out;
  converter.convert("\xC3\xA9t\xC3\xA9 \xE2\x80\x94", out);
  converter.finish(out);
  // Characters are counted, not bytes: two accented letters and one dash make 3, though the dash
  // comes out as two bytes.
  EXPECT_EQ(converter.nonAsciiCharacters(), 3u);
  EXPECT_EQ(out, hexBytes("82 74 82 20 2D 2D"));
}

}  // namespace
}  // namespace pithy
