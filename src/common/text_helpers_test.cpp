/*
 * Fixes the edges of the text helpers: counts of zero or beyond the text, a start behind its end,
 * texts of blanks alone, and arguments that raise an error.
 */
#include "common/text_helpers.h"

#include <gtest/gtest.h>

#include "platform/dos/error.h"

namespace suite {
namespace {

TEST(TextHelpers, PartsAndTrims) {
  EXPECT_EQ(rightPart("12.3", 6), "12.3");
  EXPECT_EQ(rightPart("abcdef", 2), "ef");
  EXPECT_EQ(rightPart("abc", 0), "");
  EXPECT_EQ(leftPart("abc", 5), "abc");
  EXPECT_EQ(leftPart("abc", 0), "");
  EXPECT_EQ(midPart("abc", 5, 3), "");
  EXPECT_EQ(midPart("abcdef", 2, 3), "bcd");
  EXPECT_EQ(midPart("abcdef", 5, 9), "ef");
  EXPECT_EQ(trimLeft("  a \t"), "a \t");
  EXPECT_EQ(trimRight("\t a  "), "\t a");
  EXPECT_EQ(trim("   "), "");
  // The byte 98h lies outside a-z and must come through unchanged.
  EXPECT_EQ(upperCase("ab\x98z"), "AB\x98Z");
  EXPECT_EQ(rightAligned("12", 4), "  12");
  EXPECT_EQ(rightAligned("12345", 4), "2345");
  EXPECT_EQ(rightAligned("", 3), "   ");
}

TEST(TextHelpers, NegativeCountsAreIllegalFunctionCalls) {
  EXPECT_THROW(leftPart("a", -1), dos::Error);
  EXPECT_THROW(rightPart("a", -1), dos::Error);
  // The other argument is valid in this call and the next, so each can fail for one reason only.
  EXPECT_THROW(midPart("a", 0, 1), dos::Error);
  EXPECT_THROW(midPart("a", 1, -1), dos::Error);
}

}  // namespace
}  // namespace suite
