// SPDX-License-Identifier: MIT
// The byte searches, each kernel this processor runs against the byte-by-byte rule: a table of
// matches placed on both sides of every width a kernel works in (16, 32 and 64 bytes, and the
// groups of four), at every alignment of the start, with bytes around the searched ones that
// would match were they read, and marks inside lines around a mark at a line start; then random
// searches over an alphabet of the sought bytes and their neighbours.
#include "common/byte_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace pithy {
namespace {

constexpr char cr = '\r';
constexpr char lf = '\n';
constexpr char ctrlZ = '\x1A';

class ByteSearchKernels : public ::testing::TestWithParam<std::size_t> {
 protected:
  const ByteSearchKernel& kernel() const { return byteSearchKernels()[GetParam()]; }
  const ByteSearchKernel& rule() const { return byteSearchKernels().back(); }
};

std::string kernelName(const ::testing::TestParamInfo<std::size_t>& info) {
  std::string name;
  for (const char c : std::string(byteSearchKernels()[info.param].name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

// The search of `length` bytes of filler starting `offset` bytes into a buffer aligned to 64,
// with `byte` written at each of `places`, and the bytes before and after the search set to
// `outside` (which the search must never see).
struct Layout {
  std::size_t offset;
  std::size_t length;
  std::vector<std::size_t> places;
};

class Buffer {
 public:
  Buffer(const Layout& layout, char filler, char byte, char outside)
      : storage_(std::make_unique<Block[]>(blocksFor(layout))) {
    char* base = storage_[0].bytes;
    std::fill(base, base + blocksFor(layout) * sizeof(Block), outside);
    from_ = base + 64 + layout.offset;
    to_ = from_ + layout.length;
    std::fill(from_, to_, filler);
    for (const std::size_t place : layout.places) from_[place] = byte;
  }
  const char* from() const { return from_; }
  const char* to() const { return to_; }
  std::size_t at(const char* found) const { return static_cast<std::size_t>(found - from_); }

 private:
  struct alignas(64) Block {
    char bytes[64];
  };
  static std::size_t blocksFor(const Layout& layout) { return (layout.offset + layout.length) / 64 + 3; }
  std::unique_ptr<Block[]> storage_;
  char* from_;
  char* to_;
};

std::vector<Layout> edgeLayouts() {
  std::vector<Layout> layouts;
  const std::size_t lengths[] = {0,  1,   15,  16,  17,  31,  32,  33,  63,  64,
                                 65, 127, 128, 129, 255, 256, 257, 300, 1000};
  for (const std::size_t offset : {0, 1, 7, 15, 16, 31, 33, 63}) {
    for (const std::size_t length : lengths) {
      layouts.push_back({offset, length, {}});
      for (std::size_t place = 0; place < length; ++place) {
        const std::size_t inBlock = (offset + place) % 64;
        const bool edge = place < 2 || place + 2 >= length || inBlock % 16 <= 1 || inBlock % 16 == 15;
        if (edge) layouts.push_back({offset, length, {place}});
      }
      if (length >= 2) layouts.push_back({offset, length, {length - 1, length - 2}});
    }
  }
  return layouts;
}

std::size_t firstPlace(const Layout& layout) {
  std::size_t first = layout.length;
  for (const std::size_t place : layout.places) first = std::min(first, place);
  return first;
}

TEST_P(ByteSearchKernels, FindsTheFirstOfTheSetAtEveryEdge) {
  const ByteSet lineEnds{cr, lf, ctrlZ};
  for (const Layout& layout : edgeLayouts()) {
    for (const char byte : {cr, lf, ctrlZ}) {
      const Buffer buffer(layout, 'q', byte, lf);
      const std::size_t found = buffer.at(kernel().firstOf(buffer.from(), buffer.to(), lineEnds));
      ASSERT_EQ(found, firstPlace(layout))
          << "offset " << layout.offset << " length " << layout.length << " byte " << int(byte);
    }
  }
}

TEST_P(ByteSearchKernels, FindsTheFirstByteOutsideTheRangeAtEveryEdge) {
  const AsciiRange plain{0x20, 0x7E};
  for (const Layout& layout : edgeLayouts()) {
    for (const char byte : {'\x1F', '\x7F', '\x80', '\xFF', '\t', '\0'}) {
      const Buffer buffer(layout, 'q', byte, '\x01');
      const std::size_t found = buffer.at(kernel().firstOutside(buffer.from(), buffer.to(), plain));
      ASSERT_EQ(found, firstPlace(layout)) << "offset " << layout.offset << " length " << layout.length
                                           << " byte " << int(static_cast<unsigned char>(byte));
    }
  }
}

// A "*" inside a line is passed over and one after a CR or LF is found, at every edge; at the
// start of the search the caller says whether a line starts there.
TEST_P(ByteSearchKernels, FindsTheMarkAtALineStartAtEveryEdge) {
  for (const Layout& layout : edgeLayouts()) {
    if (layout.places.size() != 1 || layout.places[0] + 1 >= layout.length) continue;
    const std::size_t place = layout.places[0];
    for (const char before : {'\r', '\n', 'x'}) {
      Buffer buffer(layout, '*', '*', '\n');  // stars everywhere, none at a line start
      char* const bytes = const_cast<char*>(buffer.from());
      std::fill(bytes, bytes + layout.length, 'x');
      for (std::size_t i = 0; i < layout.length; i += 2) bytes[i] = '*';
      bytes[place] = before;
      bytes[place + 1] = '*';
      const bool found = before != 'x';
      for (const bool fromStartsLine : {false, true}) {
        const std::size_t expected = fromStartsLine && bytes[0] == '*' ? 0
                                     : found                           ? place + 1
                                                                       : layout.length;
        EXPECT_EQ(
            buffer.at(kernel().firstAtLineStart(buffer.from(), buffer.to(), '*', ctrlZ, fromStartsLine)),
            expected)
            << "offset " << layout.offset << " length " << layout.length << " place " << place << " before "
            << int(before) << " fromStartsLine " << fromStartsLine;
      }
      bytes[place] = ctrlZ;  // a stop ends the search wherever it stands
      EXPECT_EQ(buffer.at(kernel().firstAtLineStart(buffer.from(), buffer.to(), '*', ctrlZ, false)), place);
    }
  }
}

// The values of a set and the bytes of a range's edges, each with the values beside it.
TEST_P(ByteSearchKernels, TellsEachValueFromItsNeighbours) {
  struct Case {
    ByteSet set;
    std::string bytes;
    std::size_t expected;
  };
  const Case table[] = {
      {{'*', ctrlZ}, std::string(40, ')') + "+\x19\x1B\x3A\x0A*", 45},
      {{'*', ctrlZ}, std::string(70, '\xAA') + "\x9A\x1A", 71},
      {{cr, lf}, "\x0B\x0C\x09\x0E\x8D\x8A" + std::string(30, ' ') + "\r", 36},
      {{'\0'}, std::string(33, '\x80') + std::string(1, '\0'), 33},
      {{'\xFF', '\x7F'}, std::string(17, '\xFE') + "\x7E\x80\xFF", 19},
      {{'a', 'b', 'c', 'd'}, std::string(64, 'e') + "d", 64},
  };
  for (const Case& c : table) {
    const char* from = c.bytes.data();
    EXPECT_EQ(kernel().firstOf(from, from + c.bytes.size(), c.set) - from, static_cast<long>(c.expected))
        << ::testing::PrintToString(c.bytes);
  }
  const AsciiRange ranges[] = {{0x20, 0x7E}, {0x20, 0x20}, {0x00, 0x7F}, {0x41, 0x5A}};
  for (const AsciiRange range : ranges) {
    for (int byte = 0; byte < 256; ++byte) {
      const std::string bytes = std::string(70, static_cast<char>(range.low)) + static_cast<char>(byte);
      const bool inside = range.contains(static_cast<unsigned char>(byte));
      EXPECT_EQ(kernel().firstOutside(bytes.data(), bytes.data() + bytes.size(), range) - bytes.data(),
                inside ? 71 : 70)
          << "range " << int(range.low) << "-" << int(range.high) << " byte " << byte;
    }
  }
}

// Searches of every length up to a few groups, at every start, over bytes that are mostly sought
// or next to one, compared with the rule; each in a heap block of its own size, where a read past
// either end is a fault under AddressSanitizer.
TEST_P(ByteSearchKernels, AgreesWithTheRuleOnRandomSearches) {
  std::mt19937 random(4650);
  const char alphabet[] = {'\r',   '\n',   '\x1A', '*', '\t', '\x0B', '\x0C', '\x0E',
                           '\x19', '\x1B', ')',    '+', ' ',  '~',    '\x7F', '\x80',
                           '\xFF', '\0',   'a',    'a', 'a',  'a',    'a',    'a'};
  for (int round = 0; round < 3000; ++round) {
    const std::size_t length = random() % (round < 2000 ? 80 : 700);
    const auto bytes = std::make_unique<char[]>(length + 1);
    const unsigned density = 1 + random() % 200;  // one in `density` bytes from the whole alphabet
    for (std::size_t i = 0; i < length; ++i) {
      bytes[i] = random() % density == 0 ? alphabet[random() % sizeof alphabet] : 'a';
    }
    const char* from = bytes.get();
    const char* to = from + length;
    std::vector<char> values;
    for (std::size_t n = 1 + random() % ByteSet::capacity; values.size() < n;) {
      values.push_back(alphabet[random() % (sizeof alphabet - 6)]);
    }
    ByteSet set{};
    switch (values.size()) {
      case 1: set = ByteSet{values[0]}; break;
      case 2: set = ByteSet{values[0], values[1]}; break;
      case 3: set = ByteSet{values[0], values[1], values[2]}; break;
      default: set = ByteSet{values[0], values[1], values[2], values[3]}; break;
    }
    const auto low = static_cast<unsigned char>(random() % 0x80);
    const AsciiRange range{low, static_cast<unsigned char>(low + random() % (0x80 - low))};
    const std::size_t start = length == 0 ? 0 : random() % length;
    ASSERT_EQ(kernel().firstOf(from + start, to, set), rule().firstOf(from + start, to, set))
        << "round " << round << " length " << length << " start " << start;
    const char mark = alphabet[random() % sizeof alphabet];
    const char stop = alphabet[random() % sizeof alphabet];
    const bool fromStartsLine = random() % 2 == 0;
    ASSERT_EQ(kernel().firstAtLineStart(from + start, to, mark, stop, fromStartsLine),
              rule().firstAtLineStart(from + start, to, mark, stop, fromStartsLine))
        << "round " << round << " length " << length << " start " << start << " mark " << int(mark)
        << " stop " << int(stop);
    ASSERT_EQ(kernel().firstOutside(from + start, to, range), rule().firstOutside(from + start, to, range))
        << "round " << round << " length " << length << " start " << start << " range " << int(range.low)
        << "-" << int(range.high);
  }
}

INSTANTIATE_TEST_SUITE_P(ByteSearch, ByteSearchKernels,
                         ::testing::Range<std::size_t>(0, byteSearchKernels().size()), kernelName);

// The searches the programs make use the first kernel, the best this processor runs.
TEST(ByteSearch, UsesTheFirstKernel) {
  const std::string bytes = std::string(100, 'x') + "\r\n";
  EXPECT_EQ(findFirstOf(bytes.data(), bytes.data() + bytes.size(), ByteSet{lf, cr}) - bytes.data(), 100);
  EXPECT_EQ(findFirstOutside(bytes.data(), bytes.data() + bytes.size(), AsciiRange{'x', 'x'}) - bytes.data(),
            100);
  EXPECT_STREQ(byteSearchKernels().back().name, "bytewise");
}

}  // namespace
}  // namespace pithy
