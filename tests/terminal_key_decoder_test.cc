// SPDX-License-Identifier: MIT
// The terminal key decoder: every key sequence terminals send, the lone Escape, Enter and
// Backspace in their two forms, UTF-8 characters, and input split or bunched in any way.
#include "common/host/posix/terminal_key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pithy {
namespace {

using Keys = std::vector<int>;

// One row of the tables below: bytes as a terminal sends them and the PC key codes they must give.
// A plain key is one number, its character code. An extended key is two, a 0 and then the scan
// code, so the Up arrow is {0, 72} and one key press adds two entries to the list.
struct KeyCase {
  const char* name;
  // A std::string and not a const char*, because the input may hold a NUL: the NulIsCtrlAt row
  // passes std::string(1, '\0'), which a literal would cut to nothing.
  std::string bytes;
  Keys keys;  // after the bytes and, if the decoder still waits, a timeout
};

// GoogleTest finds this overload by argument type and prints the row's name in a failure instead
// of a dump of its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Takes keys until next() has none. An empty result does not mean that the decoder is idle: an ESC
// that may open a sequence is held back until more bytes or a timeout settle it.
Keys drain(KeyDecoder& decoder) {
  Keys keys;
  while (const auto key = decoder.next()) keys.push_back(*key);
  return keys;
}

// Feeds all the bytes in one call and lets the wait run out only if something is still open. For
// "\x1b" the first drain gives nothing, timeout() releases the Escape and the second drain returns
// 27.
Keys decodeAtOnce(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes);
  Keys keys = drain(decoder);
  if (decoder.waitingForMore()) {
    decoder.timeout();
    const Keys rest = drain(decoder);
    keys.insert(keys.end(), rest.begin(), rest.end());
  }
  // A timeout has to settle whatever was open, or the caller would go on waiting for the rest of a
  // sequence that never comes.
  EXPECT_FALSE(decoder.waitingForMore());
  return keys;
}

// Drains after each byte, so a sequence has to survive several feeds. The timeout comes only after
// the last byte: "\x1b[A" must give nothing twice and then 0, 72.
Keys decodeByteByByte(const std::string& bytes) {
  KeyDecoder decoder;
  Keys keys;
  for (char c : bytes) {
    decoder.feed(std::string_view(&c, 1));
    const Keys some = drain(decoder);
    keys.insert(keys.end(), some.begin(), some.end());
  }
  if (decoder.waitingForMore()) decoder.timeout();
  const Keys rest = drain(decoder);
  keys.insert(keys.end(), rest.begin(), rest.end());
  return keys;
}

class KeyDecoding : public ::testing::TestWithParam<KeyCase> {};

// One expected list serves both ways of feeding, so a result that depends on where a read happens
// to split the input fails here.
TEST_P(KeyDecoding, GivesThePcKeysWhetherTheBytesComeAtOnceOrOneByOne) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(decodeAtOnce(c.bytes), c.keys);
  EXPECT_EQ(decodeByteByByte(c.bytes), c.keys);
}

// One key has several spellings: Up comes as ESC [ A or ESC O A, and Home also as ESC [ 1 ~ or ESC
// [ 7 ~. Modifiers are read and dropped, so ESC [ 1 ; 5 C is plain Right, {0, 77}. The last
// argument names the tests after the rows; GoogleTest would number them otherwise.
INSTANTIATE_TEST_SUITE_P(
    ExtendedKeys, KeyDecoding,
    ::testing::Values(KeyCase{"CsiUp", "\x1b[A", {0, 72}}, KeyCase{"CsiDown", "\x1b[B", {0, 80}},
                      KeyCase{"CsiRight", "\x1b[C", {0, 77}}, KeyCase{"CsiLeft", "\x1b[D", {0, 75}},
                      KeyCase{"CsiHome", "\x1b[H", {0, 71}}, KeyCase{"CsiEnd", "\x1b[F", {0, 79}},
                      KeyCase{"Ss3Up", "\x1bOA", {0, 72}}, KeyCase{"Ss3Down", "\x1bOB", {0, 80}},
                      KeyCase{"Ss3Right", "\x1bOC", {0, 77}}, KeyCase{"Ss3Left", "\x1bOD", {0, 75}},
                      KeyCase{"Ss3Home", "\x1bOH", {0, 71}}, KeyCase{"Ss3End", "\x1bOF", {0, 79}},
                      KeyCase{"TildeHome", "\x1b[1~", {0, 71}}, KeyCase{"TildeInsert", "\x1b[2~", {0, 82}},
                      KeyCase{"TildeDelete", "\x1b[3~", {0, 83}}, KeyCase{"TildeEnd", "\x1b[4~", {0, 79}},
                      KeyCase{"TildePageUp", "\x1b[5~", {0, 73}},
                      KeyCase{"TildePageDown", "\x1b[6~", {0, 81}}, KeyCase{"RxvtHome", "\x1b[7~", {0, 71}},
                      KeyCase{"RxvtEnd", "\x1b[8~", {0, 79}}, KeyCase{"Ss3F1", "\x1bOP", {0, 59}},
                      KeyCase{"Ss3F2", "\x1bOQ", {0, 60}}, KeyCase{"Ss3F3", "\x1bOR", {0, 61}},
                      KeyCase{"Ss3F4", "\x1bOS", {0, 62}}, KeyCase{"TildeF1", "\x1b[11~", {0, 59}},
                      KeyCase{"TildeF2", "\x1b[12~", {0, 60}}, KeyCase{"TildeF3", "\x1b[13~", {0, 61}},
                      KeyCase{"TildeF4", "\x1b[14~", {0, 62}}, KeyCase{"TildeF5", "\x1b[15~", {0, 63}},
                      KeyCase{"TildeF6", "\x1b[17~", {0, 64}}, KeyCase{"TildeF7", "\x1b[18~", {0, 65}},
                      KeyCase{"TildeF8", "\x1b[19~", {0, 66}}, KeyCase{"TildeF9", "\x1b[20~", {0, 67}},
                      KeyCase{"TildeF10", "\x1b[21~", {0, 68}}, KeyCase{"LinuxConsoleF1", "\x1b[[A", {0, 59}},
                      KeyCase{"LinuxConsoleF5", "\x1b[[E", {0, 63}},
                      KeyCase{"ModifiedRightIsRight", "\x1b[1;5C", {0, 77}},
                      KeyCase{"ModifiedDeleteIsDelete", "\x1b[3;2~", {0, 83}},
                      KeyCase{"ModifiedF1IsF1", "\x1b[1;2P", {0, 59}}),
    [](const auto& info) { return std::string(info.param.name); });

// A character is given as its code page 437 byte: C3 A9 (U+00E9) is 0x82. U+20AC has no such byte
// and gives nothing, and neither does U+2190, whose byte 0x1B would read as Escape. A broken
// sequence loses only its own bytes: after C3 the "(" is still a key. The split literals keep a
// following "b" out of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    PlainKeys, KeyDecoding,
    ::testing::Values(KeyCase{"CarriageReturnIsEnter", "\r", {13}}, KeyCase{"LineFeedIsEnter", "\n", {13}},
                      KeyCase{"DelIsBackspace", "\x7f", {8}}, KeyCase{"CtrlHIsBackspace", "\b", {8}},
                      KeyCase{"Letters", "aZ9 ~", {'a', 'Z', '9', ' ', '~'}}, KeyCase{"Tab", "\t", {9}},
                      KeyCase{"CtrlZIsAKey", "\x1a", {26}},
                      KeyCase{"NulIsCtrlAt", std::string(1, '\0'), {0, 3}},
                      KeyCase{"KeypadEnter", "\x1bOM", {13}},
                      KeyCase{"KeypadDigitsAndSigns", "\x1bOp\x1bOy\x1bOk", {'0', '9', '+'}},
                      KeyCase{"Utf8WithCp437Code", "\xc3\xa9\xe2\x96\x91", {0x82, 0xB0}},
                      KeyCase{"Utf8WithoutCp437CodeGivesNothing",
                              "a\xe2\x82\xac"
                              "b",
                              {'a', 'b'}},
                      KeyCase{"GlyphOfAControlCodeGivesNothing",
                              "\xe2\x86\x90\xe2\x98\xba"
                              "x",
                              {'x'}},
                      KeyCase{"InvalidUtf8IsDropped", "\xc3(\x80\xff\xed\xa0\x80z", {'(', 'z'}},
                      KeyCase{"CutUtf8IsDropped", "\xe2\x96", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// These rows fix what an ambiguous ESC becomes. ESC [ followed by silence is two typed keys, {27,
// '['}, but ESC [ 1 ; 5 followed by silence is a broken sequence and gives nothing. A control byte
// or a new ESC inside a sequence drops what was open and is then read itself.
INSTANTIATE_TEST_SUITE_P(
    EscapeAndNoise, KeyDecoding,
    ::testing::Values(KeyCase{"LoneEscapeAfterTheWait", "\x1b", {27}},
                      KeyCase{"EscapeDoesNotSwallowTheNextKey", "\x1bx", {27, 'x'}},
                      KeyCase{"EscapeBeforeEnter", "\x1b\r", {27, 13}},
                      KeyCase{"TwoEscapes", "\x1b\x1b", {27, 27}},
                      KeyCase{"EscapeThenArrow", "\x1b\x1b[D", {27, 0, 75}},
                      KeyCase{"EscapeBracketTypedAlone", "\x1b[", {27, '['}},
                      KeyCase{"EscapeOTypedAlone", "\x1bO", {27, 'O'}},
                      KeyCase{"SeveralKeysInOneRead", "ab\x1b[C\x1bOD\r", {'a', 'b', 0, 77, 0, 75, 13}},
                      KeyCase{"UnknownSequenceDropped", "\x1b[24~\x1b[Zq", {'q'}},
                      KeyCase{"MouseAndFocusReportsDropped", "\x1b[<0;10;5M\x1b[I\x1b[Ok", {'k'}},
                      KeyCase{"SequenceCutByAControlByte", "\x1b[1\rx", {13, 'x'}},
                      KeyCase{"SequenceCutByEscape", "\x1b[1\x1b[A", {0, 72}},
                      KeyCase{"OverlongSequenceDropped", "\x1b[" + std::string(40, '1') + "~y", {'y'}},
                      KeyCase{"SequenceCutOffByTheWaitIsDropped", "\x1b[1;5", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A caller can use waitingForMore() to choose between a short wait and an endless one, so it must
// be true from the ESC to the final byte and false at once after it.
TEST(KeyDecoder, WaitsForMoreOnlyWhileASequenceIsOpen) {
  KeyDecoder decoder;
  decoder.feed("a");
  EXPECT_FALSE(decoder.waitingForMore());
  decoder.feed("\x1b");
  EXPECT_TRUE(decoder.waitingForMore());
  EXPECT_EQ(decoder.next(), std::optional<std::uint8_t>('a'));
  EXPECT_EQ(decoder.next(), std::nullopt);  // the ESC is held back, not yet a key
  decoder.feed("[");
  EXPECT_TRUE(decoder.waitingForMore());
  decoder.feed("B");
  EXPECT_FALSE(decoder.waitingForMore());
  EXPECT_EQ(drain(decoder), (Keys{0, 80}));
}

// Seven prefixes with 256 next bytes make 1792 fresh decoders. What the pair itself gives is not
// checked, only that a "q" afterwards is read as exactly one plain key.
TEST(KeyDecoder, EveryByteAfterAnyPrefixLeavesItUsable) {
  // Whatever came before, the decoder returns to reading plain keys.
  const std::string prefixes[] = {"\x1b", "\x1b[", "\x1bO", "\x1b[1;", "\x1b[[", "\xe2", "\xf0\x9f"};
  for (const std::string& prefix : prefixes) {
    for (int b = 0; b < 256; ++b) {
      KeyDecoder decoder;
      decoder.feed(prefix + static_cast<char>(b));
      // Called whether or not the decoder waits, so a timeout with nothing open must do no harm
      // either.
      decoder.timeout();
      drain(decoder);
      decoder.feed("q");
      EXPECT_EQ(drain(decoder), (Keys{'q'})) << "prefix " << prefix.size() << " bytes, byte " << b;
    }
  }
}

}  // namespace
}  // namespace pithy
