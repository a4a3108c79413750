// The Windows screen's choices (run under Wine in the cross build).
#include "platform/host/screen_windows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::map<std::string, std::string> fakeEnvironment;
std::string lookUp(const char* name) {
  auto found = fakeEnvironment.find(name);
  return found == fakeEnvironment.end() ? "" : found->second;
}

// The background sequence goes only to a terminal known to take it; Wine's console on a terminal, or
// the classic console, gets the colour table alone.
TEST(WindowsScreen, TheBackgroundSequenceGoesOnlyToWindowsTerminal) {
  fakeEnvironment = {{"WT_SESSION", "6b1c1e4a-7f40-4a6f-9c38-0b6e3f1c2d55"}};
  EXPECT_TRUE(dos::terminalTakesBackgroundSequence(lookUp));
  fakeEnvironment = {{"TERM", "xterm-256color"}};
  EXPECT_FALSE(dos::terminalTakesBackgroundSequence(lookUp));
  fakeEnvironment = {};
  EXPECT_FALSE(dos::terminalTakesBackgroundSequence(lookUp));
}

TEST(WindowsScreen, PlainUnlessOutputIsAConsole) {
  EXPECT_EQ(dos::chooseWindowsScreenKind("plain", true), dos::WindowsScreenKind::Plain);
  EXPECT_EQ(dos::chooseWindowsScreenKind(nullptr, true), dos::WindowsScreenKind::Console);
  EXPECT_EQ(dos::chooseWindowsScreenKind("ansi", false), dos::WindowsScreenKind::Plain);
}

}  // namespace
