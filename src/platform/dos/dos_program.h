// The suite's own MS-DOS programs: recognising one among the programs to start, and the command line
// that runs it in a DOS emulator instead.
//
// An installation moved from DOS still holds VARDO.EXE, PLIMSO.EXE, PICTVIEW.EXE and GALDRIMO.EXE as
// MS-DOS programs, which no modern host starts by itself (a 64-bit Windows refuses them as a bad
// executable format, Linux as not executable). A file is an MS-DOS program when
//   - it starts with the "MZ" (or "ZM") signature and is not one of the newer formats that also start
//     so (a Windows program, "PE", or the 16-bit and OS/2 ones, "NE", "LE", "LX"), or
//   - its name ends in ".COM" (any letter case), it fits a COM image (at most 65,280 bytes) and it is
//     not a program of the host (no ELF signature, no "#!" script line, no MZ header).
//
// Such a program runs in the emulator named by the environment variable DOS_EMULATOR (a program path,
// or a name looked up in PATH), else in `dosbox` from the PATH. The emulator gets DOSBox's command
// line: every drive mounted, the working folder made current as on DOS, the program with its
// arguments, then "exit":
//   dosbox -c "mount A "/media/stick"" -c "mount C "/srv/c"" -c "C:" -c "cd \WORK"
//          -c "C:\ABC\VARDO.EXE" -c "exit"
// The drives are those of the DOS_DRIVE_X variables (on Windows also the host's own drive letters that
// the working folder, the program and its arguments name). A working folder or a program folder that
// no drive reaches through 8.3 names is mounted on the first free letter from C: on. An argument that
// is an absolute host path inside a mounted folder is handed over as its DOS path.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Whether a file whose name is `hostName` and which starts with `head` is an MS-DOS program. `head`
// holds the file's first bytes (at least the first 64 when the file has them, and the four bytes at
// the offset stored at 3Ch when that lies within 4 KiB); `size` is the whole file's length.
bool isDosProgramImage(std::string_view hostName, std::string_view head, uint64_t size);

// Reads what isDosProgramImage needs from the host file; false for a file that cannot be read.
bool isDosProgramFile(const std::string& hostPath);

// How this host names folders and finds programs.
struct HostConventions {
  bool driveLetters = false;   // paths start with a drive letter of the host itself ("C:\WORK"), "\" separates
  bool caselessNames = false;  // letter case does not tell names apart
  char pathListSeparator = ':';
  std::string_view executableSuffix;  // added to a name looked up in PATH (".exe")
};
extern const HostConventions kThisHost;

// The value of an environment variable, "" when unset (each host reads it its own way).
using EnvironmentLookup = std::string (*)(const char* name);
// This host's: std::getenv on POSIX, the wide environment in UTF-8 on Windows (windows_host.h).
std::string environmentValue(const char* name);

struct EmulatorCommand {
  std::string program;  // host path of the emulator, or a name to look up in PATH
  std::vector<std::string> arguments;
};

// The DOSBox command line that runs `hostProgram` with `arguments` with `workingFolder` current.
// `drives` maps a drive letter (upper case) to the host folder it stands for.
std::vector<std::string> emulatorArguments(const std::map<char, std::string>& drives, const HostConventions& host,
                                           const std::string& hostProgram, const std::vector<std::string>& arguments,
                                           const std::string& workingFolder);

// The emulator to use (DOS_EMULATOR, else dosbox found in PATH), as a host path; nothing when none
// can be found.
std::optional<std::string> findEmulator(EnvironmentLookup environment, const HostConventions& host);

// The whole command for this environment, with the current folder as the working folder, or nothing
// when no emulator can be found.
std::optional<EmulatorCommand> dosProgramCommand(const std::string& hostProgram,
                                                 const std::vector<std::string>& arguments,
                                                 EnvironmentLookup environment, const HostConventions& host);

// What the error line says of an MS-DOS program that cannot be started for want of an emulator: that
// it is one, and how to provide an emulator (or that the one DOS_EMULATOR names is not there).
std::string noEmulatorDetail(EnvironmentLookup environment);

}  // namespace dos
