// Starting programs on a Windows host (run under Wine in the cross build), with the recorder as the
// program started.
#include <gtest/gtest.h>

#include "platform/dos/error.h"
#include "platform/dos/process.h"
#include "support/errors.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

class WindowsProcesses : public ::testing::Test {
 protected:
  std::string standIn(const std::string& line, int exitStatus = 0) {
    installStandIn(dir.path() / "prog.exe", dir.path() / "ran.log", line, exitStatus);
    return (dir.path() / "prog.exe").string();
  }
  std::string ranLog() { return fs::exists(dir.path() / "ran.log") ? readFile(dir.path() / "ran.log") : ""; }
  TempDir dir;
  std::unique_ptr<dos::Processes> processes = dos::makeHostProcesses();
};

TEST_F(WindowsProcesses, RunPassesTheWordsExactlyAndWaits) {
  std::string program = standIn("$# $@");
  EXPECT_TRUE(processes->run(program, {"A:\\*.bmp", "", "C:\\My Folder\\", "say \"hi\"", "a\\\\b c"}));
  EXPECT_EQ(ranLog(), "5 [A:\\*.bmp][][C:\\My Folder\\][say \"hi\"][a\\\\b c]\n");
}

TEST_F(WindowsProcesses, RunIsFalseOnlyWhenTheProgramCannotStart) {
  EXPECT_TRUE(processes->run(standIn("ran", 3), {}));
  EXPECT_EQ(ranLog(), "ran\n");
  EXPECT_FALSE(processes->run((dir.path() / "none.exe").string(), {}));
  writeFile(dir.path() / "text.exe", "no program");
  EXPECT_FALSE(processes->run((dir.path() / "text.exe").string(), {}));
}

TEST_F(WindowsProcesses, ReplaceWithAMissingProgramIsFileNotFound) {
  const auto error = testing_support::errorOf(
      [&] { processes->replaceWith((dir.path() / "galdrimo.exe").string(), "C:\\ABC\\galdrimo.exe"); });
  ASSERT_EQ(error, dos::ErrorCode::FileNotFound) << "returned";
  EXPECT_EQ(error->path(), "C:\\ABC\\galdrimo.exe");
}

// Windows has no exec: the import program waits for the application and ends with its status.
TEST(WindowsHandOver, TheProgramStartedInPlaceGivesItsExitStatus) {
  TempInstallation inst;
  installStandIn(inst.install() / "vardo.exe", inst.root() / "ran.log", "vardo $#", 7);
  RunResult result = runBinary(KESTUL_BINARY, {}, inst.work(), {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}});
  EXPECT_EQ(result.exitStatus, 7) << result.err;
  EXPECT_EQ(readFile(inst.root() / "ran.log"), "vardo 0\n");
}

}  // namespace
