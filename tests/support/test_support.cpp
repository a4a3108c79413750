#include "support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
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
    // True only when this call made the folder. A name already in use gives false, so two test
    // programs never share a folder and the next random name is tried.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

// Every filesystem call here takes an error code, because a destructor must not throw.
TempDir::~TempDir() {
  std::error_code error;
  // Give write permission back where a test took it away, so that everything can go.
  for (auto it = fs::recursive_directory_iterator(path_, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    // A folder gets its permission back before the iterator steps into it. A failure here does not
    // end the walk, since increment() sets the error anew.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(path_, error);
}

// Binary mode keeps "\r\n" as it stands on every platform, so tests can compare exact bytes. An
// empty file gives an empty string, not an error.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  // A bare file name has no parent, and there is then no folder to make.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Also catches a failed open, since a stream that did not open stays in the failed state through
  // the write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Maps each regular file below the root to its bytes. Keys are relative with forward slashes, such
// as "a/b.txt", so they are the same on every platform. Folders do not appear; entryNames() lists
// those too.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::error_code notAFile;  // a link to nothing, or a loop of links
    if (entry.is_regular_file(notAFile)) files[entry.path().lexically_relative(root).generic_string()] = readFile(entry.path());
  }
  return files;
}

std::vector<std::string> entryNames(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    names.push_back(entry.path().lexically_relative(root).generic_string());
  // The order of directory iteration is unspecified, so the names are sorted to make results
  // comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// On Windows the body must be one line such as "exit 3\n": the prefix is five characters long, so
// the number is read from offset 5, and the only line break must be the last character. Elsewhere
// the body runs under /bin/sh.
void writeScript(const fs::path& path, const std::string& body) {
#ifdef _WIN32
  // A script that only ends with a status becomes a recorder that logs nothing; no other runs here.
  if (body.rfind("exit ", 0) == 0 && body.find('\n') == body.size() - 1) {
    installStandIn(path, "NUL", "", std::atoi(body.c_str() + 5));
    return;
  }
  throw std::runtime_error("no shell on Windows for " + path.string() + ": use installStandIn");
#endif
  writeFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, fs::perm_options::replace);
}

// Both branches log the same text: the line "ran $# $@" called with a and b appends "ran 2
// [a][b]". On Windows the recorder makes the replacements itself; elsewhere the generated script
// leaves them to the shell.
void installStandIn(const fs::path& path, const fs::path& logFile, const std::string& line, int exitStatus) {
#ifdef _WIN32
#ifndef STANDIN_RECORDER_BINARY
  (void)logFile, (void)line, (void)exitStatus;
  throw std::runtime_error("this test binary has no stand-in recorder for " + path.string());
#else
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::string recorder = STANDIN_RECORDER_BINARY;
  if (recorder[0] == '/') recorder = "Z:" + recorder;  // the build folder, seen through Wine
  fs::copy_file(recorder, path, fs::copy_options::overwrite_existing);
  // The recorder reads these three lines in this order from the file named after its own path plus
  // ".standin".
  writeFile(path.string() + ".standin", logFile.string() + "\n" + line + "\n" + std::to_string(exitStatus) + "\n");
#endif
#else
  std::string text = line;
  std::string script;
  if (size_t at = text.find("$@"); at != std::string::npos) {
    // Collects the arguments in brackets into one shell variable, which then takes the place of
    // "$@" in the line. "$#" needs no such step, as the shell expands it inside the double quotes
    // of the echo.
    script += "args=\"\"; for a in \"$@\"; do args=\"$args[$a]\"; done\n";
    text.replace(at, 2, "$args");
  }
  script += "echo \"" + text + "\" >> \"" + logFile.string() + "\"\n";
  if (exitStatus != 0) script += "exit " + std::to_string(exitStatus) + "\n";
  writeScript(path, script);
#endif
}

void setEnvironment(const std::string& name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), value.c_str());
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

// On Windows, setting an empty value is what removes a variable from the environment.
void unsetEnvironment(const std::string& name) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), "");
#else
  ::unsetenv(name.c_str());
#endif
}

// Fields are written as given, with no escaping of quotes. The readers below end a value at the
// next quote, so a field must not contain one.
std::string record(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ',';
    line += '"' + fields[i] + '"';
  }
  return line + "\r\n";
}

std::string exportLine(const std::string& job) {
  std::string line(296, ' ');
  // Columns count from 1. Replacing as many characters as the text has keeps the line at 296: the
  // last text goes to column 293 and fills 293 to 296.
  auto at = [&](size_t column, const std::string& text) { line.replace(column - 1, text.size(), text); };
  // The job has columns 1 to 20 to itself; from column 21 on, later texts are laid over it.
  at(1, job);
  at(21, "REF-1");
  at(41, "   123");
  at(111, "   1");
  at(115, "P100");
  at(179, "HORIZONTAL");
  at(189, "004500");
  at(195, "065050");
  at(204, "000005");
  at(219, "060000");
  at(231, "POS 7");
  at(293, "   1");
  return line + "\r\n";
}

TempInstallation::TempInstallation() {
  // The folders come first, then path.dat, then the parameters.
  for (const fs::path& folder : {work(), dat(), tmp(), dwg(), vel(), stick()}) fs::create_directories(folder);
  writeFile(work() / "path.dat", record({installText()}));
  writeParams(defaultParams());
}

std::vector<std::pair<std::string, std::string>> installTemplateParams() {
  // Good enough for tests: the template's records are quoted, three fields to a line, no quote inside.
  std::istringstream lines(readFile(INSTALL_TEMPLATE));
  std::vector<std::pair<std::string, std::string>> params;
  std::string line;
  while (std::getline(lines, line)) {
    // Lines are split at "\n" alone, so a blank line of a "\r\n" file arrives as a lone "\r".
    if (line.empty() || line == "\r") continue;
    // For the line "ab","cd","" the key's closing quote is at 3, the value starts at 6 and its
    // closing quote is at 8, which gives ab and cd.
    const size_t keyEnd = line.find('"', 1);
    const size_t valueStart = keyEnd + 3;  // past ","
    params.emplace_back(line.substr(1, keyEnd - 1), line.substr(valueStart, line.find('"', valueStart) - valueStart));
  }
  return params;
}

std::vector<std::pair<std::string, std::string>> TempInstallation::defaultParams() const { return defaultParamsWith({}); }

// Keeps the template's order. A change with a value replaces the text, and one without a value
// drops the record. A key that the template lacks is ignored, not added.
std::vector<std::pair<std::string, std::string>> TempInstallation::defaultParamsWith(
    const std::map<std::string, std::optional<std::string>>& changes) const {
  std::vector<std::pair<std::string, std::string>> params;
  for (auto& [key, value] : installTemplateParams()) {
    // Set before the changes are looked up, so a test can still override this key.
    if (key == "diefth") value = stickText();
    if (auto change = changes.find(key); change != changes.end()) {
      if (!change->second) continue;
      value = *change->second;
    }
    params.emplace_back(key, value);
  }
  return params;
}

// Replaces the whole file. Each record gets an empty third field to keep the three-field form that
// param() and the template use.
void TempInstallation::writeParams(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string bytes;
  for (const auto& [key, value] : params) bytes += record({key, value, ""});
  writeFile(dat() / "parambas.dat", bytes);
}

// Returns the value of the first record with this key. A missing key and an empty value both give
// an empty string.
std::string TempInstallation::param(const std::string& key) const {
  // Good enough for tests: records are the programs' own, quoted, three to a line.
  std::istringstream lines(readFile(dat() / "parambas.dat"));
  std::string line;
  // The closing quote and comma belong to the prefix, so looking for "ab" does not match a record
  // whose key is "abc".
  std::string wanted = "\"" + key + "\",\"";
  while (std::getline(lines, line)) {
    if (line.rfind(wanted, 0) == 0) {
      std::string rest = line.substr(wanted.size());
      return rest.substr(0, rest.find('"'));
    }
  }
  return "";
}

#ifdef _WIN32
namespace {

// The command line that the program's C runtime splits back into exactly these words.
std::wstring commandLine(const std::wstring& program, const std::vector<std::wstring>& args) {
  // The program's name needs quotes only, since backslashes are not escapes in the first word.
  std::wstring line = L"\"" + program + L"\"";
  for (const std::wstring& arg : args) {
    line += L" \"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      // Backslashes count as escapes only before a quote. One backslash followed by a quote
      // becomes three backslashes and the quote; before any other character they stay as they
      // were.
      line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L"\"";
  }
  return line;
}

// Arguments and environment values are UTF-8, as the programs take them.
std::wstring widen(const std::string& text) {
  // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
  // Otherwise the first call measures and the second converts.
  if (text.empty()) return {};
  int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// The current environment with `env` put over it, as CreateProcessW takes it.
std::wstring environmentBlock(const std::map<std::string, std::string>& env) {
  std::vector<std::wstring> entries;
  wchar_t* strings = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    std::wstring text = entry;
    // The search starts at 1 because Windows keeps hidden entries such as "=C:=C:\work", whose
    // name itself begins with an equals sign.
    size_t equals = text.find(L'=', 1);
    std::wstring name = text.substr(0, equals);
    bool replaced = false;
    // Windows ignores case in variable names, so "Path" in the environment gives way to "PATH" in
    // env.
    for (const auto& [key, value] : env) replaced = replaced || ::_wcsicmp(widen(key).c_str(), name.c_str()) == 0;
    if (!replaced) entries.push_back(text);
  }
  ::FreeEnvironmentStringsW(strings);
  for (const auto& [key, value] : env) entries.push_back(widen(key) + L"=" + widen(value));
  std::wstring block;
  for (const std::wstring& entry : entries) block += entry + L'\0';
  // Each entry ends with a null character, and one more null ends the block.
  return block + L'\0';
}

// Reads until every write handle of the pipe is closed, then closes the read handle. The caller
// must have closed its own write handles first, or this never returns.
std::string drain(HANDLE handle) {
  std::string text;
  std::array<char, 4096> buffer;
  DWORD got = 0;
  while (::ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0)
    text.append(buffer.data(), got);
  ::CloseHandle(handle);
  return text;
}

}  // namespace

namespace {
std::atomic<unsigned> retriesSoFar{0};
}  // namespace

unsigned internalErrorRetries() { return retriesSoFar.load(); }

// Calls start() until it gives anything but the internal error, success (0) included, or until the
// attempts run out, when that error is returned. The last refusal is not counted as a retry: three
// attempts make at most two.
unsigned long startRetryingInternalErrors(const std::string& what, const std::function<unsigned long()>& start) {
  unsigned long error = 0;
  for (int attempt = 1;; ++attempt) {
    error = start();
    if (error != ERROR_INTERNAL_ERROR || attempt == kStartAttempts) return error;
    const unsigned total = ++retriesSoFar;
    // Seen in the test's output (ctest's log), so that a Wine that refuses more often shows.
    std::fprintf(stderr,
                 "runBinary: Wine refused to start %s with its internal error; tried again (retry %d of %d, %u in "
                 "this test program so far)\n",
                 what.c_str(), attempt, kStartAttempts - 1, total);
    std::fflush(stderr);
    ::Sleep(200);
  }
}

RunResult runBinary(const std::string& program, const std::vector<std::string>& args, const fs::path& workDir,
                    const std::map<std::string, std::string>& env) {
  std::string path = program;
  if (!path.empty() && path[0] == '/') path = "Z:" + path;  // the build folder, seen through Wine
  if (!fs::exists(path) && fs::exists(path + ".exe")) path += ".exe";
  std::wstring application = fs::path(path).make_preferred().wstring();
  std::vector<std::wstring> wideArgs;
  for (const std::string& arg : args) wideArgs.push_back(widen(arg));
  std::wstring line = commandLine(application, wideArgs);
  std::wstring block = environmentBlock(env);

  // Handles made with these attributes can be inherited. The child needs the write ends and NUL;
  // the two read ends are taken out of inheritance once the pipes exist.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  if (!::CreatePipe(&outRead, &outWrite, &inherited, 0) || !::CreatePipe(&errRead, &errWrite, &inherited, 0))
    throw std::runtime_error("CreatePipe");
  ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                             nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  std::wstring folder = workDir.wstring();
  DWORD startError = startRetryingInternalErrors(path, [&] {
    // CreateProcessW may write into the command line, so it gets the string's own writable buffer.
    return ::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                            block.data(), folder.c_str(), &startup, &process)
               ? DWORD{0}
               : ::GetLastError();
  });
  // The parent's write handles are closed whether or not the start worked, since drain() sees the
  // end only when no write handle is left.
  const bool started = startError == 0;
  ::CloseHandle(outWrite);
  ::CloseHandle(errWrite);
  ::CloseHandle(nul);
  RunResult result;
  if (!started) {
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    // The same status that the POSIX branch gives when the program cannot be executed.
    result.exitStatus = 127;
    result.err = "cannot start " + path + " (Windows error " + std::to_string(startError) + ")";
    return result;
  }
  ::CloseHandle(process.hThread);
  // Both pipes are read at once. Read in turn, a child that filled the second pipe would block
  // while the parent still waited for the end of the first.
  std::thread errReader([&] { result.err = drain(errRead); });
  result.out = drain(outRead);
  errReader.join();
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
  result.exitStatus = static_cast<int>(status);
  return result;
}

#else
namespace {
// Ends at end of file, which comes when every copy of the write end is closed, or at a read error.
// It closes the descriptor itself.
std::string drain(int fd) {
  std::string text;
  std::array<char, 4096> buffer;
  ssize_t got;
  while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) text.append(buffer.data(), static_cast<size_t>(got));
  ::close(fd);
  return text;
}
}  // namespace

RunResult runBinary(const std::string& program, const std::vector<std::string>& args, const fs::path& workDir,
                    const std::map<std::string, std::string>& env) {
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  // The child leaves only through execv or _exit, so it never runs the parent's exit handlers or
  // flushes its copied output buffers.
  if (child == 0) {
    int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    // The folder changes before execv, so a relative program path is resolved against workDir.
    if (::chdir(workDir.c_str()) != 0) ::_exit(127);
    // Laid over the inherited environment, which execv passes on.
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  RunResult result;
  // A second thread again, so that neither stream can fill up and stall the child. The join comes
  // before result.err is used.
  std::thread errReader([&] { result.err = drain(errPipe[0]); });
  result.out = drain(outPipe[0]);
  errReader.join();
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal is reported as shells do it: signal 11 gives 139.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

#endif

}  // namespace testing_support
