// The file primitives of a Windows host (host_files.h), through the wide-character Win32 API.
//
// Paths stay native: "C:\ABC\" is the folder C:\ABC\ of the host, unless DOS_DRIVE_C names another
// folder for the drive. The file system matches names without regard to letter case itself; the
// aliases of long names are the DOS layer's own (short_name.h), never the file system's short names,
// which are often switched off and numbered differently: a match through one does not count here.
#include "platform/dos/error.h"
#include "platform/dos/host_files.h"
#include "platform/dos/short_name.h"
#include "platform/host/windows/windows_host.h"

namespace dos {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How long a file held open for a moment by another program (a virus scanner, the search indexer, a
// backup) is waited for before the error is reported.
constexpr ULONGLONG kPatienceMs = 2000;

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

bool isReadOnlyFile(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == FILE_ATTRIBUTE_READONLY;
}

// Errors that another program holding the file causes, and that pass when it lets go. Access denied
// on a read-only file or a write-protected medium lasts.
bool passes(DWORD error, const std::wstring& path) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_DELETE_PENDING ||
         (error == ERROR_ACCESS_DENIED && !isReadOnlyFile(path));
}

// Runs `attempt` (0 or a Win32 error) again, with growing pauses, while it fails for a reason that
// passes, for about two seconds at most.
template <typename Attempt>
DWORD patiently(const std::wstring& path, Attempt attempt) {
  ULONGLONG start = ::GetTickCount64();
  DWORD pause = 10;
  for (;;) {
    DWORD error = attempt();
    if (error == 0 || !passes(error, path) || ::GetTickCount64() - start >= kPatienceMs) return error;
    ::Sleep(pause);
    pause = pause * 2 > 250 ? 250 : pause * 2;
  }
}

// Runs `attempt` on a file that this program deletes or replaces; when the file's read-only attribute
// refuses it, once more with the attribute cleared (and set again when it still fails).
template <typename Attempt>
DWORD evenIfReadOnly(const std::wstring& path, Attempt attempt) {
  DWORD error = attempt();
  if (error != ERROR_ACCESS_DENIED || !isReadOnlyFile(path)) return error;
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (!::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return error;
  error = attempt();
  if (error != 0) ::SetFileAttributesW(path.c_str(), attributes);
  return error;
}

// A file handle opened patiently; INVALID_HANDLE_VALUE with `error` set when it could not be.
HANDLE openHandle(const std::wstring& path, DWORD access, DWORD creation, bool replacing, DWORD& error) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  auto attempt = [&]() -> DWORD {
    handle = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
  };
  error = patiently(path, [&] { return replacing ? evenIfReadOnly(path, attempt) : attempt(); });
  return handle;
}

bool sameIgnoringCase(const wchar_t* a, const std::wstring& b) {
  return ::CompareStringOrdinal(a, -1, b.c_str(), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// 100-nanosecond intervals since 1601 to seconds since 1970.
std::time_t unixTime(const FILETIME& time) {
  uint64_t intervals = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<std::time_t>((intervals - 116444736000000000ULL) / 10000000ULL);
}

HostStatus statusFrom(DWORD attributes, uint64_t size, const FILETIME& written) {
  bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  HostStatus status{0, true, folder, !folder, size, unixTime(written)};
  status.kind = folder ? EntryKind::Folder : EntryKind::Regular;
  return status;
}

bool isReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Whether a name is (still) an entry of its folder, as a listing sees it: a file whose deletion waits
// for another program to let it go is one until then.
bool isListed(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  HANDLE search = ::FindFirstFileW(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  return true;
}

// Which file a path is, links followed: its handle's volume, index, size and type (a console, a pipe
// or a device is no file). A link that leads nowhere is Dangling or Loop.
HostStatus identityOf(const std::wstring& path) {
  HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    HostStatus missing{::GetLastError()};
    if (isReparsePoint(::GetFileAttributesW(path.c_str())))
      missing.kind = missing.error == ERROR_CANT_RESOLVE_FILENAME ? EntryKind::Loop : EntryKind::Dangling;
    return missing;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const DWORD type = ::GetFileType(handle);
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  const DWORD error = known ? 0 : ::GetLastError();
  ::CloseHandle(handle);
  if (type != FILE_TYPE_DISK) {
    HostStatus other{0, true};
    other.kind = EntryKind::Other;
    return other;
  }
  if (!known) return {error};
  HostStatus status = statusFrom(info.dwFileAttributes,
                                 (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                                 info.ftLastWriteTime);
  status.device = info.dwVolumeSerialNumber;
  status.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return status;
}

// Every read carries its own offset (ReadFile with an OVERLAPPED offset, which on a handle opened for
// synchronous reading reads there and waits), so that several threads may read at once. Such a read
// moves the handle's file pointer as well; the position of read and skip is therefore kept here.
class WindowsInputFile final : public InputFile {
 public:
  WindowsInputFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~WindowsInputFile() override { ::CloseHandle(handle_); }

  size_t read(char* buffer, size_t size) override {
    const size_t got = readAt(at_, buffer, size);
    at_ += got;
    return got;
  }
  uint64_t skip(uint64_t count) override {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_, &size)) throwWindowsError(::GetLastError(), path_);
    const uint64_t length = static_cast<uint64_t>(size.QuadPart);
    const uint64_t left = length > at_ ? length - at_ : 0;
    const uint64_t by = count < left ? count : left;
    at_ += by;
    return by;
  }
  // A pipe or a device has no positions.
  bool readsAt() const override { return ::GetFileType(handle_) == FILE_TYPE_DISK; }
  size_t readAt(uint64_t offset, char* buffer, size_t size) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    DWORD wanted = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (!::ReadFile(handle_, buffer, wanted, &got, &at)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) return 0;
      throwWindowsError(error, path_);
    }
    return got;
  }
  std::optional<FileStamp> stamp() override {
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO times{};
    if (!::GetFileInformationByHandle(handle_, &info) ||
        !::GetFileInformationByHandleEx(handle_, FileBasicInfo, &times, sizeof times))
      throwWindowsError(::GetLastError(), path_);
    const auto wide = [](DWORD high, DWORD low) { return static_cast<uint64_t>(high) << 32 | low; };
    return FileStamp{info.dwVolumeSerialNumber, wide(info.nFileIndexHigh, info.nFileIndexLow),
                     wide(info.nFileSizeHigh, info.nFileSizeLow), times.LastWriteTime.QuadPart,
                     times.ChangeTime.QuadPart};
  }
  const std::string& path() const override { return path_; }

 private:
  HANDLE handle_;
  std::string path_;
  uint64_t at_ = 0;
};

class WindowsOutputFile final : public HostOutputFile {
 public:
  WindowsOutputFile(HANDLE handle, std::string path, uint64_t length)
      : handle_(handle), path_(std::move(path)), length_(length) {}
  ~WindowsOutputFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  void write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
      DWORD put = 0;
      if (!::WriteFile(handle_, bytes.data(), chunk, &put, nullptr)) throwWindowsError(::GetLastError(), path_);
      if (put == 0) throwWindowsError(ERROR_DISK_FULL, path_);
      bytes.remove_prefix(put);
      length_ += put;
    }
  }
  void sync() override {
    if (!::FlushFileBuffers(handle_)) throwWindowsError(::GetLastError(), path_);
  }
  uint64_t length() override { return length_; }
  void truncate(uint64_t length) override {
    if (!seek(length) || !::SetEndOfFile(handle_)) throwWindowsError(::GetLastError(), path_);
    length_ = length;
  }
  void close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !::CloseHandle(handle)) throwWindowsError(::GetLastError(), path_);
  }
  const std::string& path() const override { return path_; }

  uint64_t size() override { return length_; }
  size_t readAt(uint64_t offset, char* buffer, size_t size) override {
    DWORD got = 0;
    bool read = seek(offset) && ::ReadFile(handle_, buffer, static_cast<DWORD>(size), &got, nullptr);
    seek(length_);
    return read ? got : 0;
  }

 private:
  bool seek(uint64_t offset) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN);
  }

  HANDLE handle_;
  std::string path_;
  uint64_t length_;
};

class WindowsFiles final : public HostFiles {
 public:
  char separator() const override { return '\\'; }
  bool isSeparator(char c) const override { return c == '\\' || c == '/'; }
  std::string root() const override { return "\\"; }
  std::string driveRoot(char letter) override {
    std::string mapped = environmentValue((std::string("DOS_DRIVE_") + letter).c_str());
    return mapped.empty() ? std::string{letter, ':', '\\'} : mapped;
  }

  bool isCrossDevice(HostError error) const override { return error == ERROR_NOT_SAME_DEVICE; }
  ErrorCode errorCode(HostError error) const override { return windowsErrorCode(static_cast<DWORD>(error), false); }

  HostStatus status(const std::string& path, bool) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(win32Path(path).c_str(), GetFileExInfoStandard, &data)) return {::GetLastError()};
    return statusFrom(data.dwFileAttributes, (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                      data.ftLastWriteTime);
  }

  std::optional<std::string> ownName(const std::string& folder, const std::string& name) override {
    if (hasWildcard(name)) return std::nullopt;
    std::wstring wide = wideFromUtf8(name);
    WIN32_FIND_DATAW data;
    HANDLE search = ::FindFirstFileW(win32Path(join(folder, name)).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    ::FindClose(search);
    // A match through the file system's own short name does not count.
    if (!sameIgnoringCase(data.cFileName, wide)) return std::nullopt;
    return utf8FromWide(data.cFileName);
  }

  std::vector<HostEntry> entries(const std::string& folder, bool withStatus, HostError& error) override {
    std::vector<HostEntry> entries;
    WIN32_FIND_DATAW data;
    HANDLE search = ::FindFirstFileW(win32Path(join(folder, "*")).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
      // The root of an empty drive has no entry at all, not even "." and "..".
      const DWORD failure = ::GetLastError();
      if (failure != ERROR_FILE_NOT_FOUND) error = failure;
      return entries;
    }
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      HostEntry entry{utf8FromWide(name), statusFrom(data.dwFileAttributes, size, data.ftLastWriteTime)};
      // A link is what it leads to.
      if (withStatus && isReparsePoint(data.dwFileAttributes)) entry.status = identityOf(win32Path(join(folder, entry.name)));
      entries.push_back(std::move(entry));
    } while (::FindNextFileW(search, &data));
    const DWORD ended = ::GetLastError();
    if (ended != ERROR_NO_MORE_FILES) error = ended;
    ::FindClose(search);
    return entries;
  }

  HostStatus identity(const std::string& path) override { return identityOf(win32Path(path)); }

  std::unique_ptr<InputFile> openInput(const std::string& path, const std::string& dosPath, HostError& error) override {
    DWORD failure = 0;
    HANDLE handle = openHandle(win32Path(path), GENERIC_READ, OPEN_EXISTING, false, failure);
    if (handle == INVALID_HANDLE_VALUE) {
      error = failure;
      return nullptr;
    }
    return std::make_unique<WindowsInputFile>(handle, dosPath);
  }

  // Opening never waits on a device, but reading one (a console, a pipe) might: only a file on a disk
  // is taken.
  std::unique_ptr<InputFile> openRegularInput(const std::string& path, const std::string& dosPath,
                                              HostError& error) override {
    DWORD failure = 0;
    HANDLE handle = openHandle(win32Path(path), GENERIC_READ, OPEN_EXISTING, false, failure);
    if (handle == INVALID_HANDLE_VALUE) {
      error = failure;
      return nullptr;
    }
    // What the handle opened, not what the path names a moment later.
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      ::CloseHandle(handle);
      error = notRegularFile();
      return nullptr;
    }
    return std::make_unique<WindowsInputFile>(handle, dosPath);
  }
  HostError notRegularFile() const override { return ERROR_BAD_FILE_TYPE; }

  std::unique_ptr<HostOutputFile> openOutput(const std::string& path, const std::string& dosPath, OpenMode mode,
                                             HostError& error) override {
    // Append reads the file's tail to find an end-of-file mark, so it opens for reading too. A file
    // rewritten is emptied at its opening here, as one for output.
    const bool anew = mode != OpenMode::Append;
    DWORD access = anew ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
    DWORD creation = anew ? CREATE_ALWAYS : OPEN_ALWAYS;
    // A file written anew is replaced even when it is read-only; one appended to is not.
    DWORD failure = 0;
    HANDLE handle = openHandle(win32Path(path), access, creation, anew, failure);
    if (handle == INVALID_HANDLE_VALUE) {
      error = failure;
      return nullptr;
    }
    LARGE_INTEGER end{};
    if (mode == OpenMode::Append) {
      LARGE_INTEGER none{};
      if (!::SetFilePointerEx(handle, none, &end, FILE_END)) {
        error = ::GetLastError();
        ::CloseHandle(handle);
        return nullptr;
      }
    }
    return std::make_unique<WindowsOutputFile>(handle, dosPath, static_cast<uint64_t>(end.QuadPart));
  }

  HostError flush(const std::string& path) override {
    // FlushFileBuffers needs a handle open for writing; the file is about to replace another.
    DWORD error = 0;
    HANDLE handle = openHandle(win32Path(path), GENERIC_WRITE, OPEN_EXISTING, true, error);
    if (handle == INVALID_HANDLE_VALUE) return error;
    if (!::FlushFileBuffers(handle)) error = ::GetLastError();
    ::CloseHandle(handle);
    return error;
  }

  // Windows has no call that flushes a folder's entries for a program without administrator rights
  // (FlushFileBuffers refuses a folder). NTFS keeps them in its journal, a stick set for quick
  // removal (the default) writes them at once, and a move that replaces a file is written through.
  HostError flushFolder(const std::string&) override { return 0; }

  // A file that another program holds open with delete sharing (a virus scanner) stays in its folder,
  // its deletion pending, until that program lets go: it is waited for, as a sharing violation is.
  // Whether it went at last is the caller's to look at.
  HostError remove(const std::string& path) override {
    std::wstring file = win32Path(path);
    DWORD error = patiently(file, [&] {
      return evenIfReadOnly(file, [&]() -> DWORD { return ::DeleteFileW(file.c_str()) ? 0 : ::GetLastError(); });
    });
    if (error != 0) return error;
    ULONGLONG start = ::GetTickCount64();
    for (DWORD pause = 10; isListed(file) && ::GetTickCount64() - start < kPatienceMs; pause = pause * 2 > 250 ? 250 : pause * 2)
      ::Sleep(pause);
    return 0;
  }

  HostError move(const std::string& from, const std::string& to, bool overwrite) override {
    DWORD flags = overwrite ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : 0;
    std::wstring source = win32Path(from);
    std::wstring target = win32Path(to);
    auto attempt = [&]() -> DWORD { return ::MoveFileExW(source.c_str(), target.c_str(), flags) ? 0 : ::GetLastError(); };
    // A read-only file that is moved over goes as any other: it is the one replaced.
    return patiently(overwrite ? target : source, [&] { return overwrite ? evenIfReadOnly(target, attempt) : attempt(); });
  }
};

}  // namespace

std::unique_ptr<HostFiles> makeHostFiles() { return std::make_unique<WindowsFiles>(); }

std::unique_ptr<FileSystem> makeHostFileSystem() { return makeDosFileSystem(makeHostFiles()); }

}  // namespace dos
