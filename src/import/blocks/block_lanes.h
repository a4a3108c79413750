// The lanes the block scans are written over: a few bytes compared at once with one byte value,
// giving one bit per byte (bit 0 for the first). The archive's classifier (block_classify.inc) is
// written once over them, and the archive's scan includes it once for each instruction set
// (block_level.h); the stages' record scan takes the portable lanes alone:
//
//   namespace portable { using Lanes = suite::blocks::PortableLanes;
//                        #include "import/blocks/block_classify.inc"  ... the scan ... }
//   namespace sse2 { using Lanes = suite::blocks::Sse2Lanes; ... }             (when SUITE_BLOCKS_SSE2)
//   SUITE_BLOCKS_AVX2_BEGIN
//   namespace avx2 { using Lanes = suite::blocks::Avx2Lanes; ... }             (when SUITE_BLOCKS_AVX2)
//   SUITE_BLOCKS_AVX2_END
//
// Between SUITE_BLOCKS_AVX2_BEGIN and _END every function is compiled for AVX2, BMI, POPCNT and PCLMUL
// (the one place that turns them on); nothing there is called from outside but through the scan's own
// function table, chosen by the level in use, so no other code runs those instructions.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#define SUITE_BLOCKS_SSE2 1
#include <emmintrin.h>
#else
#define SUITE_BLOCKS_SSE2 0
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SUITE_BLOCKS_AVX2 1
#include <immintrin.h>
#else
#define SUITE_BLOCKS_AVX2 0
#endif

#if SUITE_BLOCKS_AVX2 && defined(__clang__)
#define SUITE_BLOCKS_AVX2_BEGIN \
  _Pragma("clang attribute push(__attribute__((target(\"avx2,bmi,popcnt,pclmul\"))), apply_to = function)")
#define SUITE_BLOCKS_AVX2_END _Pragma("clang attribute pop")
#elif SUITE_BLOCKS_AVX2
// The AVX calling convention of the functions inside is their own business: none is called from
// code compiled without AVX.
#define SUITE_BLOCKS_AVX2_BEGIN                                                        \
  _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,bmi,popcnt,pclmul\")") \
      _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wpsabi\"")
#define SUITE_BLOCKS_AVX2_END _Pragma("GCC diagnostic pop") _Pragma("GCC pop_options")
#else
#define SUITE_BLOCKS_AVX2_BEGIN
#define SUITE_BLOCKS_AVX2_END
#endif

namespace suite::blocks {

// The end-of-file mark that ends the data of every file (dos::kEndOfFileMark).
inline constexpr char kEndMark = '\x1A';

// Bit i: an odd number of the bits 0 to i of `x` are set.
inline uint64_t prefixXor(uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// Eight bytes in a 64-bit word, compared by word operations: plain C++ for every processor.
struct PortableLanes {
  static constexpr size_t kBytes = 8;
  using Vector = uint64_t;
  // Byte i of the word is p[i] (one load where the processor is little-endian).
  static Vector load(const char* p) {
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&v, p, sizeof v);
    } else {
      for (size_t i = 0; i < kBytes; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    return v;
  }
  // Bit i set when byte i of `v` is `c`.
  static uint32_t equal(Vector v, char c) {
    // The eight high bits gathered into bits 0 to 7 (no two products meet).
    const uint64_t zero = zeroBytes(v ^ (kOnes * static_cast<unsigned char>(c)));
    return static_cast<uint32_t>(((zero >> 7) * 0x0102040810204080) >> 56);
  }
  // Bit i set when byte i of `v` is `a` or `b`.
  static uint32_t equalEither(Vector v, char a, char b) {
    const uint64_t zero = zeroBytes(v ^ (kOnes * static_cast<unsigned char>(a))) | zeroBytes(v ^ (kOnes * static_cast<unsigned char>(b)));
    return static_cast<uint32_t>(((zero >> 7) * 0x0102040810204080) >> 56);
  }
  static uint64_t prefixXor(uint64_t x) { return blocks::prefixXor(x); }

  // The same comparisons kept as lanes (80h in each byte that is `c`), to be combined before their
  // bits are taken.
  static Vector lanesEqual(Vector v, char c) { return zeroBytes(v ^ (kOnes * static_cast<unsigned char>(c))); }
  static Vector both(Vector a, Vector b) { return a & b; }
  static Vector either(Vector a, Vector b) { return a | b; }
  static Vector none() { return 0; }
  static uint32_t bitsOf(Vector lanes) { return static_cast<uint32_t>(((lanes >> 7) * 0x0102040810204080) >> 56); }
  static bool any(Vector lanes) { return lanes != 0; }

 private:
  static constexpr uint64_t kOnes = 0x0101010101010101;
  // 80h in each byte of x that is zero, and nothing else (no borrow crosses a byte).
  static uint64_t zeroBytes(uint64_t x) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
    return ~(((x & kLow7) + kLow7) | x | kLow7);
  }
};

#if SUITE_BLOCKS_SSE2
struct Sse2Lanes {
  static constexpr size_t kBytes = 16;
  using Vector = __m128i;
  static Vector load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static uint32_t equal(Vector v, char c) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
  }
  static uint32_t equalEither(Vector v, char a, char b) {
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(v, _mm_set1_epi8(b)))));
  }
  static uint64_t prefixXor(uint64_t x) { return blocks::prefixXor(x); }
  static Vector lanesEqual(Vector v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
  static Vector both(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector none() { return _mm_setzero_si128(); }
  static uint32_t bitsOf(Vector lanes) { return static_cast<uint32_t>(_mm_movemask_epi8(lanes)); }
  static bool any(Vector lanes) { return _mm_movemask_epi8(lanes) != 0; }
};
#endif

#if SUITE_BLOCKS_AVX2
SUITE_BLOCKS_AVX2_BEGIN
struct Avx2Lanes {
  static constexpr size_t kBytes = 32;
  using Vector = __m256i;
  static Vector load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static uint32_t equal(Vector v, char c) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(c))));
  }
  static uint32_t equalEither(Vector v, char a, char b) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(a)), _mm256_cmpeq_epi8(v, _mm256_set1_epi8(b)))));
  }
  // The same as prefixXor: a carry-less product with all ones.
  static uint64_t prefixXor(uint64_t x) {
    return static_cast<uint64_t>(_mm_cvtsi128_si64(
        _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(x)), _mm_set1_epi8(-1), 0)));
  }
  static Vector lanesEqual(Vector v, char c) { return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c)); }
  static Vector both(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector none() { return _mm256_setzero_si256(); }
  static uint32_t bitsOf(Vector lanes) { return static_cast<uint32_t>(_mm256_movemask_epi8(lanes)); }
  static bool any(Vector lanes) { return _mm256_testz_si256(lanes, lanes) == 0; }
};
SUITE_BLOCKS_AVX2_END
#endif

}  // namespace suite::blocks
