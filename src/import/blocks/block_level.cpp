/*
 * Settles which instruction set the block scans use and keeps the answer in one atomic for the
 * whole process. The first level() finds it unset, asks the environment and stores the result
 * through useLevel(), which lowers it to what this processor runs. Later calls just load the
 * number, until useLevel() stores another.
 */
#include "import/blocks/block_level.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "import/blocks/block_lanes.h"

namespace suite::blocks {

namespace {

constexpr int kNotChosen = -1;
std::atomic<int> g_level{kNotChosen};

Level fromEnvironment() {
  const char* wanted = std::getenv("SUITE_BLOCKS");
  if (wanted != nullptr) {
    // A name that matches none of the three, the empty one included, counts as unset.
    for (Level level : {Level::Portable, Level::Sse2, Level::Avx2})
      if (std::strcmp(wanted, nameOf(level)) == 0) return level;
  }
  return widestLevel();
}

}  // namespace

Level widestLevel() {
#if SUITE_BLOCKS_AVX2
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt") &&
      __builtin_cpu_supports("pclmul"))
    return Level::Avx2;
#endif
#if SUITE_BLOCKS_SSE2
  return Level::Sse2;
#else
  return Level::Portable;
#endif
}

// Relies on the enum's numbers growing with the width of the instruction set.
bool runs(Level level) { return static_cast<int>(level) <= static_cast<int>(widestLevel()); }

Level level() {
  const int chosen = g_level.load(std::memory_order_relaxed);
  // Two threads that come here at once choose the same.
  if (chosen == kNotChosen) return useLevel(fromEnvironment());
  return static_cast<Level>(chosen);
}

Level useLevel(Level wanted) {
  const Level widest = widestLevel();
  const Level level = static_cast<int>(wanted) <= static_cast<int>(widest) ? wanted : widest;
  g_level.store(static_cast<int>(level), std::memory_order_relaxed);
  return level;
}

const char* nameOf(Level level) {
  switch (level) {
    case Level::Portable: return "portable";
    case Level::Sse2: return "sse2";
    case Level::Avx2: return "avx2";
  }
  return "portable";
}

}  // namespace suite::blocks
