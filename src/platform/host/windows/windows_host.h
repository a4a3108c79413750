// What the Windows implementations of the platform share: names between the programs' UTF-8 texts and
// the UTF-16 of the wide-character Win32 API, the environment, and Win32 errors as the programs report
// them. Only the *_windows.cpp files include this.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/error.h"

namespace dos {

// Invalid UTF-8 bytes become U+FFFD.
std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

// A host path for the wide-character file and process calls: as it is when it is short; a path of
// MAX_PATH characters or more made absolute and given in the long form that lifts the limit
// ("\\?\C:\...", and "\\?\UNC\server\share\..." for a network path).
std::wstring win32Path(std::string_view utf8Path);
// A program's path for CreateProcessW, which takes no long form: a long path as its short (8.3) form
// where the file system has one that fits MAX_PATH, else in the long form.
std::wstring win32ProgramPath(std::string_view utf8Path);
// Every form of a program's path worth handing to CreateProcessW, to be tried in this order: a path
// below MAX_PATH as it is; a longer one as its short form without the long-form prefix where that fits
// MAX_PATH, then as its short form in the long form ("\\?\C:\ABC~1\..."; Wine starts a program from a
// long folder only so), then in the long form itself.
std::vector<std::wstring> win32ProgramPaths(std::string_view utf8Path);
// Whether a form with a short name fits MAX_PATH, so that a start from a long folder has a chance.
bool hasShortProgramPath(std::string_view utf8Path);

// The value of an environment variable in UTF-8; empty when unset.
std::string environmentValue(const char* name);

// The error a Win32 error code (GetLastError) of an operation on `dosPath` is:
//   ERROR_FILE_NOT_FOUND             File not found (Path not found when `folderMissing`)
//   ERROR_PATH_NOT_FOUND, ERROR_INVALID_DRIVE, ERROR_BAD_NETPATH, ERROR_NOT_READY   Path not found
//   ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL   Disk full
//   ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT  Permission denied
//   ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, ERROR_DELETE_PENDING, ERROR_DIRECTORY,
//   ERROR_BAD_FILE_TYPE, ERROR_CANT_RESOLVE_FILENAME   Path/File access error
//   ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS   File already exists
//   ERROR_INVALID_NAME, ERROR_BAD_PATHNAME, ERROR_FILENAME_EXCED_RANGE   Bad file name
//   anything else                    Device I/O error
ErrorCode windowsErrorCode(DWORD error, bool folderMissing);
[[noreturn]] void throwWindowsError(DWORD error, std::string_view dosPath, bool folderMissing = false);

}  // namespace dos
