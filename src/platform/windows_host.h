// What the Windows implementations of the platform share: names between the programs' UTF-8 texts and
// the UTF-16 of the wide-character Win32 API, the environment, and Win32 errors as the programs report
// them. Only the *_windows.cpp files include this.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/error.h"

namespace dos {

// Invalid UTF-8 bytes become U+FFFD.
std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

// The value of an environment variable in UTF-8; empty when unset.
std::string environmentValue(const char* name);

// The error a Win32 error code (GetLastError) of an operation on `dosPath` is:
//   ERROR_FILE_NOT_FOUND             File not found (Path not found when `folderMissing`)
//   ERROR_PATH_NOT_FOUND, ERROR_INVALID_DRIVE, ERROR_BAD_NETPATH, ERROR_NOT_READY   Path not found
//   ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL   Disk full
//   ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT  Permission denied
//   ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, ERROR_DIRECTORY   Path/File access error
//   ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS   File already exists
//   ERROR_INVALID_NAME, ERROR_BAD_PATHNAME, ERROR_FILENAME_EXCED_RANGE   Bad file name
//   anything else                    Device I/O error
ErrorCode windowsErrorCode(DWORD error, bool folderMissing);
[[noreturn]] void throwWindowsError(DWORD error, std::string_view dosPath, bool folderMissing = false);

}  // namespace dos
