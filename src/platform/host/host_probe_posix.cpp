/*
 * Asks the POSIX host about write access, free space, file systems, the user and the screen, each
 * function on its own with no shared state. A failed query comes back as false, nullopt, an empty
 * string or "?".
 */
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/services/host_probe.h"
#include "platform/host/screen_posix.h"

namespace dos {

bool folderWritable(const std::string& hostFolder) { return ::access(hostFolder.c_str(), W_OK) == 0; }

bool fileWritable(const std::string& hostFile) { return ::access(hostFile.c_str(), W_OK) == 0; }

std::optional<uint64_t> freeBytes(const std::string& hostPath) {
  struct statvfs info;
  if (::statvfs(hostPath.c_str(), &info) != 0) return std::nullopt;
  // Blocks open to unprivileged users, counted in f_frsize units: 1000 of 4096 bytes give 4096000.
  // Both are widened first so the product cannot wrap at 32 bits.
  return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}

std::string fileSystemOf(const std::string& hostPath) {
  struct stat info;
  if (::stat(hostPath.c_str(), &info) != 0) return {};
  // Paths on one mounted file system give equal text, so results can be compared.
  return "device " + std::to_string(static_cast<unsigned long long>(info.st_dev));
}

std::string userName() {
  if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_name != nullptr) return entry->pw_name;
  const char* name = std::getenv("USER");
  return name != nullptr && *name != '\0' ? name : "?";
}

std::string screenChoice() {
  const char* value = std::getenv("DOS_SCREEN");
  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  const std::string kind = chooseScreenKind(value, terminal) == ScreenKind::Ansi ? "ansi" : "plain";
  const std::string setting = value == nullptr ? "DOS_SCREEN unset" : "DOS_SCREEN=" + std::string(value);
  // An exact "ansi" or "plain" explains itself; otherwise the text also tells what standard output
  // is.
  if (value != nullptr && (std::string(value) == "ansi" || std::string(value) == "plain")) return kind + " (" + setting + ")";
  return kind + " (" + setting + ", standard output is " + (terminal ? "a terminal" : "not a terminal") + ")";
}

std::vector<std::string_view> screenValues() { return {"ansi", "plain"}; }

}  // namespace dos
