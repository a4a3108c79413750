// Helpers shared by the tests: temporary folders, whole-file reads and writes, a small installation
// laid out in a temporary folder, and running a built program with a given environment.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  // The path as text with the host's separator at the end ("/", "\\" on Windows), for use as a DOS path prefix.
  std::string prefix() const { return (path_ / "").string(); }

 private:
  fs::path path_;
};

std::string readFile(const fs::path& path);
void writeFile(const fs::path& path, const std::string& bytes);
// Every file under `root` (relative path with "/" -> its bytes).
std::map<std::string, std::string> snapshot(const fs::path& root);
// Every entry under `root`, files and folders, as relative paths with "/", sorted.
std::vector<std::string> entryNames(const fs::path& root);

// Writes an executable shell script. On Windows only a script "exit N\n" can be had: it becomes a
// stand-in (below) that logs nothing and ends with N; any other body throws.
void writeScript(const fs::path& path, const std::string& body);

// Puts a stand-in program at `path` that appends one line to `logFile` each time it runs: `line` with
// "$#" replaced by its argument count and "$@" by its arguments, each in brackets. On POSIX it is a
// shell script; on Windows a copy of the recorder program (recorder_main.cpp), which finds the line
// and the log file in `path` + ".standin", and then ends with `exitStatus`.
void installStandIn(const fs::path& path, const fs::path& logFile, const std::string& line, int exitStatus = 0);

// Sets or removes a variable of this process's environment, which the programs it starts inherit.
void setEnvironment(const std::string& name, const std::string& value);
void unsetEnvironment(const std::string& name);

// Text records as the programs write them: "a","b" CR LF.
std::string record(const std::vector<std::string>& fields);

// One export line of 296 bytes as the optimizer writes it, CR LF, for the job `job`: a cut of one
// profile with its lengths, quantity and position.
std::string exportLine(const std::string& job);

// The key and value of every record of the install template install/parambas.dat, in its order.
std::vector<std::pair<std::string, std::string>> installTemplateParams();

// A temporary installation:
//   <root>/work/path.dat           naming <root>/inst/ (or what installFolderText says)
//   <root>/inst/_dat/parambas.dat   the install template's (install/parambas.dat), "diefth" the stick
//   <root>/inst/_tmp, _dwg, _vel
//   <root>/stick/                   the stick, "diefth" = <root>/stick/
class TempInstallation {
 public:
  TempInstallation();
  fs::path root() const { return dir_.path(); }
  fs::path work() const { return dir_.path() / "work"; }
  fs::path install() const { return dir_.path() / "inst"; }
  fs::path dat() const { return install() / "_dat"; }
  fs::path tmp() const { return install() / "_tmp"; }
  fs::path dwg() const { return install() / "_dwg"; }
  fs::path vel() const { return install() / "_vel"; }
  fs::path stick() const { return dir_.path() / "stick"; }
  // With the host's own separator at the end: "/" on POSIX, "\" on Windows.
  std::string installText() const { return (install() / "").string(); }
  std::string stickText() const { return (stick() / "").string(); }

  // Rewrites parambas.dat with these records, in this order (key, value, third field "").
  void writeParams(const std::vector<std::pair<std::string, std::string>>& params);
  // The default parameters: every key of the install template in its order, with its values but for
  // "diefth", which names this installation's stick.
  std::vector<std::pair<std::string, std::string>> defaultParams() const;
  // The default parameters with each key of `changes` set to its value, or left out when the value is
  // nothing: defaultParamsWith({{"prokop", "3"}, {"kodtem", std::nullopt}}).
  std::vector<std::pair<std::string, std::string>> defaultParamsWith(
      const std::map<std::string, std::optional<std::string>>& changes) const;
  // The value of a key as it stands in parambas.dat now ("" if missing).
  std::string param(const std::string& key) const;

 private:
  TempDir dir_;
};

// Makes a folder the current one for its lifetime (the programs find path.dat in the current folder).
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const fs::path& folder) : saved_(fs::current_path()) { fs::current_path(folder); }
  ~ScopedCurrentFolder() { fs::current_path(saved_); }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  fs::path saved_;
};

struct RunResult {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// Runs a program in `workDir` with the environment `env` added to the current one, stdin from
// /dev/null (NUL on Windows), and collects its output. On Windows a program path of the build folder
// given as a POSIX path (/work/...) is taken on Wine's drive Z:, and ".exe" is added when missing.
RunResult runBinary(const std::string& program, const std::vector<std::string>& args, const fs::path& workDir,
                    const std::map<std::string, std::string>& env = {});

#ifdef _WIN32
// Wine, after many hundreds of starts, now and then refuses one with an internal error
// (ERROR_INTERNAL_ERROR) before the program has run at all. runBinary tries such a start again, up to
// kStartAttempts in all; every retry is counted and printed on standard error ("runBinary: Wine refused
// to start ... (retry 1 of 4, 3 in this test program so far)"), and scripts/test-windows.sh counts them
// in the run's log. Any other failure is the answer at once. `start` gives the Win32 error of one
// attempt (0 for a start); the error of the last attempt is returned.
inline constexpr int kStartAttempts = 5;
unsigned long startRetryingInternalErrors(const std::string& what, const std::function<unsigned long()>& start);
// The retries so far in this process.
unsigned internalErrorRetries();
#endif

}  // namespace testing_support
