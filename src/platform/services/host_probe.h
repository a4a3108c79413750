// Facts of the host that the installation check (kestul --check) and the import log look at. Each
// only looks: nothing is created, opened for writing, locked or changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Whether this user may create and change files in the host folder. On POSIX, access(W_OK); on
// Windows, an existing folder on a volume that is not read-only (folder permissions are not looked at).
bool folderWritable(const std::string& hostFolder);

// Whether this user may write the existing host file (POSIX access(W_OK); on Windows, a file that
// is not read-only).
bool fileWritable(const std::string& hostFile);

// A name of the file system (volume) that holds the existing host path: two paths are on one file
// system, and a file can be moved from one to the other in one step, when the names are equal. Empty
// when it cannot be told.
std::string fileSystemOf(const std::string& hostPath);

// The bytes this user may still write on the file system that holds the existing host path
// (statvfs's f_bavail; GetDiskFreeSpaceEx's bytes free to the caller); nothing when it cannot be told.
std::optional<uint64_t> freeBytes(const std::string& hostPath);

// The name of the user running the program ("?" when the host does not tell).
std::string userName();

// The screen DOS_SCREEN chooses for this run's standard output, as the programs would show it:
// "ansi" or "plain" on POSIX, "console" or "plain" on Windows, with the reason
// ("plain (DOS_SCREEN=plain)", "ansi (DOS_SCREEN unset, standard output is a terminal)").
std::string screenChoice();

// The values of DOS_SCREEN this host's programs know; any other is taken as if it were unset.
std::vector<std::string_view> screenValues();

}  // namespace dos
