// Starting programs on a POSIX host: fork and exec, no shell and no search of PATH.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/error.h"
#include "platform/process.h"

namespace dos {

namespace {

std::vector<char*> argumentVector(const std::string& hostProgram, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(hostProgram.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

class HostProcesses final : public Processes {
 public:
  bool run(const std::string& hostProgram, const std::vector<std::string>& arguments) override {
    std::vector<char*> argv = argumentVector(hostProgram, arguments);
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
      ::execv(hostProgram.c_str(), argv.data());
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
    std::fflush(nullptr);
    char* argv[] = {const_cast<char*>(hostProgram.c_str()), nullptr};
    ::execv(hostProgram.c_str(), argv);
    if (errno == ENOENT || errno == ENOTDIR) throw Error(ErrorCode::FileNotFound, dosPath);
    if (errno == EACCES || errno == EPERM || errno == ENOEXEC) throw Error(ErrorCode::PermissionDenied, dosPath);
    throwHostError(errno, dosPath);
  }
};

}  // namespace

std::unique_ptr<Processes> makeHostProcesses() { return std::make_unique<HostProcesses>(); }

}  // namespace dos
