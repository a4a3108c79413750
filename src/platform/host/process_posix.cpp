// Starting programs on a POSIX host: posix_spawn (a program run and waited for) and exec (a program
// put in place of this one), no shell and no search of PATH. An MS-DOS program runs in a DOS emulator
// instead (dos_program.h), whose own output stays off the screen.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos_program.h"
#include "platform/dos/error.h"
#include "platform/dos/process.h"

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

// What the child does before its exec: for the emulator, standard output to the null device.
class SpawnActions {
 public:
  explicit SpawnActions(bool silenced) {
    ready_ = ::posix_spawn_file_actions_init(&actions_) == 0;
    if (ready_ && silenced)
      ready_ = ::posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0;
  }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;

  bool ready() const { return ready_; }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ready_ = false;
};

class HostProcesses final : public Processes {
 public:
  // posix_spawn starts the program without copying this process first (fork does), and tells
  // whether its exec worked: an error when the program could not be started at all.
  bool run(const std::string& hostProgram, const std::vector<std::string>& arguments) override {
    Start start = startFor(hostProgram, arguments);
    std::vector<char*> argv = argumentVector(start.program, start.arguments);
    SpawnActions actions(start.emulated);
    if (!actions.ready()) return false;
    std::fflush(nullptr);  // what was written so far comes before the program's own output
    pid_t child = 0;
    if (::posix_spawn(&child, start.program.c_str(), actions.get(), nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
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
