#include "import/blocks/block_level.h"

#include <gtest/gtest.h>

namespace suite::blocks {
namespace {

// A level is used only where the processor runs it; asking for a wider one gives the widest there is.
TEST(BlockLevelTest, UsesOnlyLevelsThisProcessorRuns) {
  const Level before = level();
  EXPECT_TRUE(runs(Level::Portable));
  EXPECT_TRUE(runs(widestLevel()));
  for (Level wanted : {Level::Portable, Level::Sse2, Level::Avx2}) {
    const Level used = useLevel(wanted);
    EXPECT_EQ(used, runs(wanted) ? wanted : widestLevel()) << nameOf(wanted);
    EXPECT_EQ(level(), used);
  }
  EXPECT_STREQ(nameOf(Level::Portable), "portable");
  EXPECT_STREQ(nameOf(Level::Sse2), "sse2");
  EXPECT_STREQ(nameOf(Level::Avx2), "avx2");
  useLevel(before);
}

}  // namespace
}  // namespace suite::blocks
