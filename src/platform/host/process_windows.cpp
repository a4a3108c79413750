// Starting programs on a Windows host: CreateProcess, never cmd.exe and no search of PATH, the words
// quoted so that they arrive as written. Windows has no exec: a program started in place of the
// running one is started, waited for, and its exit status becomes this program's. An MS-DOS program,
// which a 64-bit Windows refuses (ERROR_BAD_EXE_FORMAT), runs in a DOS emulator instead
// (dos_program.h), whose own output stays off the screen.
#include <cstdio>
#include <optional>

#include "platform/dos/dos_program.h"
#include "platform/dos/error.h"
#include "platform/dos/process.h"
#include "platform/dos/screen.h"
#include "platform/host/windows/windows_arguments.h"
#include "platform/host/windows/windows_host.h"

namespace dos {

bool mayExecute(const std::string&) { return true; }

namespace {

constexpr size_t kLongestProgramPath = MAX_PATH - 1;

// "its path is 263 characters" and the longest installation folder a program of that name starts from.
std::string lengthAdvice(const std::string& hostPath, std::string_view why) {
  const std::wstring path = wideFromUtf8(hostPath);
  size_t name = path.size();
  while (name > 0 && path[name - 1] != L'\\' && path[name - 1] != L'/') --name;
  const size_t nameLength = path.size() - name;
  const size_t folderFits = kLongestProgramPath > nameLength + 1 ? kLongestProgramPath - nameLength - 1 : 0;
  return "its path is " + std::to_string(path.size()) + " characters " + std::string(why) + ": Windows starts a " +
         "program from a path of at most " + std::to_string(kLongestProgramPath) + " characters or from its short " +
         "form; move the installation to a folder of at most " + std::to_string(folderFits) + " characters";
}

}  // namespace

std::string programPathProblem(const std::string& hostPath) {
  if (hasShortProgramPath(hostPath)) return {};
  return lengthAdvice(hostPath, "and has no short (8.3) form");
}

namespace {

// The child writes to the same console or pipes as this program.
void letChildrenInheritStandardHandles() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
      ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
}

bool isPathError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
         error == ERROR_BAD_PATHNAME || error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_DIRECTORY;
}

// A program started (an MS-DOS program in the emulator), or the Win32 error of the start.
struct Started {
  HANDLE process = nullptr;
  DWORD error = 0;
  std::optional<EmulatorCommand> emulated;
};

constexpr int kInternalErrorAttempts = 4;

// Starts the program: the start plan's refusal is thrown naming `shownPath`; a program whose every form
// of path CreateProcessW refuses for its length is "Bad file name" saying what length works.
Started start(const std::string& hostProgram, const std::vector<std::string>& arguments, const std::string& shownPath) {
  const StartPlan plan = startPlan(hostProgram);
  if (plan.way == StartPlan::Way::Refused) throw refusalOf(plan, shownPath);
  Started started;
  std::string program = hostProgram;
  std::vector<std::string> words = arguments;
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
  HANDLE nothing = INVALID_HANDLE_VALUE, said = INVALID_HANDLE_VALUE;
  if (plan.way == StartPlan::Way::Emulator) {
    std::optional<EmulatorCommand> command = dosProgramCommand(hostProgram, arguments, environmentValue, kThisHost);
    if (!command) throw Error(ErrorCode::PermissionDenied, shownPath, noEmulatorDetail(environmentValue));
    program = command->program;
    words = command->arguments;
    // The emulator's banner goes to the null device and what it says on standard error into the run
    // folder, so that neither mixes with the programs' own lines.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    nothing = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                            nullptr);
    if (nothing != INVALID_HANDLE_VALUE) output = errors = nothing;
    if (!command->errorOutput.empty()) {
      said = ::CreateFileW(win32Path(command->errorOutput).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (said != INVALID_HANDLE_VALUE) errors = said;
    }
    started.emulated = std::move(command);
  }
  std::wstring commandLine = wideFromUtf8(joinedWindowsArguments(program, words));
  std::fflush(nullptr);  // what was written so far comes before the program's own output
  letChildrenInheritStandardHandles();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = errors;
  PROCESS_INFORMATION process{};
  DWORD failure = ERROR_FILE_NOT_FOUND;
  for (const std::wstring& application : win32ProgramPaths(program)) {
    // The system's internal error comes before the program runs (Wine gives it under load): the start
    // is tried again a few times before it counts.
    for (int attempt = 1;; ++attempt) {
      std::wstring line = commandLine;  // CreateProcessW may write into it
      if (::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                           &process)) {
        failure = 0;
        break;
      }
      failure = ::GetLastError();
      if (failure != ERROR_INTERNAL_ERROR || attempt == kInternalErrorAttempts) break;
      ::Sleep(200);
    }
    if (failure == 0 || !isPathError(failure)) break;  // started, or the form was taken and the program refused
  }
  if (nothing != INVALID_HANDLE_VALUE) ::CloseHandle(nothing);
  if (said != INVALID_HANDLE_VALUE) ::CloseHandle(said);
  if (failure != 0) {
    if (started.emulated) finishEmulatorRun(*started.emulated, 0);
    const bool there = ::GetFileAttributesW(win32Path(program).c_str()) != INVALID_FILE_ATTRIBUTES;
    if (isPathError(failure) && there && wideFromUtf8(program).size() > kLongestProgramPath)
      throw Error(ErrorCode::BadFileName, started.emulated ? program : shownPath,
                  lengthAdvice(program, "and no form of it is taken"));
    started.error = failure;
    return started;
  }
  ::CloseHandle(process.hThread);
  started.process = process.hProcess;
  return started;
}

DWORD waitForExit(HANDLE process) {
  ::WaitForSingleObject(process, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process, &status);
  ::CloseHandle(process);
  return status;
}

// The emulated program's status, and what the emulator said that is not about sound.
DWORD finishEmulated(const Started& started, DWORD emulatorStatus) {
  if (!started.emulated) return emulatorStatus;
  EmulatorEnd end = finishEmulatorRun(*started.emulated, static_cast<int>(emulatorStatus));
  for (size_t at = 0; at < end.complaints.size();) {
    const size_t lineEnd = end.complaints.find('\n', at);
    writeErrorLine(std::string_view(end.complaints).substr(at, lineEnd - at));
    at = lineEnd + 1;
  }
  return static_cast<DWORD>(end.status);
}

class HostProcesses final : public Processes {
 public:
  ProgramRun run(const std::string& hostProgram, const std::vector<std::string>& arguments) override {
    Started started = start(hostProgram, arguments, hostProgram);
    if (started.process == nullptr) return ProgramRun::NotStarted;
    finishEmulated(started, waitForExit(started.process));
    return started.emulated ? ProgramRun::RanInEmulator : ProgramRun::Ran;
  }

  [[noreturn]] void replaceWith(const std::string& hostProgram, const std::string& dosPath) override {
    Started started = start(hostProgram, {}, dosPath);
    if (started.process == nullptr) {
      const std::string& failed = started.emulated ? started.emulated->program : dosPath;
      DWORD error = started.error;
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) throw Error(ErrorCode::FileNotFound, failed);
      if (error == ERROR_ACCESS_DENIED || error == ERROR_BAD_EXE_FORMAT || error == ERROR_EXE_MACHINE_TYPE_MISMATCH)
        throw Error(ErrorCode::PermissionDenied, failed);
      throwWindowsError(error, failed);
    }
    DWORD status = finishEmulated(started, waitForExit(started.process));
    std::fflush(nullptr);
    ::ExitProcess(status);
  }
};

}  // namespace

std::unique_ptr<Processes> makeHostProcesses() { return std::make_unique<HostProcesses>(); }

}  // namespace dos
