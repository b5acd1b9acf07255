// SPDX-License-Identifier: MIT
// The byte search kernels of x86-64: SSE2 (16 bytes, in every x86-64 processor), AVX2 (32) and
// AVX-512BW (64), the last two used where the processor and its system have them (the
// processor's own report, which also says whether the system saves the wide registers).
//
// A test says which bytes match as a vector of 0xFF and 0 bytes (SSE2, AVX2), whose top bits
// become a bit mask, or as the mask itself (AVX-512). A range is tested as (x - low) > span,
// unsigned: the bytes below `low` wrap round to the top.
#include <immintrin.h>

#include "common/byte_search_kernels.h"

namespace pithy::byte_search {
namespace {

// Finds the first byte of a text that is in a small set, outside a range, or at a line start, 16,
// 32 or 64 bytes at a time. Each search makes a test object holding its spread-out constants and
// hands it to a scan loop, which calls the test on one vector after another and turns the first
// match into a pointer. Each set of searches is gathered in a kernel, and processorKernels lists
// those this processor can run. The target attributes let wide instructions be compiled beside
// baseline code, so such functions may run only after the processor check.
#define PITHY_AVX2 [[gnu::target("avx2")]]
#define PITHY_AVX512 [[gnu::target("avx512f,avx512bw")]]

struct Sse2Lanes {
  using Vector = __m128i;
  static constexpr std::size_t width = 16;
  static __m128i load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static bool any(__m128i m) { return _mm_movemask_epi8(m) != 0; }
  static std::size_t first(__m128i m) {
    // Bit i of the mask stands for byte i, so the lowest set bit is the earliest match: 0x0028
    // gives 3. The count is undefined for 0, so any() must have been true for this vector.
    return static_cast<std::size_t>(__builtin_ctz(_mm_movemask_epi8(m)));
  }
  static __m128i either(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
  static __m128i spread(unsigned char value) { return _mm_set1_epi8(static_cast<char>(value)); }
  static __m128i equal(__m128i x, __m128i spread) { return _mm_cmpeq_epi8(x, spread); }
};

const char* sse2FirstOutside(const char* from, const char* to, AsciiRange range) {
  struct Test {
    __m128i low;
    __m128i span;
    __m128i operator()(const char* p) const {
      const __m128i offset = _mm_sub_epi8(Sse2Lanes::load(p), low);
      // SSE2 has no unsigned "greater than" for bytes, so offset <= span is tested as min(offset,
      // span) == offset, and the result is then inverted. With the range 20-7E the span is 5E: 41
      // gives offset 21, which the minimum leaves alone (inside), while 1F wraps to FF, which
      // becomes 5E (outside).
      const __m128i inside = _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
      return _mm_andnot_si128(inside, _mm_set1_epi8(-1));
    }
    const char* byByte(const char* f, const char* t) const { return firstOutsideByByte(f, t, range); }
    AsciiRange range;
  };
  const Test test{_mm_set1_epi8(static_cast<char>(range.low)),
                  _mm_set1_epi8(static_cast<char>(range.high - range.low)), range};
  return scan<Sse2Lanes>(from, to, test);
}

// There is no spread or equal here as in Sse2Lanes, because the AVX2 tests build and compare their
// vectors themselves.
struct Avx2Lanes {
  static constexpr std::size_t width = 32;
  PITHY_AVX2 static __m256i load(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  // testz gives 1 when m AND m has no bit set, so 0 means that some byte matched.
  PITHY_AVX2 static bool any(__m256i m) { return _mm256_testz_si256(m, m) == 0; }
  PITHY_AVX2 static std::size_t first(__m256i m) {
    // The mask fills all 32 bits, so a match in byte 31 makes the int negative; the cast keeps it
    // a plain bit pattern.
    return static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(_mm256_movemask_epi8(m))));
  }
  PITHY_AVX2 static __m256i either(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
};

PITHY_BYTE_SCAN(scanAvx2, PITHY_AVX2)

template <std::size_t n>
struct Avx2AnyOf {
  // Only a reference to the set is kept, for byByte, so the set must outlive the test. vectors[0]
  // is compared unconditionally, so n must be at least 1.
  PITHY_AVX2 explicit Avx2AnyOf(const ByteSet& values) : set(values) {
    for (std::size_t i = 0; i < n; ++i) vectors[i] = _mm256_set1_epi8(static_cast<char>(set[i]));
  }
  PITHY_AVX2 __m256i operator()(const char* p) const {
    const __m256i x = Avx2Lanes::load(p);
    __m256i match = _mm256_cmpeq_epi8(x, vectors[0]);
    for (std::size_t i = 1; i < n; ++i) match = _mm256_or_si256(match, _mm256_cmpeq_epi8(x, vectors[i]));
    return match;
  }
  const char* byByte(const char* f, const char* t) const { return firstOfByByte(f, t, set); }
  const ByteSet& set;
  __m256i vectors[n];
};

// A struct rather than a function, since only a class template can be passed as a template
// argument to bySetSize.
template <std::size_t n>
struct Avx2FirstOf {
  PITHY_AVX2 static const char* run(const char* from, const char* to, const ByteSet& set) {
    return scanAvx2<Avx2Lanes>(from, to, Avx2AnyOf<n>(set));
  }
};

PITHY_LINE_START_SCAN(lineStartScanAvx2, scanAvx2<Lanes>, PITHY_AVX2)

PITHY_AVX2 const char* avx2FirstAtLineStart(const char* from, const char* to, char mark, char stop,
                                            bool fromStartsLine) {
  const ByteSet set{mark, stop};
  return lineStartScanAvx2<Avx2Lanes>(from, to, Avx2AnyOf<2>(set), stop, fromStartsLine);
}

PITHY_AVX2 const char* avx2FirstOutside(const char* from, const char* to, AsciiRange range) {
  struct Test {
    __m256i low;
    __m256i span;
    // A local struct's member does not inherit the target of the function around it, so it needs
    // the attribute itself.
    PITHY_AVX2 __m256i operator()(const char* p) const {
      const __m256i offset = _mm256_sub_epi8(Avx2Lanes::load(p), low);
      const __m256i inside = _mm256_cmpeq_epi8(_mm256_min_epu8(offset, span), offset);
      return _mm256_andnot_si256(inside, _mm256_set1_epi8(-1));
    }
    const char* byByte(const char* f, const char* t) const { return firstOutsideByByte(f, t, range); }
    AsciiRange range;
  };
  const Test test{_mm256_set1_epi8(static_cast<char>(range.low)),
                  _mm256_set1_epi8(static_cast<char>(range.high - range.low)), range};
  return scanAvx2<Avx2Lanes>(from, to, test);
}

// AVX-512 loads a part of 64 bytes under a mask, which reads nothing of the bytes left out:
// the search reads the aligned 64 bytes that hold its start and those that hold its end so, and
// each test compares under the same mask.
template <class Test>
PITHY_AVX512 const char* scanAvx512(const char* from, const char* to, const Test& test) {
  constexpr std::size_t width = 64;
  const std::size_t offset = reinterpret_cast<std::uintptr_t>(from) % width;
  const char* p = from - offset;
  const auto untilEnd = static_cast<std::size_t>(to - p);
  // Bits below the start are cleared: a start 6 bytes into its block leaves bits 6-63. If the end
  // lies in the same block, at byte 16, the next line leaves bits 6-15. That shift is made only
  // for untilEnd below 64, as shifting by 64 is undefined.
  __mmask64 wanted = ~std::uint64_t{0} << offset;
  if (untilEnd < width) wanted &= (std::uint64_t{1} << untilEnd) - 1;
  const __mmask64 head = test(_mm512_maskz_loadu_epi8(wanted, p), wanted);
  if (head != 0) return p + __builtin_ctzll(head);
  if (untilEnd <= width) return to;
  constexpr __mmask64 all = ~std::uint64_t{0};
  // From here p is 64-byte aligned, which the aligned loads require, and not past `to`, so the
  // unsigned difference cannot wrap.
  for (p += width; static_cast<std::size_t>(to - p) >= 4 * width; p += 4 * width) {
    const __mmask64 m0 = test(_mm512_load_si512(p), all);
    const __mmask64 m1 = test(_mm512_load_si512(p + width), all);
    const __mmask64 m2 = test(_mm512_load_si512(p + 2 * width), all);
    const __mmask64 m3 = test(_mm512_load_si512(p + 3 * width), all);
    // kortestz is nonzero when all four masks are empty, so one branch passes 256 bytes. Otherwise
    // the masks are checked in address order, so that the earliest match wins; if the first three
    // are empty, m3 must hold it.
    if (_kortestz_mask64_u8(_kor_mask64(m0, m1), _kor_mask64(m2, m3)) != 0) continue;
    if (m0 != 0) return p + __builtin_ctzll(m0);
    if (m1 != 0) return p + width + __builtin_ctzll(m1);
    if (m2 != 0) return p + 2 * width + __builtin_ctzll(m2);
    return p + 3 * width + __builtin_ctzll(m3);
  }
  for (; static_cast<std::size_t>(to - p) >= width; p += width) {
    const __mmask64 m = test(_mm512_load_si512(p), all);
    if (m != 0) return p + __builtin_ctzll(m);
  }
  if (p == to) return to;
  // Between 1 and 63 bytes are left here, so the shift is defined and the mask is not empty.
  const __mmask64 last = (std::uint64_t{1} << (to - p)) - 1;
  const __mmask64 tail = test(_mm512_maskz_loadu_epi8(last, p), last);
  return tail != 0 ? p + __builtin_ctzll(tail) : to;
}

template <std::size_t n>
struct Avx512AnyOf {
  PITHY_AVX512 explicit Avx512AnyOf(const ByteSet& set) {
    for (std::size_t i = 0; i < n; ++i) vectors[i] = _mm512_set1_epi8(static_cast<char>(set[i]));
  }
  // The bytes left out of a masked load arrive as 0, so without `wanted` in every comparison a set
  // that holds 0 would match outside the text.
  PITHY_AVX512 __mmask64 operator()(__m512i x, __mmask64 wanted) const {
    __mmask64 match = _mm512_mask_cmpeq_epi8_mask(wanted, x, vectors[0]);
    for (std::size_t i = 1; i < n; ++i)
      match = _kor_mask64(match, _mm512_mask_cmpeq_epi8_mask(wanted, x, vectors[i]));
    return match;
  }
  __m512i vectors[n];
};

template <std::size_t n>
struct Avx512FirstOf {
  PITHY_AVX512 static const char* run(const char* from, const char* to, const ByteSet& set) {
    return scanAvx512(from, to, Avx512AnyOf<n>(set));
  }
};

// scanAvx512 takes no lanes type, so the callers below give void where the AVX2 version gives
// Avx2Lanes.
PITHY_LINE_START_SCAN(lineStartScanAvx512, scanAvx512, PITHY_AVX512)

PITHY_AVX512 const char* avx512FirstAtLineStart(const char* from, const char* to, char mark, char stop,
                                                bool fromStartsLine) {
  // The temporary set is enough, because Avx512AnyOf copies its values into vectors and keeps no
  // reference.
  return lineStartScanAvx512<void>(from, to, Avx512AnyOf<2>(ByteSet{mark, stop}), stop, fromStartsLine);
}

PITHY_AVX512 const char* avx512FirstOutside(const char* from, const char* to, AsciiRange range) {
  struct Test {
    __m512i low;
    __m512i span;
    PITHY_AVX512 __mmask64 operator()(__m512i x, __mmask64 wanted) const {
      // AVX-512BW compares unsigned bytes directly, so the minimum trick is not needed. The mask
      // matters here too: a left-out 0 minus a nonzero low wraps to a high value and could count
      // as outside.
      return _mm512_mask_cmpgt_epu8_mask(wanted, _mm512_sub_epi8(x, low), span);
    }
  };
  const Test test{_mm512_set1_epi8(static_cast<char>(range.low)),
                  _mm512_set1_epi8(static_cast<char>(range.high - range.low))};
  return scanAvx512(from, to, test);
}

const ByteSearchKernel sse2Kernel{"SSE2", Searches<Sse2Lanes>::firstOf, sse2FirstOutside,
                                  Searches<Sse2Lanes>::firstAtLineStart};
const ByteSearchKernel avx2Kernel{"AVX2", bySetSize<Avx2FirstOf>, avx2FirstOutside, avx2FirstAtLineStart};
const ByteSearchKernel avx512Kernel{"AVX-512", bySetSize<Avx512FirstOf>, avx512FirstOutside,
                                    avx512FirstAtLineStart};

struct Supported {
  ByteSearchKernel kernels[3];
  std::size_t count = 0;
  Supported() {
    __builtin_cpu_init();
    // The widest kernel comes first and SSE2 always last, so count is 1 to 3; with AVX2 but no
    // AVX-512BW the list is AVX2, SSE2. Testing for avx512bw covers avx512f, which it builds on.
    if (__builtin_cpu_supports("avx512bw")) kernels[count++] = avx512Kernel;
    if (__builtin_cpu_supports("avx2")) kernels[count++] = avx2Kernel;
    kernels[count++] = sse2Kernel;
  }
};

}  // namespace

std::span<const ByteSearchKernel> processorKernels() {
  // Built once, on the first call, even if several threads arrive together. Being static, it
  // outlives the returned span, which covers only the filled entries.
  static const Supported supported;
  return std::span(supported.kernels, supported.count);
}

}  // namespace pithy::byte_search
