#include "platform/host/windows/windows_arguments.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsArguments, QuotesWhatTheRuntimeWouldSplitOrUnescape) {
  struct Case {
    const char* argument;
    const char* quoted;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"C:\\ABC\\", "C:\\ABC\\"},                       // no quotes needed: backslashes stay
      {"C:\\My Folder\\", "\"C:\\My Folder\\\\\""},     // doubled before the closing quote
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},                     // a\"b: the backslash doubled, the quote escaped
      {"a\\\\b c", "\"a\\\\b c\""},                     // backslashes not before a quote stay single
  };
  for (const Case& c : cases) EXPECT_EQ(dos::quotedWindowsArgument(c.argument), c.quoted) << c.argument;
}

TEST(WindowsArguments, ProgramPathIsQuotedOnlyForBlanks) {
  EXPECT_EQ(dos::joinedWindowsArguments("C:\\ABC\\plimso.exe", {}), "C:\\ABC\\plimso.exe");
  EXPECT_EQ(dos::joinedWindowsArguments("C:\\Program Files\\x.exe", {"1", "a b"}), "\"C:\\Program Files\\x.exe\" 1 \"a b\"");
}

}  // namespace
