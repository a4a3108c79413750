// The settings every Windows program makes at start (process_start.cpp, linked into this test
// program as into the others).
#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(WindowsProcessStart, NoCriticalErrorOrFileOpenBoxes) {
  constexpr UINT wanted = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
  EXPECT_EQ(::GetErrorMode() & wanted, wanted);
  EXPECT_EQ(::GetThreadErrorMode() & wanted, wanted);
}

}  // namespace
