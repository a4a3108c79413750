// What the scans that check records many bytes at a time (the archive's pass, the stages' records)
// share: which instruction sets they may use, and the quote parity of a 64-byte block's bit mask.
// SSE2 is part of every x86-64 processor; the AVX2 versions are chosen at run time where the
// processor has AVX2, BMI, POPCNT and PCLMUL.
#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#define SUITE_BLOCKS_SSE2 1
#include <emmintrin.h>
#else
#define SUITE_BLOCKS_SSE2 0
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SUITE_BLOCKS_DISPATCH 1
#include <immintrin.h>
#else
#define SUITE_BLOCKS_DISPATCH 0
#endif

namespace suite::blocks {

// Whether this processor runs the AVX2 versions.
inline bool haveAvx2() {
#if SUITE_BLOCKS_DISPATCH
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt") &&
         __builtin_cpu_supports("pclmul");
#else
  return false;
#endif
}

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

#if SUITE_BLOCKS_DISPATCH
// The same as a carry-less product with all ones, for the AVX2 versions.
__attribute__((target("pclmul"))) inline uint64_t prefixXorClmul(uint64_t x) {
  return static_cast<uint64_t>(
      _mm_cvtsi128_si64(_mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(x)), _mm_set1_epi8(-1), 0)));
}
#endif

}  // namespace suite::blocks
