// Which instruction sets the cut archive's pass, which looks at many bytes at a time, may use: the
// portable code, which runs everywhere, SSE2 (part of every x86-64 processor) or AVX2 (with BMI,
// POPCNT and PCLMUL, where the processor has them). (The stages' record scan has the portable version
// only: stage_record.cpp.)
//
// The level is chosen once per process: the widest this processor runs, or the one the environment
// variable SUITE_BLOCKS names ("portable", "sse2" or "avx2"), though never one wider than the
// processor runs. The tests and the fuzz target run each level in turn with useLevel(); every level
// gives the same answers, so the setting changes only how fast they come.
#pragma once

namespace suite::blocks {

enum class Level { Portable = 0, Sse2 = 1, Avx2 = 2 };

// The widest level this processor (and this build) runs.
Level widestLevel();

// Whether this processor and build run `level`.
bool runs(Level level);

// The level in use: SUITE_BLOCKS, read at the first call, or the widest level.
Level level();

// From now on `wanted`, or the widest level below it that runs here; returns the level now in use.
Level useLevel(Level wanted);

// "portable", "sse2", "avx2".
const char* nameOf(Level level);

}  // namespace suite::blocks
