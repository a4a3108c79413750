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
  EXPECT_EQ(processes->run(program, {"A:\\*.bmp", "", "C:\\My Folder\\", "say \"hi\"", "a\\\\b c"}),
            dos::ProgramRun::Ran);
  EXPECT_EQ(ranLog(), "5 [A:\\*.bmp][][C:\\My Folder\\][say \"hi\"][a\\\\b c]\n");
}

// What the start plan refuses is thrown with its cause: a file that is no Windows program (a text
// file, one cut short) never reaches CreateProcessW.
TEST_F(WindowsProcesses, RunOfWhatCannotStartNamesTheCause) {
  EXPECT_EQ(processes->run(standIn("ran", 3), {}), dos::ProgramRun::Ran);
  EXPECT_EQ(ranLog(), "ran\n");
  const std::string whole = readFile(dir.path() / "prog.exe");
  writeFile(dir.path() / "text.exe", "no program");
  writeFile(dir.path() / "cut.exe", whole.substr(0, whole.size() / 2));
  struct Case {
    std::string program;
    dos::ErrorCode code;
    std::string detailStart;
  } cases[] = {
      {(dir.path() / "none.exe").string(), dos::ErrorCode::FileNotFound, ""},
      {(dir.path() / "text.exe").string(), dos::ErrorCode::PermissionDenied, "a text file of 10 bytes, not a program"},
      {(dir.path() / "cut.exe").string(), dos::ErrorCode::PermissionDenied, "a Windows program, cut short: its sections"},
  };
  for (const Case& c : cases) {
    try {
      processes->run(c.program, {});
      ADD_FAILURE() << c.program << " started";
    } catch (const dos::Error& error) {
      EXPECT_EQ(error.code(), c.code) << c.program;
      EXPECT_EQ(error.path(), c.program);
      EXPECT_EQ(error.detail().substr(0, c.detailStart.size()), c.detailStart) << c.program << ": " << error.detail();
    }
  }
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
