// What starting a program file will do, decided in one place for the start itself and for the
// installation check; and for the suite's own MS-DOS programs, the DOS emulator's command line.
//
// An installation moved from DOS still holds VARDO.EXE, PLIMSO.EXE, PICTVIEW.EXE and GALDRIMO.EXE as
// MS-DOS programs, which no modern host starts by itself (a 64-bit Windows refuses them as a bad
// executable format, Linux as not executable). The file's first bytes tell what it is (program_image.h).
// A POSIX host starts ELF programs and scripts whose interpreter is there, a Windows host its own PE
// programs; an MS-DOS program runs in a DOS emulator on both; everything else is refused, and the
// refusal names the cause (a script's missing interpreter, a program cut short, a text file, no
// emulator) and what to do.
//
// The emulator is the program named by the environment variable DOS_EMULATOR (a program path, or a
// name looked up in PATH), else `dosbox` from the PATH. It gets DOSBox's command line: every drive
// mounted, the working folder made current as on DOS, the program with its arguments, then a batch
// file on a drive of its own that records the program's errorlevel (DOSBox ends with status 0
// whatever the program's), then "exit":
//   dosbox -c "mount A "/media/stick"" -c "mount C "/srv/c"" -c "mount Y "/tmp/kestul-dos-1a2b"" -c "C:"
//          -c "cd \WORK" -c "C:\ABC\VARDO.EXE" -c "call Y:\LEVEL.BAT" -c "exit"
// The drives are those of the DOS_DRIVE_X variables (on Windows also the host's own drive letters that
// the working folder, the program and its arguments name). A working folder, a program folder or the
// folder of an argument that no drive reaches through 8.3 names is mounted on the first free letter
// from C: on, so that the program gets every path as a DOS path on a drive of its own machine.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/error.h"
#include "platform/dos/program_image.h"

namespace dos {

// Whether a file whose name is `hostName` and which starts with `head` is an MS-DOS program.
bool isDosProgramImage(std::string_view hostName, std::string_view head, uint64_t size);

// How this host names folders and finds programs.
struct HostConventions {
  bool driveLetters = false;   // paths start with a drive letter of the host itself ("C:\WORK"), "\" separates
  bool caselessNames = false;  // letter case does not tell names apart
  char pathListSeparator = ':';
  std::string_view executableSuffix;  // added to a name looked up in PATH (".exe")
  bool windowsPrograms = false;       // the host starts PE programs (Windows), else ELF programs and scripts
};
extern const HostConventions kThisHost;

// The value of an environment variable, "" when unset (each host reads it its own way).
using EnvironmentLookup = std::string (*)(const char* name);
// This host's: std::getenv on POSIX, the wide environment in UTF-8 on Windows (windows_host.h).
std::string environmentValue(const char* name);

// This host's answers for the start plan (host/process_posix.cpp, host/process_windows.cpp):
// whether this user may execute the file (POSIX: access X_OK; Windows: always);
bool mayExecute(const std::string& hostPath);
// why no form of the program's path can be handed to the host's program start, with the length that
// works ("" when some form can: always on POSIX).
std::string programPathProblem(const std::string& hostPath);

// What the start of a program file will do. One decision for the start and for the check.
struct StartPlan {
  enum class Way { Host, Emulator, Refused };
  Way way = Way::Refused;
  std::string what;      // the file in words: "an ELF program", "a script for /bin/sh", "an MS-DOS program", ...
  std::string emulator;  // Emulator: the emulator's host path
  // Refused: the error the start reports, the file it names ("" for the program itself: a script's
  // missing interpreter is named as the file not found), and the cause with what to do.
  ErrorCode error = ErrorCode::PermissionDenied;
  std::string errorPath;
  std::string why;          // the cause and what to do, of the program (the check's words)
  std::string errorDetail;  // with errorPath: the same of the file the error names
};

// The plan for the host file `hostProgram` on this host, with this process's environment.
StartPlan startPlan(const std::string& hostProgram);
StartPlan startPlan(const std::string& hostProgram, EnvironmentLookup environment, const HostConventions& host);

// The error a refused plan is, naming `shownPath` (the path the program used) unless the plan names
// another file.
Error refusalOf(const StartPlan& plan, const std::string& shownPath);

struct EmulatorCommand {
  std::string program;  // host path of the emulator, or a name to look up in PATH
  std::vector<std::string> arguments;
  // The host folder of the run's own drive, holding the batch file that records the errorlevel, the
  // record itself and what the emulator writes on its standard error; removed by finishEmulatorRun.
  std::string runFolder;
  std::string errorOutput;  // the host file for the emulator's standard error, in runFolder
};

// The DOSBox command line that runs `hostProgram` with `arguments` with `workingFolder` current.
// `drives` maps a drive letter (upper case) to the host folder it stands for. With a `runFolder`, it is
// mounted on the last free letter before Z: and the errorlevel is recorded there.
std::vector<std::string> emulatorArguments(const std::map<char, std::string>& drives, const HostConventions& host,
                                           const std::string& hostProgram, const std::vector<std::string>& arguments,
                                           const std::string& workingFolder, const std::string& runFolder = {});

// The emulator to use (DOS_EMULATOR, else dosbox found in PATH), as a host path; nothing when none
// can be found.
std::optional<std::string> findEmulator(EnvironmentLookup environment, const HostConventions& host);

// The whole command for this environment, with the current folder as the working folder, and its run
// folder made (in the host's folder for temporary files); nothing when no emulator can be found.
std::optional<EmulatorCommand> dosProgramCommand(const std::string& hostProgram,
                                                 const std::vector<std::string>& arguments,
                                                 EnvironmentLookup environment, const HostConventions& host);

// After the emulator has ended with `emulatorStatus`: the status of the run, the program's errorlevel
// where the batch file recorded it, else the emulator's own status (an emulator that stopped before the
// program ended, or one that runs no batch file); and what the emulator said on its standard error,
// less its complaints about sound (no sound card, no MIDI sequencer), which say nothing of the program.
// Removes the run folder.
struct EmulatorEnd {
  int status = 0;
  std::string complaints;
};
EmulatorEnd finishEmulatorRun(const EmulatorCommand& command, int emulatorStatus);

// The batch file that records the errorlevel into `recordFile` (a DOS path), lines ended with CR LF.
std::string errorlevelBatch(const std::string& recordFile);

// Whether a line the emulator wrote on its standard error is about sound.
bool isSoundComplaint(std::string_view line);

// What the error line says of an MS-DOS program that cannot be started for want of an emulator: that
// it is one, and how to provide an emulator (or that the one DOS_EMULATOR names is not there).
std::string noEmulatorDetail(EnvironmentLookup environment);

}  // namespace dos
