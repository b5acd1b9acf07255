// SPDX-License-Identifier: MIT
// Inside the byte searches of byte_search.h: the byte-by-byte rule, the loop that every kernel of
// fixed width runs, and what each processor's folder (common/cpu/<processor>/, chosen by CMake)
// adds to the portable kernels.
//
// A kernel of width W tests W bytes at once and says which of them match. Its loop looks at the
// first W bytes where the search starts, then at whole groups of W bytes from the next multiple
// of W in memory on, four at a time while they last, and last at the W bytes that end the
// search, which may overlap bytes already looked at: none of those matched, so the first match
// found is the first of the search. Fewer than W bytes go by the rule.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/byte_search.h"

namespace pithy::byte_search {

inline const char* firstOfByByte(const char* from, const char* to, const ByteSet& set) {
  for (; from < to; ++from) {
    if (set.contains(static_cast<unsigned char>(*from))) return from;
  }
  return to;
}

inline const char* firstOutsideByByte(const char* from, const char* to, AsciiRange range) {
  for (; from < to; ++from) {
    if (!range.contains(static_cast<unsigned char>(*from))) return from;
  }
  return to;
}

inline bool endsLine(char byte) { return byte == '\r' || byte == '\n'; }

inline const char* firstAtLineStartByByte(const char* from, const char* to, char mark, char stop,
                                          bool fromStartsLine) {
  for (const char* at = from; at < to; ++at) {
    if (*at == stop || (*at == mark && (at == from ? fromStartsLine : endsLine(at[-1])))) return at;
  }
  return to;
}

// The kernels read the bytes of a word or a vector from its lowest bits up, as the processors of
// the suite (x86-64, ARM) store them.
static_assert(std::endian::native == std::endian::little, "the kernels take memory order for bit order");

// Which byte of a word is the first in memory among those whose top bit is set (some is).
inline std::size_t firstFlaggedByte(std::uint64_t flags) {
  return static_cast<std::size_t>(__builtin_ctzll(flags)) / 8;
}

// The loop above for a kernel `Lanes` (width, any, first, either) and a test of its lanes:
// `test(p)` gives the match of the W bytes at p, `test.byByte` the rule for a short search. A
// function is compiled for the instruction set its attributes name, so the kernels of a wider
// set than the program's (the x86-64 ones) make their own copy of the loop, with the attribute:
// PITHY_BYTE_SCAN(name, attributes) defines the loop as the template `name`.
#define PITHY_BYTE_SCAN(NAME, ...)                                                            \
  template <class Lanes, class Test>                                                          \
  __VA_ARGS__ inline const char* NAME(const char* from, const char* to, const Test& test) {   \
    constexpr std::size_t width = Lanes::width;                                               \
    if (static_cast<std::size_t>(to - from) < width) return test.byByte(from, to);            \
    const auto head = test(from);                                                             \
    if (Lanes::any(head)) return from + Lanes::first(head);                                   \
    const char* p = from + (width - reinterpret_cast<std::uintptr_t>(from) % width);          \
    for (; static_cast<std::size_t>(to - p) >= 4 * width; p += 4 * width) {                   \
      const auto m0 = test(p);                                                                \
      const auto m1 = test(p + width);                                                        \
      const auto m2 = test(p + 2 * width);                                                    \
      const auto m3 = test(p + 3 * width);                                                    \
      if (!Lanes::any(Lanes::either(Lanes::either(m0, m1), Lanes::either(m2, m3)))) continue; \
      if (Lanes::any(m0)) return p + Lanes::first(m0);                                        \
      if (Lanes::any(m1)) return p + width + Lanes::first(m1);                                \
      if (Lanes::any(m2)) return p + 2 * width + Lanes::first(m2);                            \
      return p + 3 * width + Lanes::first(m3);                                                \
    }                                                                                         \
    for (; static_cast<std::size_t>(to - p) >= width; p += width) {                           \
      const auto m = test(p);                                                                 \
      if (Lanes::any(m)) return p + Lanes::first(m);                                          \
    }                                                                                         \
    if (p == to) return to;                                                                   \
    const auto tail = test(to - width);                                                       \
    return Lanes::any(tail) ? to - width + Lanes::first(tail) : to;                           \
  }

PITHY_BYTE_SCAN(scan)

// The search for a `mark` at a line start or a `stop`, made of a kernel's search for either
// (`SCAN(from, to, test)`, the test of the two values) that goes on past each `mark` inside a
// line: PITHY_LINE_START_SCAN(name, scan, attributes) defines it as the template `name`.
#define PITHY_LINE_START_SCAN(NAME, SCAN, ...)                                                       \
  template <class Lanes, class Test>                                                                 \
  __VA_ARGS__ inline const char* NAME(const char* from, const char* to, const Test& test, char stop, \
                                      bool fromStartsLine) {                                         \
    for (const char* at = from;; ++at) {                                                             \
      at = SCAN(at, to, test);                                                                       \
      if (at == to || *at == stop || (at == from ? fromStartsLine : endsLine(at[-1]))) return at;    \
    }                                                                                                \
  }

PITHY_LINE_START_SCAN(lineStartScan, scan<Lanes>)

// Runs `Search<n>` for the number of values in the set, so that each kernel compares with just
// as many.
template <template <std::size_t> class Search>
inline const char* bySetSize(const char* from, const char* to, const ByteSet& set) {
  switch (set.size()) {
    case 0: return to;
    case 1: return Search<1>::run(from, to, set);
    case 2: return Search<2>::run(from, to, set);
    case 3: return Search<3>::run(from, to, set);
    default: return Search<4>::run(from, to, set);
  }
}

// The test of W bytes for any of `n` values, and the searches made of it, for a kernel whose
// lanes (Lanes::Vector) can be loaded, spread a value over every lane and compare lane by lane,
// in the program's own instruction set.
template <class Lanes, std::size_t n>
struct AnyOf {
  explicit AnyOf(const ByteSet& values) : set(values) {
    for (std::size_t i = 0; i < n; ++i) spread[i] = Lanes::spread(set[i]);
  }
  auto operator()(const char* p) const {
    const auto x = Lanes::load(p);
    auto match = Lanes::equal(x, spread[0]);
    for (std::size_t i = 1; i < n; ++i) match = Lanes::either(match, Lanes::equal(x, spread[i]));
    return match;
  }
  const char* byByte(const char* f, const char* t) const { return firstOfByByte(f, t, set); }
  const ByteSet& set;
  typename Lanes::Vector spread[n];
};

template <class Lanes>
struct Searches {
  template <std::size_t n>
  struct FirstOf {
    static const char* run(const char* from, const char* to, const ByteSet& set) {
      return scan<Lanes>(from, to, AnyOf<Lanes, n>(set));
    }
  };
  static const char* firstOf(const char* from, const char* to, const ByteSet& set) {
    return bySetSize<FirstOf>(from, to, set);
  }
  static const char* firstAtLineStart(const char* from, const char* to, char mark, char stop,
                                      bool fromStartsLine) {
    const ByteSet set{mark, stop};
    return lineStartScan<Lanes>(from, to, AnyOf<Lanes, 2>(set), stop, fromStartsLine);
  }
};

extern const ByteSearchKernel byteByByteKernel;
extern const ByteSearchKernel wordKernel;
extern const ByteSearchKernel vector16Kernel;

// From the processor's folder: the kernels it adds that the running processor can use, the best
// first, or the portable kernel that suits it best.
std::span<const ByteSearchKernel> processorKernels();

}  // namespace pithy::byte_search
