#include <cstdlib>

#include "platform/dos/error.h"
#include "platform/host/windows/windows_host.h"

namespace dos {

std::wstring wideFromUtf8(std::string_view text) {
  // The API rejects a length of zero, so empty text never reaches it.
  if (text.empty()) return {};
  // The first call only measures. With the length given explicitly, the view needs no terminator
  // and the size counts none.
  int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
  return narrow;
}

std::wstring win32Path(std::string_view utf8Path) {
  std::wstring path = wideFromUtf8(utf8Path);
  // Folders are created with less room than files (MAX_PATH minus an 8.3 name), so the long form
  // begins below MAX_PATH itself.
  constexpr size_t kLongFrom = MAX_PATH - 12;
  if (path.size() < kLongFrom || path.rfind(L"\\\\?\\", 0) == 0) return path;
  DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  size = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  // Without a buffer the call returned the size including the terminator; with one that is large
  // enough it returns the length without it. A result not below the buffer size therefore means
  // the full path grew between the calls, and the given path is kept.
  if (size == 0 || size >= full.size()) return path;
  full.resize(size);
  // A long path can shrink when made absolute, as when it holds many ".." parts, and then needs no
  // prefix.
  if (full.size() < kLongFrom) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring win32ProgramPath(std::string_view utf8Path) {
  std::wstring path = win32Path(utf8Path);
  if (path.rfind(L"\\\\?\\", 0) != 0) return path;
  std::wstring shortPath(path.size() + 1, L'\0');
  DWORD size = ::GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
  if (size == 0 || size >= shortPath.size()) return path;
  shortPath.resize(size);
  if (shortPath.rfind(L"\\\\?\\UNC\\", 0) == 0) shortPath = L"\\\\" + shortPath.substr(8);
  else if (shortPath.rfind(L"\\\\?\\", 0) == 0) shortPath = shortPath.substr(4);
  // MAX_PATH is 260 and counts the terminator, so at most 259 characters pass.
  return shortPath.size() < MAX_PATH ? shortPath : path;
}

namespace {

// The short (8.3) form of a path in the long form, still in the long form; empty when there is none.
std::wstring shortLongForm(const std::wstring& longForm) {
  std::wstring shortPath(longForm.size() + 1, L'\0');
  DWORD size = ::GetShortPathNameW(longForm.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
  if (size == 0 || size >= shortPath.size()) return {};
  shortPath.resize(size);
  return shortPath;
}

std::wstring withoutLongFormPrefix(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

}  // namespace

std::vector<std::wstring> win32ProgramPaths(std::string_view utf8Path) {
  std::wstring path = win32Path(utf8Path);
  if (path.rfind(L"\\\\?\\", 0) != 0) return {path};
  std::vector<std::wstring> forms;
  std::wstring shortForm = shortLongForm(path);
  if (!shortForm.empty()) {
    std::wstring stripped = withoutLongFormPrefix(shortForm);
    if (stripped.size() < MAX_PATH) forms.push_back(stripped);
    forms.push_back(shortForm);
  }
  // The long form is added whatever came before, so the list is never empty.
  forms.push_back(path);
  return forms;
}

bool hasShortProgramPath(std::string_view utf8Path) {
  std::wstring path = win32Path(utf8Path);
  // A path without the prefix needs no short name, so the file system is not asked.
  if (path.rfind(L"\\\\?\\", 0) != 0) return true;
  std::wstring shortForm = shortLongForm(path);
  return !shortForm.empty() && withoutLongFormPrefix(shortForm).size() < MAX_PATH;
}

std::string environmentValue(const char* name) {
  const wchar_t* value = ::_wgetenv(wideFromUtf8(name).c_str());
  return value != nullptr ? utf8FromWide(value) : std::string();
}

ErrorCode windowsErrorCode(DWORD error, bool folderMissing) {
  ErrorCode code = ErrorCode::DeviceIoError;
  switch (error) {
    // The only error whose meaning folderMissing changes.
    case ERROR_FILE_NOT_FOUND: code = folderMissing ? ErrorCode::PathNotFound : ErrorCode::FileNotFound; break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_NOT_READY: code = ErrorCode::PathNotFound; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: code = ErrorCode::DiskFull; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: code = ErrorCode::PermissionDenied; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DELETE_PENDING:
    case ERROR_DIRECTORY:
    case ERROR_BAD_FILE_TYPE:           // a console, a pipe or a device where a file was meant
    case ERROR_CANT_RESOLVE_FILENAME:   // links that lead round in a circle
      code = ErrorCode::PathFileAccessError; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: code = ErrorCode::FileAlreadyExists; break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: code = ErrorCode::BadFileName; break;
    default: break;
  }
  return code;
}

void throwWindowsError(DWORD error, std::string_view dosPath, bool folderMissing) {
  throw Error(windowsErrorCode(error, folderMissing), std::string(dosPath));
}

}  // namespace dos
