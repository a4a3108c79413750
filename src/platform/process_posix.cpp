// Starting programs on a POSIX host: fork and exec, no shell and no search of PATH. An MS-DOS program
// runs in a DOS emulator instead (dos_program.h), whose own output stays off the screen.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/dos_program.h"
#include "platform/error.h"
#include "platform/process.h"

namespace dos {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

namespace {

std::vector<char*> argumentVector(const std::string& hostProgram, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(hostProgram.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// A host program, or the emulator command that runs an MS-DOS program; none such without an emulator
// is "Permission denied" with a word on how to get one.
struct Start {
  std::string program;
  std::vector<std::string> arguments;
  bool emulated = false;
};

Start startFor(const std::string& hostProgram, const std::vector<std::string>& arguments) {
  if (!isDosProgramFile(hostProgram)) return {hostProgram, arguments, false};
  std::optional<EmulatorCommand> command = dosProgramCommand(hostProgram, arguments, environmentValue, kThisHost);
  if (!command) throw Error(ErrorCode::PermissionDenied, hostProgram, noEmulatorDetail(environmentValue));
  return {command->program, command->arguments, true};
}

// The emulator's banner and diagnostics on standard output would mix with the programs' own lines.
void silenceStandardOutput() {
  int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nothing >= 0) {
    ::dup2(nothing, STDOUT_FILENO);
    ::close(nothing);
  }
}

class HostProcesses final : public Processes {
 public:
  bool run(const std::string& hostProgram, const std::vector<std::string>& arguments) override {
    Start start = startFor(hostProgram, arguments);
    std::vector<char*> argv = argumentVector(start.program, start.arguments);
    // The child learns whether the exec worked through a pipe that the exec itself closes: nothing
    // comes through it when the program started, its errno when it did not.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    std::fflush(nullptr);  // what was written so far comes before the program's own output
    pid_t child = ::fork();
    if (child < 0) {
      ::close(report[0]);
      ::close(report[1]);
      return false;
    }
    if (child == 0) {
      ::close(report[0]);
      if (start.emulated) silenceStandardOutput();
      ::execv(start.program.c_str(), argv.data());
      int failure = errno;
      ssize_t written = ::write(report[1], &failure, sizeof failure);
      (void)written;
      ::_exit(127);
    }
    ::close(report[1]);
    int failure = 0;
    ssize_t got;
    do got = ::read(report[0], &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return got == 0;
  }

  [[noreturn]] void replaceWith(const std::string& hostProgram, const std::string& dosPath) override {
    Start start;
    try {
      start = startFor(hostProgram, {});
    } catch (const Error& error) {
      throw Error(error.code(), dosPath, error.detail());
    }
    std::vector<char*> argv = argumentVector(start.program, start.arguments);
    std::fflush(nullptr);
    int savedOutput = start.emulated ? ::dup(STDOUT_FILENO) : -1;
    if (start.emulated) silenceStandardOutput();
    ::execv(start.program.c_str(), argv.data());
    int failure = errno;
    if (savedOutput >= 0) {
      ::dup2(savedOutput, STDOUT_FILENO);
      ::close(savedOutput);
    }
    const std::string& failed = start.emulated ? start.program : dosPath;
    if (failure == ENOENT || failure == ENOTDIR) throw Error(ErrorCode::FileNotFound, failed);
    if (failure == EACCES || failure == EPERM || failure == ENOEXEC) throw Error(ErrorCode::PermissionDenied, failed);
    throwHostError(failure, failed);
  }
};

}  // namespace

std::unique_ptr<Processes> makeHostProcesses() { return std::make_unique<HostProcesses>(); }

}  // namespace dos
