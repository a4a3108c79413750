/*
 * Decides how a program file can be started and, for MS-DOS programs, builds and winds up a run in
 * an emulator. startPlan reads the head of the file and turns its kind into a plan: host, emulator
 * or refusal, the last made into an error by refusalOf. For an emulated run, dosProgramCommand
 * finds the emulator, makes a run folder, translates host paths into DOS paths through Drives and
 * writes a batch file there. Once the emulator has ended, finishEmulatorRun must get the same
 * command: it reads the recorded errorlevel and removes the folder.
 */
#include "platform/dos/dos_program.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "platform/dos/command/commands.h"
#include "platform/dos/short_name.h"

namespace dos {

namespace fs = std::filesystem;
using commands::withThousands;

#ifdef _WIN32
const HostConventions kThisHost{true, true, ';', ".exe", true};
#else
// The last field is left out here and takes its default, false: this host starts no Windows
// programs.
const HostConventions kThisHost{false, false, ':', ""};
#endif

// Does no search itself: a non-empty DOS_EMULATOR is reported as not there, so call it after
// findEmulator has found nothing.
std::string noEmulatorDetail(EnvironmentLookup environment) {
  std::string named = environment("DOS_EMULATOR");
  if (!named.empty())
    return "an MS-DOS program, and the DOS emulator that DOS_EMULATOR names is not there: " + named;
  return "an MS-DOS program, and no DOS emulator to run it: install dosbox (apt-get install dosbox) or name an "
         "emulator in DOS_EMULATOR";
}

namespace {

// Going through char8_t tells the library that the bytes are UTF-8. A plain std::string would be
// read in the system's code page on Windows.
fs::path pathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string textOf(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// On a host without drive letters a backslash is an ordinary character of a file name and must not
// split it.
bool isSeparator(char c, const HostConventions& host) { return c == '/' || (host.driveLetters && c == '\\'); }

// A host path taken apart: its root ("/" or "C:") and its components.
struct HostPath {
  std::string root;
  std::vector<std::string> components;
  bool trailingSeparator = false;
};

// Gives nothing for a relative path, which callers take as "not a host path". With drive letters
// the separator after the colon is not required: "c:work" gives root "C:" and component "work".
// Repeated separators add no components, and "." and ".." stay as they are.
std::optional<HostPath> absoluteHostPath(std::string_view text, const HostConventions& host) {
  HostPath out;
  size_t at = 0;
  if (host.driveLetters) {
    if (text.size() < 2 || text[1] != ':' || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
    out.root = upperCase(text.substr(0, 2));
    at = 2;
  } else {
    if (text.empty() || text[0] != '/') return std::nullopt;
    out.root = "/";
  }
  std::string component;
  // Runs one step past the last character, so that the final component is stored by the same
  // branch as the others.
  for (; at <= text.size(); ++at) {
    if (at == text.size() || isSeparator(text[at], host)) {
      if (!component.empty()) out.components.push_back(component);
      component.clear();
    } else {
      component += text[at];
    }
  }
  out.trailingSeparator = !text.empty() && isSeparator(text.back(), host);
  return out;
}

bool sameName(const std::string& a, const std::string& b, const HostConventions& host) {
  return host.caselessNames ? equalsIgnoringCase(a, b) : a == b;
}

// The drives of the emulated machine and how host folders look on them.
class Drives {
 public:
  Drives(std::map<char, std::string> mounts, const HostConventions& host) : mounts_(std::move(mounts)), host_(host) {}

  // The DOS path of a host path: drive, then the components below the drive's folder. Every folder
  // component must be an 8.3 name; the last one, when `lastAsIs`, may be anything (a name or pattern).
  std::optional<std::string> dosPathOf(const std::string& hostText, bool lastAsIs) const {
    // Tries each mounted folder as a prefix of the path and keeps the deepest that fits. With C on
    // /srv/c and D on /srv/c/games, "/srv/c/games/x" matches C at depth 2 and D at depth 3, so the
    // answer is on D.
    std::optional<HostPath> path = absoluteHostPath(hostText, host_);
    if (!path) return std::nullopt;
    std::optional<std::string> best;
    size_t bestDepth = 0;
    for (const auto& [letter, folder] : mounts_) {
      std::optional<HostPath> base = absoluteHostPath(folder, host_);
      if (!base || base->root != path->root || base->components.size() > path->components.size()) continue;
      // At equal depth the later letter replaces the earlier one, since the map is walked in
      // letter order.
      if (best && base->components.size() < bestDepth) continue;
      bool inside = true;
      for (size_t i = 0; i < base->components.size() && inside; ++i)
        inside = sameName(base->components[i], path->components[i], host_);
      std::string dos = std::string(1, letter) + ":\\";
      for (size_t i = base->components.size(); i < path->components.size() && inside; ++i) {
        const std::string& component = path->components[i];
        // A closing separator marks the last component as a folder, which must then be an 8.3 name
        // whatever lastAsIs says. Below a C drive on /srv/c, "/srv/c/abc/" becomes "C:\ABC\",
        // while "/srv/c/abc" with lastAsIs becomes "C:\abc".
        bool last = i + 1 == path->components.size() && !path->trailingSeparator;
        if (last && lastAsIs) {
          dos += component;
        } else {
          // One component that is no short name rules out this drive; the half-built text is
          // dropped after the loop, and another drive may still reach the path.
          inside = fitsShortName(component);
          dos += upperCase(component) + (last ? "" : "\\");
        }
      }
      if (!inside) continue;
      best = dos;
      bestDepth = base->components.size();
    }
    return best;
  }

  // Mounts a folder on the first free letter from C: on (Z: is the emulator's own) and returns it.
  char mountOnFreeLetter(const std::string& folder) {
    char letter = 'C';
    while (letter < 'Y' && mounts_.count(letter) != 0) ++letter;
    mounts_[letter] = folder;
    return letter;
  }

  void mountHostDrive(std::string_view text) {
    if (text.size() < 2 || text[1] != ':' || !std::isalpha(static_cast<unsigned char>(text[0]))) return;
    char letter = upperCase(text.substr(0, 1))[0];
    // A letter already mounted keeps its folder, so the caller's own mapping wins over the host
    // drive of the same letter.
    if (mounts_.count(letter) == 0) mounts_[letter] = std::string(1, letter) + ":\\";
  }

  const std::map<char, std::string>& mounts() const { return mounts_; }

 private:
  std::map<char, std::string> mounts_;
  // Held by reference: the conventions must outlive this object.
  const HostConventions& host_;
};

// Keeps the separator that ends the folder: "/srv/c/VARDO.EXE" gives "/srv/c/". The length of the
// result is therefore also where the last component starts, which emulatorArguments uses. A path
// without a separator gives "".
std::string withoutLastComponent(const std::string& path, const HostConventions& host) {
  size_t cut = path.size();
  while (cut > 0 && !isSeparator(path[cut - 1], host)) --cut;
  return path.substr(0, cut);
}

}  // namespace

bool isDosProgramImage(std::string_view hostName, std::string_view head, uint64_t size) {
  // Looks at the kind alone and ignores any flaw, so a damaged MS-DOS program still counts as one.
  return readProgramImage(hostName, head, size, kThisHost.windowsPrograms).kind == ImageKind::MsDos;
}

namespace {

// The default error suits a file that is there but cannot be started; callers pass another code
// where the file is missing or its name is the trouble.
StartPlan refused(std::string what, std::string why, ErrorCode error = ErrorCode::PermissionDenied,
                  std::string errorPath = {}) {
  StartPlan plan;
  plan.way = StartPlan::Way::Refused;
  plan.what = std::move(what);
  plan.why = std::move(why);
  plan.error = error;
  plan.errorPath = std::move(errorPath);
  return plan;
}

StartPlan onTheHost(std::string what) {
  StartPlan plan;
  plan.way = StartPlan::Way::Host;
  plan.what = std::move(what);
  return plan;
}

std::string withFlaw(const std::string& what, const std::string& flaw, const std::string& name) {
  return what + ", " + flaw + ": put a whole copy of the suite's " + name + " there";
}

// The interpreter a script or an ELF program names must be there for the host to start it. The
// start names the interpreter as the file it could not find or execute.
std::optional<StartPlan> missingInterpreter(const std::string& interpreter, const std::string& what,
                                            const std::string& hostProgram) {
  fs::path path = pathOf(interpreter);
  std::error_code error;
  const std::string whose = "the interpreter of " + hostProgram + ", " + what;
  if (!fs::exists(path, error)) {
    // Two wordings of one cause: `why` speaks of the program, while errorDetail goes with an error
    // that names the interpreter, and so must say whose interpreter it is.
    StartPlan plan = refused(what, what + ", whose interpreter " + interpreter + " is not there: install it, or put " +
                                       "a program that runs on this host in its place",
                             ErrorCode::FileNotFound, interpreter);
    plan.errorDetail = whose + ", is not there: install it, or put a program that runs on this host in its place";
    return plan;
  }
  if (!fs::is_regular_file(path, error) || !mayExecute(interpreter)) {
    StartPlan plan = refused(what, what + ", whose interpreter " + interpreter + " cannot be executed: make it " +
                                       "executable, or name another one",
                             ErrorCode::PermissionDenied, interpreter);
    plan.errorDetail = whose + ", cannot be executed: make it executable, or name another one";
    return plan;
  }
  return std::nullopt;
}

}  // namespace

StartPlan startPlan(const std::string& hostProgram) { return startPlan(hostProgram, environmentValue, kThisHost); }

// The checks run from the outside in, and the first that fails gives the reason: the file's
// presence and type, reading it, its kind, then what that kind needs. Within a kind, a program of
// the wrong system is told before a flaw, and a flaw before a missing interpreter or execute
// permission, so the user hears first what no later step could mend.
StartPlan startPlan(const std::string& hostProgram, EnvironmentLookup environment, const HostConventions& host) {
  fs::path path = pathOf(hostProgram);
  const std::string name = textOf(path.filename());
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return refused("", "not there", ErrorCode::FileNotFound);
  if (fs::is_directory(status)) return refused("a folder", "a folder, not a program");
  // Anything but a regular file must be turned away before the open below: opening a named pipe
  // for reading can block until someone writes to it.
  if (!fs::is_regular_file(status)) return refused("no file", "not a file (a device or a pipe), not a program");
  const uint64_t size = fs::file_size(path, error);
  std::ifstream in(path, std::ios::binary);
  // `error` still holds the outcome of file_size, so this line covers both a size that could not
  // be had and a failed open.
  if (error || !in) return refused("", "cannot be read: " + (error ? error.message() : std::string("no access")));
  // The minimum is taken in 64 bits before narrowing, so a huge file cannot wrap to a small size
  // where size_t has 32 bits.
  std::string head(static_cast<size_t>(std::min<uint64_t>(size, kProgramHeadBytes)), '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cut to the bytes really read, lest the zero padding of a short read pass for file content.
  head.resize(static_cast<size_t>(in.gcount()));
  const ProgramImage image = readProgramImage(name, head, size, host.windowsPrograms);

  const std::string hostKind = host.windowsPrograms ? "Windows" : "this host";
  switch (image.kind) {
    case ImageKind::Empty:
      return refused("an empty file", "an empty file, not a program: put the suite's " + name + " there");
    case ImageKind::Text:
      return refused("a text file", "a text file of " + withThousands(size) + " bytes, not a program" +
                                        (host.windowsPrograms ? "" : " (no #! line)") + ": put the suite's " + name +
                                        " there");
    case ImageKind::Unknown:
      return refused("no program", "neither a program of " + hostKind + " nor an MS-DOS program: put the suite's " +
                                       name + " there");
    case ImageKind::OtherNewer:
      return refused("a 16-bit Windows or OS/2 program",
                     "a 16-bit Windows or OS/2 program, which " + hostKind + " cannot start: put the suite's " + name +
                         " for " + (host.windowsPrograms ? "Windows" : "this host") + " there");
    case ImageKind::MsDos: {
      const std::string what = "an MS-DOS program";
      // Asked before the search for an emulator, so that a damaged program is not blamed on a
      // missing one. Execute permission is not asked for at all: the host starts the emulator, not
      // this file.
      if (!image.flaw.empty()) return refused(what, withFlaw(what, image.flaw, name));
      std::optional<std::string> emulator = findEmulator(environment, host);
      if (!emulator) return refused(what, noEmulatorDetail(environment));
      StartPlan plan;
      plan.way = StartPlan::Way::Emulator;
      plan.what = what;
      plan.emulator = *emulator;
      return plan;
    }
    case ImageKind::Windows: {
      const std::string what = "a Windows program";
      if (!host.windowsPrograms)
        return refused(what, "a Windows program, which this host cannot start: put the suite's " + name +
                                 " built for this host there");
      if (!image.flaw.empty()) return refused(what, withFlaw(what, image.flaw, name));
      // The file itself is in order here; what fails is its path, hence the error about the name.
      if (std::string problem = programPathProblem(hostProgram); !problem.empty())
        return refused(what, problem, ErrorCode::BadFileName);
      return onTheHost(what);
    }
    case ImageKind::Elf: {
      const std::string what = "an ELF program";
      if (host.windowsPrograms)
        return refused(what, "an ELF program (Linux), which Windows cannot start: put the suite's " + name +
                                 " for Windows there");
      if (!image.flaw.empty()) return refused(what, withFlaw(what, image.flaw, name));
      // A statically linked program names no interpreter and needs none.
      if (!image.interpreter.empty())
        if (std::optional<StartPlan> missing = missingInterpreter(image.interpreter, what, hostProgram)) return *missing;
      if (!mayExecute(hostProgram)) return refused(what, "not executable: make it executable (chmod +x)");
      return onTheHost(what);
    }
    case ImageKind::Script: {
      const std::string what = "a script for " + (image.interpreter.empty() ? "nothing" : image.interpreter);
      if (host.windowsPrograms)
        return refused(what, "a script (#! line), which Windows cannot start: put the suite's " + name +
                                 " for Windows there");
      if (!image.flaw.empty()) return refused(what, "a script, but " + image.flaw + ": name one, or put the suite's " +
                                                        name + " there");
      if (std::optional<StartPlan> missing = missingInterpreter(image.interpreter, what, hostProgram)) return *missing;
      if (!mayExecute(hostProgram)) return refused(what, "not executable: make it executable (chmod +x)");
      return onTheHost(what);
    }
  }
  // Each case above returns, so this is reached by a kind the switch does not list.
  return refused("", "cannot be told");
}

Error refusalOf(const StartPlan& plan, const std::string& shownPath) {
  // A missing program is reported by its path alone, without `why`. The test for an empty
  // errorPath is needed because a missing interpreter carries FileNotFound too, and must go on to
  // the next line to be named itself.
  if (plan.error == ErrorCode::FileNotFound && plan.errorPath.empty()) return Error(plan.error, shownPath);
  if (!plan.errorPath.empty()) return Error(plan.error, plan.errorPath, plan.errorDetail);
  return Error(plan.error, shownPath, plan.why);
}

namespace {

// A mounted folder as DOSBox's mount command takes it.
std::string mountCommand(char letter, const std::string& folder) {
  // The quotes keep a folder with spaces in its name together as one argument.
  return std::string("mount ") + letter + " \"" + folder + "\"";
}

}  // namespace

// Translates the working folder, the program and its arguments first, since each may add a drive,
// and writes the commands afterwards from the finished set of mounts. Written earlier, a mount
// command would be missing for a drive added later.
std::vector<std::string> emulatorArguments(const std::map<char, std::string>& drives, const HostConventions& host,
                                           const std::string& hostProgram, const std::vector<std::string>& arguments,
                                           const std::string& workingFolder, const std::string& runFolder) {
  Drives machine(drives, host);
  // The host's own letters are claimed before mountOnFreeLetter hands out any. Otherwise a folder
  // could take D: while a later argument still means the host's D: drive.
  if (host.driveLetters) {
    machine.mountHostDrive(workingFolder);
    machine.mountHostDrive(hostProgram);
    for (const std::string& argument : arguments) machine.mountHostDrive(argument);
  }
  std::optional<std::string> working = machine.dosPathOf(workingFolder, false);
  if (!working) working = std::string(1, machine.mountOnFreeLetter(workingFolder)) + ":\\";
  // The folder ends in a separator, so dosPathOf demands short names for all its components and
  // ends its answer with a backslash, ready for the program name.
  std::string programFolder = withoutLastComponent(hostProgram, host);
  std::string programName = upperCase(hostProgram.substr(programFolder.size()));
  std::optional<std::string> programDos = machine.dosPathOf(programFolder, false);
  if (!programDos) programDos = std::string(1, machine.mountOnFreeLetter(programFolder)) + ":\\";
  if (programDos->back() != '\\') *programDos += '\\';

  // An argument that is a host path reaches the program as a DOS path: through a drive that holds it
  // under 8.3 names, or its folder mounted on a drive of its own.
  std::string programLine = *programDos + programName;
  for (const std::string& argument : arguments) {
    // The last component may be a pattern or a long name, so only the folders above it must be
    // short names.
    std::optional<std::string> dos = machine.dosPathOf(argument, true);
    if (!dos && absoluteHostPath(argument, host)) {
      std::string folder = withoutLastComponent(argument, host);
      // With C and D taken, "/home/long_folder_name/a.txt" becomes "E:\a.txt". A second argument
      // from that folder finds E: through dosPathOf and needs no further mount. Relative paths and
      // other words pass unchanged.
      dos = std::string(1, machine.mountOnFreeLetter(folder)) + ":\\" + argument.substr(folder.size());
    }
    programLine += " " + (dos ? *dos : argument);
  }

  std::vector<std::string> commands;
  char runDrive = 0;
  if (!runFolder.empty()) {
    // Searched downwards from Y: after all other mounts are settled, while free letters are handed
    // out upwards from C:, which keeps the two apart.
    runDrive = 'Y';
    while (runDrive > 'C' && machine.mounts().count(runDrive) != 0) --runDrive;
  }
  for (const auto& [letter, folder] : machine.mounts()) commands.push_back(mountCommand(letter, folder));
  if (runDrive != 0) commands.push_back(mountCommand(runDrive, runFolder));
  // The drive comes first because "cd" without a letter acts on the current drive: "C:\WORK" is
  // split into "C:" and "cd \WORK".
  commands.push_back(working->substr(0, 2));
  commands.push_back("cd " + working->substr(2));
  commands.push_back(programLine);
  // Must come straight after the program, before another command can change the errorlevel. "call"
  // brings control back for the "exit" below. The file name has to match kBatchName, and
  // dosProgramCommand looks for this very "call " prefix to learn the drive.
  if (runDrive != 0) commands.push_back(std::string("call ") + runDrive + ":\\LEVEL.BAT");
  commands.push_back("exit");
  std::vector<std::string> out;
  // Each command is a word of its own after "-c", so the quotes inside a mount command stay part
  // of its text.
  for (std::string& command : commands) {
    out.push_back("-c");
    out.push_back(std::move(command));
  }
  return out;
}

// A name with a separator in it is taken as a path and tested as it stands; a bare name is looked
// for in the PATH folders in order, and the first startable file wins.
std::optional<std::string> findEmulator(EnvironmentLookup environment, const HostConventions& host) {
  std::string named = environment("DOS_EMULATOR");
  std::string wanted = named.empty() ? "dosbox" + std::string(host.executableSuffix) : named;
  std::error_code error;
  auto startable = [&](const fs::path& candidate) {
    if (!fs::is_regular_file(candidate, error)) return false;
    // Where paths have drive letters, being a regular file is enough. Elsewhere one execute bit of
    // the three will do, without asking whether it applies to this user.
    if (host.driveLetters) return true;
    fs::perms perms = fs::status(candidate, error).permissions();
    return (perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
  };
  bool hasFolder = false;
  for (char c : wanted) hasFolder = hasFolder || isSeparator(c, host);
  if (hasFolder) return startable(pathOf(wanted)) ? std::optional<std::string>(wanted) : std::nullopt;
  std::string searchPath = environment("PATH");
  size_t start = 0;
  // An empty entry stands for the current folder, as in "/usr/bin::/opt". An empty PATH makes one
  // pass with such an entry.
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(host.pathListSeparator, start);
    if (end == std::string::npos) end = searchPath.size();
    std::string folder = searchPath.substr(start, end - start);
    fs::path candidate = pathOf(folder.empty() ? "." : folder) / pathOf(wanted);
    if (startable(candidate)) return textOf(candidate);
    // A bare name from DOS_EMULATOR may lack its suffix: "dosbox-x" also finds dosbox-x.exe. The
    // default name already carries it.
    if (host.driveLetters && !named.empty() && startable(pathOf(textOf(candidate) + ".exe")))
      return textOf(candidate) + ".exe";
    start = end + 1;
  }
  return std::nullopt;
}

std::string errorlevelBatch(const std::string& recordFile) {
  // IF ERRORLEVEL n holds for every errorlevel of n and more: asked from 255 down, the first that
  // holds is the errorlevel, and one line writes it.
  std::string text = "@echo off\r\n";
  // For errorlevel 3 the tests from 255 to 4 fail and "if errorlevel 3" jumps to L3. Asked upwards
  // instead, the test for 1 would catch them all.
  for (int level = 255; level >= 1; --level)
    text += "if errorlevel " + std::to_string(level) + " goto L" + std::to_string(level) + "\r\n";
  // Reached when no test held, which means 0. Each "goto end" stops the run from falling into the
  // next label and overwriting the record.
  text += "echo 0 >" + recordFile + "\r\ngoto end\r\n";
  for (int level = 255; level >= 1; --level)
    text += ":L" + std::to_string(level) + "\r\necho " + std::to_string(level) + " >" + recordFile + "\r\ngoto end\r\n";
  return text + ":end\r\n";
}

namespace {

// The emulated machine sees the batch file and the record, so both need 8.3 names. The third file
// is used on the host side.
constexpr std::string_view kBatchName = "LEVEL.BAT";
constexpr std::string_view kRecordName = "LEVEL.TXT";
constexpr std::string_view kErrorOutputName = "emulator.err";

// A fresh folder for one emulated run among the host's temporary files.
std::optional<fs::path> makeRunFolder() {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) return std::nullopt;
  // Some runtimes' random_device gives the same numbers in every process: the clock is mixed in.
  std::random_device device;
  std::mt19937 random(device() ^ static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    // The name takes 19 characters and a closing zero, well within the 32.
    std::snprintf(name, sizeof name, "kestul-dos-%08x", static_cast<unsigned>(random()));
    fs::path folder = base / name;
    // True means this very call made the folder, so two runs cannot share one. False without an
    // error means the folder was there before, and another number is tried.
    if (fs::create_directory(folder, error)) return folder;
    if (error) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<EmulatorCommand> dosProgramCommand(const std::string& hostProgram,
                                                 const std::vector<std::string>& arguments,
                                                 EnvironmentLookup environment, const HostConventions& host) {
  // Comes before the run folder is made, so that nothing is left on the disk when there is no
  // emulator.
  std::optional<std::string> emulator = findEmulator(environment, host);
  if (!emulator) return std::nullopt;
  std::map<char, std::string> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // Asks for DOS_DRIVE_A to DOS_DRIVE_Z; an unset or empty variable leaves its letter unmounted.
    std::string folder = environment(("DOS_DRIVE_" + std::string(1, letter)).c_str());
    if (!folder.empty()) drives[letter] = folder;
  }
  std::error_code error;
  std::string working = textOf(fs::current_path(error));
  EmulatorCommand command{*emulator, {}, {}, {}};
  // Without a run folder (no temporary folder to be had) the program still runs; only its errorlevel
  // is not recorded, and the emulator's own status stands.
  if (std::optional<fs::path> folder = makeRunFolder()) {
    command.runFolder = textOf(*folder);
    command.errorOutput = textOf(*folder / kErrorOutputName);
  }
  // Must run before the batch file is written, because the drive letter in the record's path is
  // chosen in here.
  command.arguments = emulatorArguments(drives, host, hostProgram, arguments, working, command.runFolder);
  if (!command.runFolder.empty()) {
    // The drive letter of the run folder, as emulatorArguments chose it: "call Y:\LEVEL.BAT".
    std::string drive;
    for (const std::string& word : command.arguments)
      if (word.rfind("call ", 0) == 0) drive = word.substr(5, 2);
    // Binary mode keeps the CR LF ends as they are; text mode on Windows would add a second CR.
    std::ofstream batch(pathOf(command.runFolder) / kBatchName, std::ios::binary);
    // With drive "Y:" the batch file records into "Y:\LEVEL.TXT", which is the file
    // finishEmulatorRun reads in the run folder.
    batch << errorlevelBatch(drive + "\\" + std::string(kRecordName));
  }
  return command;
}

// The first list must match at the start of the line, the second anywhere in it, both with exact
// letter case.
bool isSoundComplaint(std::string_view line) {
  for (std::string_view start : {"ALSA", "MIXER:", "MIDI:", "SDL_audio", "Audio"})
    if (line.substr(0, start.size()) == start) return true;
  for (std::string_view word : {"audio device", "sound card", "sequencer", "/dev/snd", "/dev/dsp"})
    if (line.find(word) != std::string_view::npos) return true;
  return false;
}

EmulatorEnd finishEmulatorRun(const EmulatorCommand& command, int emulatorStatus) {
  EmulatorEnd end;
  end.status = emulatorStatus;
  if (command.runFolder.empty()) return end;
  const fs::path folder = pathOf(command.runFolder);
  std::ifstream record(folder / kRecordName, std::ios::binary);
  int level = -1;
  // Reading skips blanks and stops at the space after the number, so "3 " gives 3. A missing,
  // empty or out-of-range record leaves the emulator's status in place.
  if (record >> level && level >= 0 && level <= 255) end.status = level;
  // Both streams are closed before the folder is removed, since Windows does not normally delete a
  // file that is still open.
  record.close();
  std::ifstream said(pathOf(command.errorOutput), std::ios::binary);
  std::string line;
  while (std::getline(said, line)) {
    // getline takes off the LF alone; without this an empty line ended by CR LF would count as a
    // complaint.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || isSoundComplaint(line)) continue;
    end.complaints += line + "\n";
  }
  said.close();
  std::error_code error;
  // A failed removal is passed over: the run has its result, and a leftover folder does not change
  // it.
  fs::remove_all(folder, error);
  return end;
}

}  // namespace dos
