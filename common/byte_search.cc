// SPDX-License-Identifier: MIT
// The portable kernels of the byte searches, and the choice of the one in use.
//
// The word kernel tests the bytes of a machine word at once by carries and borrows: in
// (x - 0x01..01) & ~x & 0x80..80 the top bit of the first zero byte of x is set, and of no byte
// before it (a later byte may be set by a borrow, but only the first set byte is ever read). The
// 16-byte kernel is written with the compiler's vector types, which become SSE2 on x86-64 and
// NEON on 64-bit ARM.
#include "common/byte_search.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/byte_search_kernels.h"

namespace pithy {
namespace byte_search {
namespace {

struct WordLanes {
  using Word = std::uintptr_t;
  using Vector = Word;
  static constexpr std::size_t width = sizeof(Word);
  static constexpr Word ones = ~Word{0} / 0xFF;
  static constexpr Word tops = ones * 0x80;
  static Word load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  static bool any(Word flags) { return flags != 0; }
  static std::size_t first(Word flags) { return firstFlaggedByte(flags); }
  static Word either(Word a, Word b) { return a | b; }
  // The top bit of every byte that is zero (exact up to the first).
  static Word zeros(Word x) { return (x - ones) & ~x & tops; }
  static Word spread(unsigned char value) { return ones * value; }
  static Word equal(Word x, Word spread) { return zeros(x ^ spread); }
};

const char* wordFirstOutside(const char* from, const char* to, AsciiRange range) {
  struct Test {
    WordLanes::Word low;
    WordLanes::Word belowTop;  // added to the low seven bits of a byte, sets the top bit above `high`
    WordLanes::Word operator()(const char* p) const {
      const WordLanes::Word w = WordLanes::load(p);
      const WordLanes::Word below = (w - low) & ~w & WordLanes::tops;
      const WordLanes::Word above = (((w & ~WordLanes::tops) + belowTop) | w) & WordLanes::tops;
      return below | above;
    }
    const char* byByte(const char* f, const char* t) const { return firstOutsideByByte(f, t, range); }
    AsciiRange range;
  };
  const Test test{WordLanes::ones * range.low, WordLanes::ones * (0x7F - range.high), range};
  return scan<WordLanes>(from, to, test);
}

using Bytes16 = unsigned char __attribute__((vector_size(16)));

struct Vector16Lanes {
  using Vector = Bytes16;
  static constexpr std::size_t width = 16;
  static Bytes16 load(const char* p) {
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static bool any(Bytes16 m) {
    std::uint64_t halves[2];
    std::memcpy(halves, &m, sizeof halves);
    return (halves[0] | halves[1]) != 0;
  }
  static std::size_t first(Bytes16 m) {
    std::uint64_t halves[2];
    std::memcpy(halves, &m, sizeof halves);
    return halves[0] != 0 ? firstFlaggedByte(halves[0]) : 8 + firstFlaggedByte(halves[1]);
  }
  static Bytes16 either(Bytes16 a, Bytes16 b) { return a | b; }
  static Bytes16 spread(unsigned char value) { return Bytes16{} + value; }
  static Bytes16 equal(Bytes16 x, Bytes16 spread) { return reinterpret_cast<Bytes16>(x == spread); }
};

const char* vector16FirstOutside(const char* from, const char* to, AsciiRange range) {
  struct Test {
    Bytes16 low;
    Bytes16 span;
    Bytes16 operator()(const char* p) const {
      return reinterpret_cast<Bytes16>(Vector16Lanes::load(p) - low > span);  // wraps below `low`
    }
    const char* byByte(const char* f, const char* t) const { return firstOutsideByByte(f, t, range); }
    AsciiRange range;
  };
  const Test test{Bytes16{} + range.low, Bytes16{} + static_cast<unsigned char>(range.high - range.low),
                  range};
  return scan<Vector16Lanes>(from, to, test);
}

// The kernels in use and for the tests, made once.
struct Kernels {
  std::vector<ByteSearchKernel> all;
  Kernels() {
    const auto add = [this](const ByteSearchKernel& kernel) {
      if (std::none_of(all.begin(), all.end(),
                       [&](const ByteSearchKernel& k) { return k.firstOf == kernel.firstOf; })) {
        all.push_back(kernel);
      }
    };
    for (const ByteSearchKernel& kernel : processorKernels()) add(kernel);
    add(vector16Kernel);
    add(wordKernel);
    add(byteByByteKernel);
  }
};

const Kernels& kernels() {
  static const Kernels made;
  return made;
}

const ByteSearchKernel& kernelInUse() {
  static const ByteSearchKernel& inUse = kernels().all.front();
  return inUse;
}

}  // namespace

const ByteSearchKernel byteByByteKernel{"bytewise", firstOfByByte, firstOutsideByByte,
                                        firstAtLineStartByByte};
const ByteSearchKernel wordKernel{"word", Searches<WordLanes>::firstOf, wordFirstOutside,
                                  Searches<WordLanes>::firstAtLineStart};
const ByteSearchKernel vector16Kernel{"vector16", Searches<Vector16Lanes>::firstOf, vector16FirstOutside,
                                      Searches<Vector16Lanes>::firstAtLineStart};

}  // namespace byte_search

const char* findFirstOf(const char* from, const char* to, const ByteSet& set) {
  return byte_search::kernelInUse().firstOf(from, to, set);
}

const char* findFirstOutside(const char* from, const char* to, AsciiRange range) {
  return byte_search::kernelInUse().firstOutside(from, to, range);
}

const char* findFirstAtLineStart(const char* from, const char* to, char mark, char stop,
                                 bool fromStartsLine) {
  return byte_search::kernelInUse().firstAtLineStart(from, to, mark, stop, fromStartsLine);
}

std::span<const ByteSearchKernel> byteSearchKernels() { return byte_search::kernels().all; }

}  // namespace pithy
