#include "platform/dos/dos_program.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "platform/dos/short_name.h"

namespace dos {

namespace fs = std::filesystem;

#ifdef _WIN32
const HostConventions kThisHost{true, true, ';', ".exe", true};
#else
const HostConventions kThisHost{false, false, ':', ""};
#endif

std::string noEmulatorDetail(EnvironmentLookup environment) {
  std::string named = environment("DOS_EMULATOR");
  if (!named.empty())
    return "an MS-DOS program, and the DOS emulator that DOS_EMULATOR names is not there: " + named;
  return "an MS-DOS program, and no DOS emulator to run it: install dosbox (apt-get install dosbox) or name an "
         "emulator in DOS_EMULATOR";
}

namespace {

constexpr uint64_t kLargestComImage = 65280;  // 64 KiB less the program segment prefix

// A little- or big-endian number of `width` bytes at `at`; nothing when the head does not reach it.
std::optional<uint64_t> numberAt(std::string_view bytes, uint64_t at, size_t width, bool bigEndian = false) {
  if (at > bytes.size() || bytes.size() - at < width) return std::nullopt;
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    size_t index = bigEndian ? i : width - 1 - i;
    value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
  }
  return value;
}

unsigned littleEndian(std::string_view bytes, size_t at, size_t width) {
  return static_cast<unsigned>(numberAt(bytes, at, width).value_or(0));
}

std::string withThousands(uint64_t value) {
  std::string digits = std::to_string(value), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string cutShort(uint64_t reaches, uint64_t size, std::string_view what) {
  return "cut short: its " + std::string(what) + " reach byte " + withThousands(reaches) + ", the file has " +
         withThousands(size) + " bytes";
}

// Bytes that text holds: printable ASCII, anything beyond ASCII (a code page, UTF-8), TAB, the line
// and page ends, the end-of-file mark 1Ah and ESC. Machine code has others almost at once.
bool looksLikeText(std::string_view head) {
  for (char c : head) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == 0x7F) return false;
    if (byte < 0x20 && !(byte >= 0x09 && byte <= 0x0D) && byte != 0x1A && byte != 0x1B) return false;
  }
  return true;
}

// The MZ header's new-executable offset (3Ch), where the header says it has one: its relocation
// table lies at 40h or beyond, as in every Windows and OS/2 program.
std::optional<uint64_t> newHeaderOffset(std::string_view head) {
  if (head.size() < 0x40 || littleEndian(head, 0x18, 2) < 0x40) return std::nullopt;
  uint64_t at = littleEndian(head, 0x3C, 4);
  if (at < 0x40) return std::nullopt;
  return at;
}

// The processors this build's host runs ELF programs of (e_machine), none when any is taken.
std::vector<unsigned> hostElfMachines() {
#if defined(__x86_64__)
  return {62, 3};
#elif defined(__i386__)
  return {3};
#elif defined(__aarch64__)
  return {183, 40};
#elif defined(__arm__)
  return {40};
#else
  return {};
#endif
}

ProgramImage readElf(std::string_view head, uint64_t size, bool windowsHost) {
  ProgramImage image{ImageKind::Elf, {}, {}};
  if (windowsHost) return image;
  const bool wide = head.size() > 4 && head[4] == 2;
  const bool big = head.size() > 5 && head[5] == 2;
  const uint64_t headerSize = wide ? 64 : 52;
  if (size < headerSize || head.size() < headerSize) {
    image.flaw = "cut short: its header needs " + std::to_string(headerSize) + " bytes, the file has " +
                 withThousands(size);
    return image;
  }
  const uint64_t type = *numberAt(head, 16, 2, big);
  const uint64_t machine = *numberAt(head, 18, 2, big);
  if (type != 2 && type != 3) {
    image.flaw = "not a program (ELF type " + std::to_string(type) + ", an object file or a core dump)";
    return image;
  }
  std::vector<unsigned> machines = hostElfMachines();
  bool ours = machines.empty();
  for (unsigned m : machines) ours = ours || m == machine;
  if (!ours || (!machines.empty() && big)) {
    image.flaw = "built for another processor (ELF machine " + std::to_string(machine) + ")";
    return image;
  }
  const uint64_t tableAt = *numberAt(head, wide ? 32 : 28, wide ? 8 : 4, big);
  const uint64_t entrySize = *numberAt(head, wide ? 54 : 42, 2, big);
  const uint64_t entries = *numberAt(head, wide ? 56 : 44, 2, big);
  const uint64_t tableEnd = tableAt + entrySize * entries;
  if (tableEnd > size) {
    image.flaw = cutShort(tableEnd, size, "program headers");
    return image;
  }
  uint64_t reaches = 0;
  for (uint64_t i = 0; i < entries; ++i) {
    const uint64_t at = tableAt + i * entrySize;
    std::optional<uint64_t> kind = numberAt(head, at, 4, big);
    std::optional<uint64_t> offset = numberAt(head, at + (wide ? 8 : 4), wide ? 8 : 4, big);
    std::optional<uint64_t> length = numberAt(head, at + (wide ? 32 : 16), wide ? 8 : 4, big);
    if (!kind || !offset || !length) break;  // beyond what was read: not looked at
    if (*kind == 1) reaches = std::max(reaches, *offset + *length);  // PT_LOAD
    if (*kind == 3 && *offset < head.size()) {                     // PT_INTERP
      std::string_view text = head.substr(*offset, std::min<uint64_t>(*length, head.size() - *offset));
      image.interpreter = std::string(text.substr(0, text.find('\0')));
    }
  }
  if (reaches > size) image.flaw = cutShort(reaches, size, "segments");
  return image;
}

ProgramImage readWindows(std::string_view head, uint64_t at, uint64_t size, bool windowsHost) {
  ProgramImage image{ImageKind::Windows, {}, {}};
  if (!windowsHost) return image;
  const uint64_t sectionsAt = at + 24 + littleEndian(head, at + 20, 2);
  const uint64_t sections = littleEndian(head, at + 6, 2);
  if (at + 24 > size || sectionsAt + sections * 40 > size) {
    image.flaw = cutShort(std::max(at + 24, sectionsAt + sections * 40), size, "headers");
    return image;
  }
  const unsigned machine = littleEndian(head, at + 4, 2);
  const unsigned characteristics = littleEndian(head, at + 22, 2);
  if (machine != 0x8664 && machine != 0x14C && machine != 0xAA64) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", machine);
    image.flaw = "built for another processor (machine " + std::string(text) + "h)";
    return image;
  }
  if ((characteristics & 0x2000) != 0 || (characteristics & 0x0002) == 0) {
    image.flaw = "a library, not a program";
    return image;
  }
  uint64_t reaches = 0;
  for (uint64_t i = 0; i < sections; ++i) {
    std::optional<uint64_t> length = numberAt(head, sectionsAt + i * 40 + 16, 4);
    std::optional<uint64_t> offset = numberAt(head, sectionsAt + i * 40 + 20, 4);
    if (!length || !offset) break;  // beyond what was read: not looked at
    if (*offset != 0) reaches = std::max(reaches, *offset + *length);
  }
  if (reaches > size) image.flaw = cutShort(reaches, size, "sections");
  return image;
}

ProgramImage readMz(std::string_view head, uint64_t size, bool windowsHost) {
  if (std::optional<uint64_t> at = newHeaderOffset(head)) {
    if (*at + 4 > size) {
      // A header that announces a newer format whose header is not there: a Windows or OS/2
      // program cut short, never a DOS one.
      return {ImageKind::Windows, {}, cutShort(*at + 4, size, "headers")};
    }
    std::string_view signature = *at + 2 <= head.size() ? head.substr(*at, 2) : std::string_view();
    if (signature == "PE") return readWindows(head, *at, size, windowsHost);
    if (signature == "NE" || signature == "LE" || signature == "LX") return {ImageKind::OtherNewer, {}, {}};
  }
  ProgramImage image{ImageKind::MsDos, {}, {}};
  // The image's length as the header gives it: pages of 512 bytes, the last one holding the bytes 02h says.
  const uint64_t lastPage = littleEndian(head, 2, 2), pages = littleEndian(head, 4, 2);
  const uint64_t length = pages == 0 ? 0 : (pages - 1) * 512 + (lastPage == 0 ? 512 : lastPage);
  if (head.size() >= 6 && length > size)
    image.flaw = "cut short: its header gives the image " + withThousands(length) + " bytes, the file has " +
                 withThousands(size);
  return image;
}

fs::path pathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string textOf(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool isSeparator(char c, const HostConventions& host) { return c == '/' || (host.driveLetters && c == '\\'); }

// A host path taken apart: its root ("/" or "C:") and its components.
struct HostPath {
  std::string root;
  std::vector<std::string> components;
  bool trailingSeparator = false;
};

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
    std::optional<HostPath> path = absoluteHostPath(hostText, host_);
    if (!path) return std::nullopt;
    std::optional<std::string> best;
    size_t bestDepth = 0;
    for (const auto& [letter, folder] : mounts_) {
      std::optional<HostPath> base = absoluteHostPath(folder, host_);
      if (!base || base->root != path->root || base->components.size() > path->components.size()) continue;
      if (best && base->components.size() < bestDepth) continue;
      bool inside = true;
      for (size_t i = 0; i < base->components.size() && inside; ++i)
        inside = sameName(base->components[i], path->components[i], host_);
      std::string dos = std::string(1, letter) + ":\\";
      for (size_t i = base->components.size(); i < path->components.size() && inside; ++i) {
        const std::string& component = path->components[i];
        bool last = i + 1 == path->components.size() && !path->trailingSeparator;
        if (last && lastAsIs) {
          dos += component;
        } else {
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
    if (mounts_.count(letter) == 0) mounts_[letter] = std::string(1, letter) + ":\\";
  }

  const std::map<char, std::string>& mounts() const { return mounts_; }

 private:
  std::map<char, std::string> mounts_;
  const HostConventions& host_;
};

std::string withoutLastComponent(const std::string& path, const HostConventions& host) {
  size_t cut = path.size();
  while (cut > 0 && !isSeparator(path[cut - 1], host)) --cut;
  return path.substr(0, cut);
}

}  // namespace

ProgramImage readProgramImage(std::string_view hostName, std::string_view head, uint64_t size, bool windowsHost) {
  (void)hostName;  // DOS's loader goes by the signature, never by the name, and so does this
  if (size == 0) return {ImageKind::Empty, {}, {}};
  if (head.substr(0, 2) == "MZ" || head.substr(0, 2) == "ZM") return readMz(head, size, windowsHost);
  if (head.substr(0, 4) == "\x7f" "ELF") return readElf(head, size, windowsHost);
  if (head.substr(0, 2) == "#!") {
    ProgramImage image{ImageKind::Script, {}, {}};
    size_t at = 2;
    while (at < head.size() && (head[at] == ' ' || head[at] == '\t')) ++at;
    size_t end = at;
    while (end < head.size() && head[end] != ' ' && head[end] != '\t' && head[end] != '\n' && head[end] != '\r') ++end;
    image.interpreter = std::string(head.substr(at, end - at));
    if (image.interpreter.empty()) image.flaw = "its #! line names no interpreter";
    return image;
  }
  if (looksLikeText(head)) return {ImageKind::Text, {}, {}};
  if (size <= kLargestComImage) return {ImageKind::MsDos, {}, {}};
  return {ImageKind::Unknown, {}, {}};
}

bool isDosProgramImage(std::string_view hostName, std::string_view head, uint64_t size) {
  return readProgramImage(hostName, head, size, kThisHost.windowsPrograms).kind == ImageKind::MsDos;
}

namespace {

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

StartPlan startPlan(const std::string& hostProgram, EnvironmentLookup environment, const HostConventions& host) {
  fs::path path = pathOf(hostProgram);
  const std::string name = textOf(path.filename());
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return refused("", "not there", ErrorCode::FileNotFound);
  if (fs::is_directory(status)) return refused("a folder", "a folder, not a program");
  if (!fs::is_regular_file(status)) return refused("no file", "not a file (a device or a pipe), not a program");
  const uint64_t size = fs::file_size(path, error);
  std::ifstream in(path, std::ios::binary);
  if (error || !in) return refused("", "cannot be read: " + (error ? error.message() : std::string("no access")));
  std::string head(static_cast<size_t>(std::min<uint64_t>(size, kProgramHeadBytes)), '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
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
  return refused("", "cannot be told");
}

Error refusalOf(const StartPlan& plan, const std::string& shownPath) {
  if (plan.error == ErrorCode::FileNotFound && plan.errorPath.empty()) return Error(plan.error, shownPath);
  if (!plan.errorPath.empty()) return Error(plan.error, plan.errorPath, plan.errorDetail);
  return Error(plan.error, shownPath, plan.why);
}

namespace {

// A mounted folder as DOSBox's mount command takes it.
std::string mountCommand(char letter, const std::string& folder) {
  return std::string("mount ") + letter + " \"" + folder + "\"";
}

}  // namespace

std::vector<std::string> emulatorArguments(const std::map<char, std::string>& drives, const HostConventions& host,
                                           const std::string& hostProgram, const std::vector<std::string>& arguments,
                                           const std::string& workingFolder, const std::string& runFolder) {
  Drives machine(drives, host);
  if (host.driveLetters) {
    machine.mountHostDrive(workingFolder);
    machine.mountHostDrive(hostProgram);
    for (const std::string& argument : arguments) machine.mountHostDrive(argument);
  }
  std::optional<std::string> working = machine.dosPathOf(workingFolder, false);
  if (!working) working = std::string(1, machine.mountOnFreeLetter(workingFolder)) + ":\\";
  std::string programFolder = withoutLastComponent(hostProgram, host);
  std::string programName = upperCase(hostProgram.substr(programFolder.size()));
  std::optional<std::string> programDos = machine.dosPathOf(programFolder, false);
  if (!programDos) programDos = std::string(1, machine.mountOnFreeLetter(programFolder)) + ":\\";
  if (programDos->back() != '\\') *programDos += '\\';

  // An argument that is a host path reaches the program as a DOS path: through a drive that holds it
  // under 8.3 names, or its folder mounted on a drive of its own.
  std::string programLine = *programDos + programName;
  for (const std::string& argument : arguments) {
    std::optional<std::string> dos = machine.dosPathOf(argument, true);
    if (!dos && absoluteHostPath(argument, host)) {
      std::string folder = withoutLastComponent(argument, host);
      dos = std::string(1, machine.mountOnFreeLetter(folder)) + ":\\" + argument.substr(folder.size());
    }
    programLine += " " + (dos ? *dos : argument);
  }

  std::vector<std::string> commands;
  char runDrive = 0;
  if (!runFolder.empty()) {
    runDrive = 'Y';
    while (runDrive > 'C' && machine.mounts().count(runDrive) != 0) --runDrive;
  }
  for (const auto& [letter, folder] : machine.mounts()) commands.push_back(mountCommand(letter, folder));
  if (runDrive != 0) commands.push_back(mountCommand(runDrive, runFolder));
  commands.push_back(working->substr(0, 2));
  commands.push_back("cd " + working->substr(2));
  commands.push_back(programLine);
  if (runDrive != 0) commands.push_back(std::string("call ") + runDrive + ":\\LEVEL.BAT");
  commands.push_back("exit");
  std::vector<std::string> out;
  for (std::string& command : commands) {
    out.push_back("-c");
    out.push_back(std::move(command));
  }
  return out;
}

std::optional<std::string> findEmulator(EnvironmentLookup environment, const HostConventions& host) {
  std::string named = environment("DOS_EMULATOR");
  std::string wanted = named.empty() ? "dosbox" + std::string(host.executableSuffix) : named;
  std::error_code error;
  auto startable = [&](const fs::path& candidate) {
    if (!fs::is_regular_file(candidate, error)) return false;
    if (host.driveLetters) return true;
    fs::perms perms = fs::status(candidate, error).permissions();
    return (perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
  };
  bool hasFolder = false;
  for (char c : wanted) hasFolder = hasFolder || isSeparator(c, host);
  if (hasFolder) return startable(pathOf(wanted)) ? std::optional<std::string>(wanted) : std::nullopt;
  std::string searchPath = environment("PATH");
  size_t start = 0;
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(host.pathListSeparator, start);
    if (end == std::string::npos) end = searchPath.size();
    std::string folder = searchPath.substr(start, end - start);
    fs::path candidate = pathOf(folder.empty() ? "." : folder) / pathOf(wanted);
    if (startable(candidate)) return textOf(candidate);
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
  for (int level = 255; level >= 1; --level)
    text += "if errorlevel " + std::to_string(level) + " goto L" + std::to_string(level) + "\r\n";
  text += "echo 0 >" + recordFile + "\r\ngoto end\r\n";
  for (int level = 255; level >= 1; --level)
    text += ":L" + std::to_string(level) + "\r\necho " + std::to_string(level) + " >" + recordFile + "\r\ngoto end\r\n";
  return text + ":end\r\n";
}

namespace {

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
    std::snprintf(name, sizeof name, "kestul-dos-%08x", static_cast<unsigned>(random()));
    fs::path folder = base / name;
    if (fs::create_directory(folder, error)) return folder;
    if (error) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<EmulatorCommand> dosProgramCommand(const std::string& hostProgram,
                                                 const std::vector<std::string>& arguments,
                                                 EnvironmentLookup environment, const HostConventions& host) {
  std::optional<std::string> emulator = findEmulator(environment, host);
  if (!emulator) return std::nullopt;
  std::map<char, std::string> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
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
  command.arguments = emulatorArguments(drives, host, hostProgram, arguments, working, command.runFolder);
  if (!command.runFolder.empty()) {
    // The drive letter of the run folder, as emulatorArguments chose it: "call Y:\LEVEL.BAT".
    std::string drive;
    for (const std::string& word : command.arguments)
      if (word.rfind("call ", 0) == 0) drive = word.substr(5, 2);
    std::ofstream batch(pathOf(command.runFolder) / kBatchName, std::ios::binary);
    batch << errorlevelBatch(drive + "\\" + std::string(kRecordName));
  }
  return command;
}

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
  if (record >> level && level >= 0 && level <= 255) end.status = level;
  record.close();
  std::ifstream said(pathOf(command.errorOutput), std::ios::binary);
  std::string line;
  while (std::getline(said, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || isSoundComplaint(line)) continue;
    end.complaints += line + "\n";
  }
  said.close();
  std::error_code error;
  fs::remove_all(folder, error);
  return end;
}

}  // namespace dos
