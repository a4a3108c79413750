// Fatal errors of the file services and the runtime, as the programs report them.
//
// Nothing in the programs catches these except each program's main, which prints one line on standard
// error ("File not found: C:\ABC\_dat\parambas.dat") and ends with the error's number as exit status.
// Whatever was done before the error stays done.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace dos {

// The error numbers are those of the BASIC runtime; they double as the programs' exit statuses.
enum class ErrorCode : int {
  IllegalFunctionCall = 5,
  Overflow = 6,
  FileNotFound = 53,
  DeviceIoError = 57,
  FileAlreadyExists = 58,
  DiskFull = 61,
  InputPastEndOfFile = 62,
  BadFileName = 64,
  PermissionDenied = 70,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

// "File not found", "Input past end of file", ...
std::string_view errorName(ErrorCode code);

class Error : public std::runtime_error {
 public:
  // `path` is the DOS path text that the program used; it may be empty (for example for "Overflow").
  // `detail`, when given, says more than the error's name ("the parameter diefth is empty").
  Error(ErrorCode code, std::string path, std::string detail = {});

  ErrorCode code() const { return code_; }
  const std::string& path() const { return path_; }
  const std::string& detail() const { return detail_; }
  int exitStatus() const { return static_cast<int>(code_); }

 private:
  ErrorCode code_;
  std::string path_;
  std::string detail_;
};

// A DOS path as messages show it, with the host's separators: on POSIX as written when it has a
// drive letter (C:\ABC\_dat\parambas.dat) and with "/" throughout when it is a host path
// (/srv/shop/_dat/parambas.dat); on Windows with "\" throughout.
std::string displayPath(std::string_view dosPath);

// The error a host errno from an operation on a file is, and that error thrown naming `dosPath`: the
// one place host errors are mapped. ENOENT on the file itself is "File not found" (53), a missing folder
// on the way "Path not found" (76), a full disk or quota "Disk full" (61), a write-protected file or
// medium "Permission denied" (70), a folder, a FIFO, a device or links in a circle where a file was
// meant "Path/File access error" (75), and anything else "Device I/O error" (57).
ErrorCode hostErrorCode(int hostErrno, bool folderMissing);
[[noreturn]] void throwHostError(int hostErrno, std::string_view dosPath, bool folderMissing = false);

}  // namespace dos
