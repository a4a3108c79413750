#include "platform/dos/dos_program.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/dos/short_name.h"

namespace dos {

namespace fs = std::filesystem;

#ifdef _WIN32
const HostConventions kThisHost{true, true, ';', ".exe"};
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
constexpr size_t kHeadBytes = 4096;

unsigned littleEndian(std::string_view bytes, size_t at, size_t width) {
  unsigned value = 0;
  for (size_t i = width; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// An MZ header that only leads into a newer format: a Windows, 16-bit Windows or OS/2 program.
bool leadsToNewerFormat(std::string_view head) {
  if (head.size() < 0x40 || littleEndian(head, 0x18, 2) < 0x40) return false;
  size_t at = littleEndian(head, 0x3C, 4);
  if (at + 2 > head.size()) return false;
  std::string_view signature = head.substr(at, 2);
  return signature == "PE" || signature == "NE" || signature == "LE" || signature == "LX";
}

bool endsWithComExtension(std::string_view name) {
  return name.size() > 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".com");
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

bool isDosProgramImage(std::string_view hostName, std::string_view head, uint64_t size) {
  if (head.size() >= 2 && (head.substr(0, 2) == "MZ" || head.substr(0, 2) == "ZM")) return !leadsToNewerFormat(head);
  if (!endsWithComExtension(hostName) || size == 0 || size > kLargestComImage) return false;
  return head.substr(0, 4) != "\x7f" "ELF" && head.substr(0, 2) != "#!";
}

bool isDosProgramFile(const std::string& hostPath) {
  fs::path path = pathOf(hostPath);
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return false;
  uint64_t size = fs::file_size(path, error);
  if (error) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string head(kHeadBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return isDosProgramImage(textOf(path.filename()), head, size);
}

std::vector<std::string> emulatorArguments(const std::map<char, std::string>& drives, const HostConventions& host,
                                           const std::string& hostProgram, const std::vector<std::string>& arguments,
                                           const std::string& workingFolder) {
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

  std::string programLine = *programDos + programName;
  for (const std::string& argument : arguments) {
    std::optional<std::string> dos = machine.dosPathOf(argument, true);
    programLine += " " + (dos ? *dos : argument);
  }

  std::vector<std::string> commands;
  for (const auto& [letter, folder] : machine.mounts())
    commands.push_back(std::string("mount ") + letter + " \"" + folder + "\"");
  commands.push_back(working->substr(0, 2));
  commands.push_back("cd " + working->substr(2));
  commands.push_back(programLine);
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
  return EmulatorCommand{*emulator, emulatorArguments(drives, host, hostProgram, arguments, working)};
}

}  // namespace dos
