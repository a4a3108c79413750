// Starting programs on a Windows host: CreateProcess, never cmd.exe and no search of PATH, the words
// quoted so that they arrive as written. Windows has no exec: a program started in place of the
// running one is started, waited for, and its exit status becomes this program's. An MS-DOS program,
// which a 64-bit Windows refuses (ERROR_BAD_EXE_FORMAT), runs in a DOS emulator instead
// (dos_program.h), whose own output stays off the screen.
#include <cstdio>

#include "platform/dos/dos_program.h"
#include "platform/dos/error.h"
#include "platform/dos/process.h"
#include "platform/host/windows/windows_arguments.h"
#include "platform/host/windows/windows_host.h"

namespace dos {

namespace {

// The child writes to the same console or pipes as this program.
void letChildrenInheritStandardHandles() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
      ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
}

// Starts the program (an MS-DOS program in the emulator); on failure returns nothing and leaves the
// error in GetLastError. An MS-DOS program with no emulator to be found is "Permission denied" (thrown)
// naming `shownPath`.
HANDLE start(const std::string& hostProgram, const std::vector<std::string>& arguments, const std::string& shownPath) {
  std::string program = hostProgram;
  std::vector<std::string> words = arguments;
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE nothing = INVALID_HANDLE_VALUE;
  if (isDosProgramFile(hostProgram)) {
    std::optional<EmulatorCommand> command = dosProgramCommand(hostProgram, arguments, environmentValue, kThisHost);
    if (!command) throw Error(ErrorCode::PermissionDenied, shownPath, noEmulatorDetail(environmentValue));
    program = command->program;
    words = command->arguments;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    nothing = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                            nullptr);
    if (nothing != INVALID_HANDLE_VALUE) output = nothing;
  }
  std::wstring application = win32ProgramPath(program);
  std::wstring commandLine = wideFromUtf8(joinedWindowsArguments(program, words));
  std::fflush(nullptr);  // what was written so far comes before the program's own output
  letChildrenInheritStandardHandles();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  BOOL started = ::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process);
  DWORD failure = ::GetLastError();
  if (nothing != INVALID_HANDLE_VALUE) ::CloseHandle(nothing);
  if (!started) {
    ::SetLastError(failure);
    return nullptr;
  }
  ::CloseHandle(process.hThread);
  return process.hProcess;
}

DWORD waitForExit(HANDLE process) {
  ::WaitForSingleObject(process, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process, &status);
  ::CloseHandle(process);
  return status;
}

class HostProcesses final : public Processes {
 public:
  bool run(const std::string& hostProgram, const std::vector<std::string>& arguments) override {
    HANDLE process = start(hostProgram, arguments, hostProgram);
    if (process == nullptr) return false;
    waitForExit(process);
    return true;
  }

  [[noreturn]] void replaceWith(const std::string& hostProgram, const std::string& dosPath) override {
    HANDLE process = start(hostProgram, {}, dosPath);
    if (process == nullptr) {
      DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) throw Error(ErrorCode::FileNotFound, dosPath);
      if (error == ERROR_ACCESS_DENIED || error == ERROR_BAD_EXE_FORMAT || error == ERROR_EXE_MACHINE_TYPE_MISMATCH)
        throw Error(ErrorCode::PermissionDenied, dosPath);
      throwWindowsError(error, dosPath);
    }
    DWORD status = waitForExit(process);
    std::fflush(nullptr);
    ::ExitProcess(status);
  }
};

}  // namespace

std::unique_ptr<Processes> makeHostProcesses() { return std::make_unique<HostProcesses>(); }

}  // namespace dos
