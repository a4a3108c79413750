/*
 * Runs real scripts and files from a temporary folder through the POSIX run and replaceWith. A
 * started script writes what it received to a file, which the test reads once the script has
 * ended. A replaceWith that works never returns, so that case runs in a forked child; the refused
 * starts are called directly, since they come back as exceptions whose code and path are checked.
 */
#include "platform/dos/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/error.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using testing_support::writeScript;

// A script that writes its argument count and each argument on a line of `record`.
void writeRecordingScript(const fs::path& script, const fs::path& record) {
  // The quoted "$@" keeps each argument whole, and the count tells an empty argument from none.
  // The record's path stands in single quotes, so it must not contain one itself.
  writeScript(script, "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + record.string() + "'\n");
}

TEST(HostProcesses, RunPassesTheArgumentsExactlyAndWaits) {
  TempDir dir;
  fs::path script = dir.path() / "record.sh", record = dir.path() / "args.txt";
  writeRecordingScript(script, record);
  auto processes = dos::makeHostProcesses();
  // A shell in between would expand * and $HOME and take > as a redirection. The empty argument
  // still counts, hence 5 and a blank line in the record.
  ASSERT_EQ(processes->run(script.string(), {"two words", "*", ">", "", "$HOME"}), dos::ProgramRun::Ran);
  // The record is complete on return: the run waited for the script's end.
  EXPECT_EQ(readFile(record), "5\ntwo words\n*\n>\n\n$HOME\n");
}

// What the start plan refuses is thrown with its cause; nothing is started.
TEST(HostProcesses, RunOfAProgramThatCannotStartNamesTheCause) {
  TempDir dir;
  writeFile(dir.path() / "plain.txt", "not a program\n");
  writeScript(dir.path() / "lost.sh", "exit 0\n");
  // Replaces the script's text with a #! line naming an interpreter that is never created: the
  // script exists, yet the error must carry the interpreter's path.
  writeFile(dir.path() / "lost.sh", "#!" + (dir.path() / "no-shell").string() + "\nexit 0\n");
  auto processes = dos::makeHostProcesses();
  struct Case {
    fs::path program;
    dos::ErrorCode code;
    std::string path;
    // Compared as a prefix only, so an empty one accepts every detail.
    std::string detailStart;
  } cases[] = {
      {dir.path() / "missing.exe", dos::ErrorCode::FileNotFound, (dir.path() / "missing.exe").string(), ""},
      {dir.path() / "plain.txt", dos::ErrorCode::PermissionDenied, (dir.path() / "plain.txt").string(),
       "a text file of 14 bytes, not a program"},
      {dir.path(), dos::ErrorCode::PermissionDenied, dir.path().string(), "a folder, not a program"},
      {"sh", dos::ErrorCode::FileNotFound, "sh", ""},  // no search of PATH
      {dir.path() / "lost.sh", dos::ErrorCode::FileNotFound, (dir.path() / "no-shell").string(),
       "the interpreter of " + (dir.path() / "lost.sh").string()},
  };
  for (const Case& c : cases) {
    try {
      processes->run(c.program.string(), {});
      // Reached on any return, NotStarted included: a refusal has to be an exception.
      ADD_FAILURE() << c.program << " started";
    } catch (const dos::Error& error) {
      EXPECT_EQ(error.code(), c.code) << c.program;
      EXPECT_EQ(error.path(), c.path) << c.program;
      EXPECT_EQ(error.detail().substr(0, c.detailStart.size()), c.detailStart) << c.program << ": " << error.detail();
    }
  }
}

TEST(HostProcesses, RunIsRanWhateverTheProgramsExitStatus) {
  TempDir dir;
  fs::path script = dir.path() / "fails.sh";
  writeScript(script, "exit 3\n");
  // The status 3 is dropped; Ran only says that the program was started and waited for.
  EXPECT_EQ(dos::makeHostProcesses()->run(script.string(), {}), dos::ProgramRun::Ran);
}

TEST(HostProcesses, ReplaceWithStartsTheProgramInTheSameProcessWithoutArguments) {
  TempDir dir;
  fs::path script = dir.path() / "vardo.sh", record = dir.path() / "marker.txt";
  // $$ is the shell's process id. An exec keeps the id, so it must equal what fork returned; a
  // spawned program would record another.
  writeScript(script, "{ echo \"$#\"; echo $$; } > '" + record.string() + "'\n");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No exception may leave the child, or a second copy of the test runner would carry on; 99
    // marks a failed start.
    try {
      dos::makeHostProcesses()->replaceWith(script.string(), "C:\\SUITE\\VARDO.EXE");
    } catch (...) {
    }
    ::_exit(99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(record), "0\n" + std::to_string(child) + "\n");
}

TEST(HostProcesses, ReplaceWithAProgramThatCannotStartThrows) {
  TempDir dir;
  writeFile(dir.path() / "plain.exe", "not a program\n");
  auto processes = dos::makeHostProcesses();
  struct Case {
    fs::path program;
    dos::ErrorCode expected;
  };
  for (const Case& c : {Case{dir.path() / "missing.exe", dos::ErrorCode::FileNotFound},
                        Case{dir.path() / "plain.exe", dos::ErrorCode::PermissionDenied}}) {
    try {
      processes->replaceWith(c.program.string(), "C:\\SUITE\\GALDRIMO.EXE");
      ADD_FAILURE() << "returned";
    } catch (const dos::Error& error) {
      EXPECT_EQ(error.code(), c.expected) << c.program;
      // The DOS path passed in is named, not the host file that was tried.
      EXPECT_EQ(error.path(), "C:\\SUITE\\GALDRIMO.EXE");
    }
  }
}

}  // namespace
