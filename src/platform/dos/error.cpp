/*
 * Turns an error code into its name, a host errno into an error code, and code, path and detail
 * into the one line that what() returns. Constructing an Error builds that line through describe,
 * which calls errorName and displayPath; throwHostError first asks hostErrorCode and then takes
 * the same way. Nothing here reads errno itself, so the caller passes the value in.
 */
#include "platform/dos/error.h"

#include <cerrno>

namespace dos {

std::string_view errorName(ErrorCode code) {
  switch (code) {
    case ErrorCode::IllegalFunctionCall: return "Illegal function call";
    case ErrorCode::Overflow: return "Overflow";
    case ErrorCode::FileNotFound: return "File not found";
    case ErrorCode::DeviceIoError: return "Device I/O error";
    case ErrorCode::FileAlreadyExists: return "File already exists";
    case ErrorCode::DiskFull: return "Disk full";
    case ErrorCode::InputPastEndOfFile: return "Input past end of file";
    case ErrorCode::BadFileName: return "Bad file name";
    case ErrorCode::PermissionDenied: return "Permission denied";
    case ErrorCode::PathFileAccessError: return "Path/File access error";
    case ErrorCode::PathNotFound: return "Path not found";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // warn of an enumerator left without a name.
  return "Unknown error";
}

namespace {
// An empty part drops out with its punctuation, so Overflow without path or detail gives just
// "Overflow".
std::string describe(ErrorCode code, const std::string& path, const std::string& detail) {
  std::string text(errorName(code));
  if (!path.empty()) text += ": " + displayPath(path);
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}
}  // namespace

// The base is initialised before the members, so describe reads path and detail before they are
// moved from.
Error::Error(ErrorCode code, std::string path, std::string detail)
    : std::runtime_error(describe(code, path, detail)), code_(code), path_(std::move(path)), detail_(std::move(detail)) {}

std::string displayPath(std::string_view dosPath) {
  std::string shown(dosPath);
#ifdef _WIN32
  // Windows' own separator throughout, whichever the path was written with.
  for (char& c : shown)
    if (c == '/') c = '\\';
#else
  // A DOS path with a drive stays as written; a host path shows "/" throughout.
  bool hasDrive = shown.size() >= 2 && shown[1] == ':';
  if (!hasDrive)
    for (char& c : shown)
      if (c == '\\') c = '/';
#endif
  return shown;
}

ErrorCode hostErrorCode(int hostErrno, bool folderMissing) {
  ErrorCode code = ErrorCode::DeviceIoError;
  switch (hostErrno) {
    // ENOENT alone does not tell a missing file from a missing folder, so the caller's flag
    // decides.
    case ENOENT: code = folderMissing ? ErrorCode::PathNotFound : ErrorCode::FileNotFound; break;
    case ENOTDIR: code = ErrorCode::PathNotFound; break;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: code = ErrorCode::DiskFull; break;
    case EACCES:
    case EPERM:
    case EROFS: code = ErrorCode::PermissionDenied; break;
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
    case ENXIO:  // a FIFO, a device or a socket where a file was meant
    case ELOOP: code = ErrorCode::PathFileAccessError; break;
    case ENAMETOOLONG:
    case EINVAL: code = ErrorCode::BadFileName; break;
    case EEXIST: code = ErrorCode::FileAlreadyExists; break;
    default: break;
  }
  return code;
}

void throwHostError(int hostErrno, std::string_view dosPath, bool folderMissing) {
  throw Error(hostErrorCode(hostErrno, folderMissing), std::string(dosPath));
}

}  // namespace dos
