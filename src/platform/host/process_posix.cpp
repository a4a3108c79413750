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
#include "platform/dos/screen.h"

namespace dos {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool mayExecute(const std::string& hostPath) { return ::access(hostPath.c_str(), X_OK) == 0; }

std::string programPathProblem(const std::string&) { return {}; }

namespace {

std::vector<char*> argumentVector(const std::string& hostProgram, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(hostProgram.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// A host program, or the emulator command that runs an MS-DOS program; a program the start plan
// refuses is its error, naming `shownPath`.
struct Start {
  std::string program;
  std::vector<std::string> arguments;
  std::optional<EmulatorCommand> emulated;
};

Start startFor(const std::string& hostProgram, const std::vector<std::string>& arguments, const std::string& shownPath) {
  const StartPlan plan = startPlan(hostProgram);
  if (plan.way == StartPlan::Way::Refused) throw refusalOf(plan, shownPath);
  if (plan.way == StartPlan::Way::Host) return {hostProgram, arguments, std::nullopt};
  std::optional<EmulatorCommand> command = dosProgramCommand(hostProgram, arguments, environmentValue, kThisHost);
  if (!command) throw Error(ErrorCode::PermissionDenied, shownPath, noEmulatorDetail(environmentValue));
  Start start{command->program, command->arguments, std::nullopt};
  start.emulated = std::move(command);
  return start;
}

// What the child does before its exec: for the emulator, its banner on standard output sent to the
// null device and its standard error into the run folder, so that neither mixes with the programs' own
// lines.
class SpawnActions {
 public:
  explicit SpawnActions(const std::optional<EmulatorCommand>& emulated) {
    ready_ = ::posix_spawn_file_actions_init(&actions_) == 0;
    if (ready_ && emulated) {
      const std::string& errors = emulated->errorOutput.empty() ? std::string("/dev/null") : emulated->errorOutput;
      ready_ = ::posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
               ::posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, errors.c_str(),
                                                  O_WRONLY | O_CREAT | O_TRUNC, 0600) == 0;
    }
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

// Starts the program and waits for its end: its exit status (128 + the signal for one that was
// killed), or the error number of a start that failed.
struct Waited {
  bool started = false;
  int status = 0;
  int startError = 0;
};

Waited spawnAndWait(const Start& start) {
  std::vector<char*> argv = argumentVector(start.program, start.arguments);
  SpawnActions actions(start.emulated);
  if (!actions.ready()) return {false, 0, EIO};
  std::fflush(nullptr);  // what was written so far comes before the program's own output
  pid_t child = 0;
  if (int failure = ::posix_spawn(&child, start.program.c_str(), actions.get(), nullptr, argv.data(), environ);
      failure != 0)
    return {false, 0, failure};
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return {true, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0), 0};
}

// The emulated program's status, and what the emulator said that is not about sound.
int finishEmulated(const Start& start, int emulatorStatus) {
  if (!start.emulated) return emulatorStatus;
  EmulatorEnd end = finishEmulatorRun(*start.emulated, emulatorStatus);
  for (size_t at = 0; at < end.complaints.size();) {
    const size_t lineEnd = end.complaints.find('\n', at);
    writeErrorLine(std::string_view(end.complaints).substr(at, lineEnd - at));
    at = lineEnd + 1;
  }
  return end.status;
}

[[noreturn]] void throwStartError(int failure, const std::string& path) {
  if (failure == ENOENT || failure == ENOTDIR) throw Error(ErrorCode::FileNotFound, path);
  if (failure == EACCES || failure == EPERM || failure == ENOEXEC) throw Error(ErrorCode::PermissionDenied, path);
  throwHostError(failure, path);
}

class HostProcesses final : public Processes {
 public:
  // posix_spawn starts the program without copying this process first (fork does), and tells
  // whether its exec worked: an error when the program could not be started at all.
  ProgramRun run(const std::string& hostProgram, const std::vector<std::string>& arguments) override {
    Start start = startFor(hostProgram, arguments, hostProgram);
    Waited waited = spawnAndWait(start);
    finishEmulated(start, waited.status);
    if (!waited.started) return ProgramRun::NotStarted;
    return start.emulated ? ProgramRun::RanInEmulator : ProgramRun::Ran;
  }

  // A host program takes this process's place (exec). The DOS emulator is started and waited for
  // instead, since its own exit status is not the program's: the errorlevel it recorded becomes this
  // process's status.
  [[noreturn]] void replaceWith(const std::string& hostProgram, const std::string& dosPath) override {
    Start start = startFor(hostProgram, {}, dosPath);
    if (start.emulated) {
      Waited waited = spawnAndWait(start);
      int status = finishEmulated(start, waited.status);
      if (!waited.started) throwStartError(waited.startError, start.program);
      std::fflush(nullptr);
      ::_exit(status);
    }
    std::vector<char*> argv = argumentVector(start.program, start.arguments);
    std::fflush(nullptr);
    ::execv(start.program.c_str(), argv.data());
    throwStartError(errno, dosPath);
  }
};

}  // namespace

std::unique_ptr<Processes> makeHostProcesses() { return std::make_unique<HostProcesses>(); }

}  // namespace dos
