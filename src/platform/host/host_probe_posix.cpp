#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/services/host_probe.h"
#include "platform/host/screen_posix.h"

namespace dos {

bool folderWritable(const std::string& hostFolder) { return ::access(hostFolder.c_str(), W_OK) == 0; }

std::string fileSystemOf(const std::string& hostPath) {
  struct stat info;
  if (::stat(hostPath.c_str(), &info) != 0) return {};
  return "device " + std::to_string(static_cast<unsigned long long>(info.st_dev));
}

bool hostCanExecute(const std::string& hostPath) {
  struct stat info;
  return ::stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(hostPath.c_str(), X_OK) == 0;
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
  if (value != nullptr && (std::string(value) == "ansi" || std::string(value) == "plain")) return kind + " (" + setting + ")";
  return kind + " (" + setting + ", standard output is " + (terminal ? "a terminal" : "not a terminal") + ")";
}

}  // namespace dos
