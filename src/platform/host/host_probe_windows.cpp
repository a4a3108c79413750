/*
 * Asks Win32 about write access, free space, volumes, the user and the screen. Paths are widened
 * from UTF-8 before each call, and the folder and volume queries share volumeOf to find the root
 * they need. A failed query mostly becomes false, nullopt, an empty string or "?", but
 * folderWritable treats an unreadable volume as writable.
 */
#include <cstdlib>
#include <vector>

#include "platform/services/host_probe.h"
#include "platform/host/screen_windows.h"
#include "platform/host/windows/windows_host.h"

namespace dos {

namespace {

// The root of the volume that holds the path (C:\, or the mount point), or empty.
std::wstring volumeOf(const std::string& hostPath) {
  std::vector<wchar_t> root(MAX_PATH + 1);
  if (!::GetVolumePathNameW(wideFromUtf8(hostPath).c_str(), root.data(), static_cast<DWORD>(root.size()))) return {};
  return root.data();
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  // GetConsoleMode succeeds just for console handles, so output sent to a file or pipe gives
  // false.
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

bool folderWritable(const std::string& hostFolder) {
  const DWORD attributes = ::GetFileAttributesW(wideFromUtf8(hostFolder).c_str());
  // The read-only attribute is not tested here, since on a folder Windows does not take it as a
  // ban on creating files.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  const std::wstring volume = volumeOf(hostFolder);
  DWORD flags = 0;
  if (volume.empty() || !::GetVolumeInformationW(volume.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
    return true;
  return (flags & FILE_READ_ONLY_VOLUME) == 0;
}

bool fileWritable(const std::string& hostFile) {
  const DWORD attributes = ::GetFileAttributesW(wideFromUtf8(hostFile).c_str());
  // Goes by attributes alone: a missing file, a folder or a read-only file gives false, and access
  // lists are not consulted.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

std::optional<uint64_t> freeBytes(const std::string& hostPath) {
  ULARGE_INTEGER available{};
  // The first result is what the calling user may use, so a disk quota can make it less than the
  // volume's free space.
  if (!::GetDiskFreeSpaceExW(wideFromUtf8(hostPath).c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return static_cast<uint64_t>(available.QuadPart);
}

std::string fileSystemOf(const std::string& hostPath) {
  if (::GetFileAttributesW(wideFromUtf8(hostPath).c_str()) == INVALID_FILE_ATTRIBUTES) return {};
  std::wstring volume = volumeOf(hostPath);
  for (wchar_t& c : volume) c = static_cast<wchar_t>(::towupper(c));
  return volume.empty() ? std::string() : "volume " + utf8FromWide(volume);
}

std::string userName() {
  const std::string name = environmentValue("USERNAME");
  return name.empty() ? "?" : name;
}

std::string screenChoice() {
  const std::string value = environmentValue("DOS_SCREEN");
  const bool console = isConsole(::GetStdHandle(STD_OUTPUT_HANDLE));
  // The raw pointer tells an unset variable (null) from one with a value.
  const char* raw = std::getenv("DOS_SCREEN");
  const std::string kind =
      chooseWindowsScreenKind(raw, console) == WindowsScreenKind::Console ? "console" : "plain";
  const std::string setting = raw == nullptr ? "DOS_SCREEN unset" : "DOS_SCREEN=" + value;
  if (value == "plain") return kind + " (" + setting + ")";
  return kind + " (" + setting + ", standard output is " + (console ? "a console" : "not a console") + ")";
}

std::vector<std::string_view> screenValues() { return {"plain"}; }

}  // namespace dos
