#include "support/test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testing_support {

TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("suite-test-" + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code error;
  // Give write permission back where a test took it away, so that everything can go.
  for (auto it = fs::recursive_directory_iterator(path_, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(path_, error);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeScript(const fs::path& path, const std::string& body) {
  writeFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, fs::perm_options::replace);
}

std::string record(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ',';
    line += '"' + fields[i] + '"';
  }
  return line + "\r\n";
}

TempInstallation::TempInstallation() {
  for (const fs::path& folder : {work(), dat(), tmp(), dwg(), vel(), stick()}) fs::create_directories(folder);
  writeFile(work() / "path.dat", record({installText()}));
  writeParams(defaultParams());
}

std::vector<std::pair<std::string, std::string>> TempInstallation::defaultParams() const {
  return {{"arxnam", ""}, {"diefth", stickText()}, {"prokop", "1"},
          {"kodtem", "0"}, {"veltis", " 000"}, {"ekdosi", "1.0"}};
}

void TempInstallation::writeParams(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string bytes;
  for (const auto& [key, value] : params) bytes += record({key, value, ""});
  writeFile(dat() / "parambas.dat", bytes);
}

std::string TempInstallation::param(const std::string& key) const {
  // Good enough for tests: records are the programs' own, quoted, three to a line.
  std::istringstream lines(readFile(dat() / "parambas.dat"));
  std::string line;
  std::string wanted = "\"" + key + "\",\"";
  while (std::getline(lines, line)) {
    if (line.rfind(wanted, 0) == 0) {
      std::string rest = line.substr(wanted.size());
      return rest.substr(0, rest.find('"'));
    }
  }
  return "";
}

namespace {
std::string drain(int fd) {
  std::string text;
  std::array<char, 4096> buffer;
  ssize_t got;
  while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) text.append(buffer.data(), static_cast<size_t>(got));
  ::close(fd);
  return text;
}
}  // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& workDir,
                     const std::map<std::string, std::string>& env) {
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    if (::chdir(workDir.c_str()) != 0) ::_exit(127);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  RunResult result;
  std::thread errReader([&] { result.err = drain(errPipe[0]); });
  result.out = drain(outPipe[0]);
  errReader.join();
  int status = 0;
  ::waitpid(child, &status, 0);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace testing_support
