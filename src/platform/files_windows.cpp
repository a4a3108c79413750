// File services on a Windows host, through the wide-character Win32 API.
//
// Paths stay native: "C:\ABC\" is the folder C:\ABC\ of the host, unless DOS_DRIVE_C names another
// folder for the drive. The file system matches names without regard to letter case itself; the
// aliases of long names are this layer's own (short_name.h), never the file system's short names,
// which are often switched off and numbered differently.
#include <cstring>

#include "platform/dos_path.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/short_name.h"
#include "platform/windows_host.h"

namespace dos {

namespace {

// Lets others read, write, rename or delete a file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The host path may name something that does not exist yet.
struct Resolved {
  std::wstring host;
  bool folderMissing = false;  // some folder on the way does not exist
};

// Accepts both separators, since a folder named by DOS_DRIVE_C may be written with either.
bool endsWithSeparator(const std::wstring& path) {
  return !path.empty() && (path.back() == L'\\' || path.back() == L'/');
}

std::wstring join(const std::wstring& folder, const std::wstring& name) {
  // An empty folder stands for the current one; a leading "\" would move the path to the root of
  // the drive.
  if (folder.empty()) return name;
  if (endsWithSeparator(folder)) return folder + name;
  return folder + L"\\" + name;
}

bool sameIgnoringCase(const wchar_t* a, const std::wstring& b) {
  // Compares by code units without language rules; -1 says that the first string ends at its null
  // character.
  return ::CompareStringOrdinal(a, -1, b.c_str(), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Keeps the search data with the name, so that list gets sizes and times without asking for each
// file again.
struct HostEntry {
  std::wstring name;
  WIN32_FIND_DATAW data;
};

// The entries of a folder in the order the file system gives them, without "." and "..".
std::vector<HostEntry> entriesIn(const std::wstring& folder) {
  std::vector<HostEntry> entries;
  WIN32_FIND_DATAW data;
  HANDLE search = ::FindFirstFileW(join(folder.empty() ? L"." : folder, L"*").c_str(), &data);
  // A folder that cannot be searched gives an empty list and no error; list therefore checks for
  // the folder first.
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    std::wstring name = data.cFileName;
    // In a do-while loop, continue goes to the condition, so the search still moves on to the next
    // entry.
    if (name == L"." || name == L"..") continue;
    entries.push_back({std::move(name), data});
  } while (::FindNextFileW(search, &data));
  ::FindClose(search);
  return entries;
}

// Finds the host name of `component` in `folder`: under its own name (in any letter case), else by
// the alias under which DOS shows a long name.
bool findInFolder(const std::wstring& folder, const std::string& component, std::wstring& hostName) {
  std::wstring wide = wideFromUtf8(component);
  // FindFirstFileW would take "*" or "?" as a pattern and return some other file, so a component
  // holding one is looked up only among the aliases.
  if (!hasWildcard(component)) {
    WIN32_FIND_DATAW data;
    // One direct lookup spares reading the folder in the common case of a name given as it is.
    HANDLE search = ::FindFirstFileW(join(folder, wide).c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
      ::FindClose(search);
      // A match through the file system's own short name does not count.
      if (sameIgnoringCase(data.cFileName, wide)) {
        // The spelling on disk replaces the one given.
        hostName = data.cFileName;
        return true;
      }
    }
  }
  // Alias numbers depend on all names of the folder and their order, so the whole folder is read,
  // as list does; the same folder therefore gives the same aliases in both.
  std::vector<HostEntry> entries = entriesIn(folder);
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const HostEntry& entry : entries) names.push_back(utf8FromWide(entry.name));
  std::vector<std::string> shortNames = shortNamesFor(names);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (equalsIgnoringCase(shortNames[i], component)) {
      hostName = entries[i].name;
      return true;
    }
  }
  return false;
}

// Walks the path one component at a time, putting the names found on disk in place of those given,
// so that an alias such as "OPTIMI~1.TXT" becomes its long name. A missing part is no error here;
// it shows in folderMissing or in the call the caller makes next.
Resolved resolve(std::string_view dosPath) {
  DosPath parsed = parseDosPath(dosPath);
  Resolved out;
  if (parsed.drive != 0) {
    std::string mapped = environmentValue((std::string("DOS_DRIVE_") + parsed.drive).c_str());
    // Without a mapping, drive C is the root "C:\" of the host.
    out.host = mapped.empty() ? std::wstring{static_cast<wchar_t>(parsed.drive), L':', L'\\'} : wideFromUtf8(mapped);
    // A drive that is not there (no stick in it, no such letter) is a missing folder on the way.
    if (::GetFileAttributesW(out.host.c_str()) == INVALID_FILE_ATTRIBUTES) out.folderMissing = !parsed.components.empty();
  } else if (parsed.rooted) {
    out.host = L"\\";
  }
  for (size_t i = 0; i < parsed.components.size(); ++i) {
    const std::string& component = parsed.components[i];
    std::wstring candidate = join(out.host, wideFromUtf8(component));
    // Below a missing folder there is nothing to look up, and "." and ".." are left for the host
    // to interpret; both are appended as given.
    if (out.folderMissing || component == "." || component == "..") {
      out.host = std::move(candidate);
      continue;
    }
    std::wstring hostName;
    if (findInFolder(out.host, component, hostName)) {
      out.host = join(out.host, hostName);
    } else {
      out.host = std::move(candidate);
      // Only a missing component before the last marks the path as broken; a missing last one may
      // be a file about to be created.
      if (i + 1 < parsed.components.size()) out.folderMissing = true;
    }
  }
  // A path without drive, root or components means the current folder.
  if (out.host.empty()) out.host = L".";
  return out;
}

DWORD attributesOf(const Resolved& resolved) { return ::GetFileAttributesW(resolved.host.c_str()); }

bool isDirectory(DWORD attributes) {
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so without the first test a
  // missing file would pass for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// To be called right after the call that failed: GetLastError is read only here, and another host
// call in between could change it.
[[noreturn]] void fail(std::string_view dosPath, const Resolved& resolved) {
  throwWindowsError(::GetLastError(), dosPath, resolved.folderMissing);
}

// Owns the handle and closes it at the end; the path is the DOS path as the caller gave it, kept
// for error messages.
class WindowsInputFile final : public InputFile {
 public:
  WindowsInputFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~WindowsInputFile() override { ::CloseHandle(handle_); }

  size_t read(char* buffer, size_t size) override {
    DWORD got = 0;
    // ReadFile counts in 32 bits, so one call asks for at most 2^30 bytes, and a larger request
    // gets a shorter answer. At the end of the file the result is 0.
    DWORD wanted = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (!::ReadFile(handle_, buffer, wanted, &got, nullptr)) throwWindowsError(::GetLastError(), path_);
    return got;
  }
  const std::string& path() const override { return path_; }

 private:
  HANDLE handle_;
  std::string path_;
};

// Owns the handle. length_ follows the write position, so the constructor must be given the
// position at which the handle stands.
class WindowsOutputFile final : public OutputFile {
 public:
  WindowsOutputFile(HANDLE handle, std::string path, uint64_t length)
      : handle_(handle), path_(std::move(path)), length_(length) {}
  ~WindowsOutputFile() override {
    // A destructor cannot report a failed close; a caller who needs to know calls close first.
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  void write(std::string_view bytes) override {
    while (!bytes.empty()) {
      // WriteFile counts in 32 bits as well: 3 x 2^30 bytes go out in three or more rounds. The
      // length grows with each, so after an error it still counts what was written.
      DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
      DWORD put = 0;
      if (!::WriteFile(handle_, bytes.data(), chunk, &put, nullptr)) throwWindowsError(::GetLastError(), path_);
      // Treated as a full disk, since repeating a write that takes nothing could go on forever.
      if (put == 0) throwWindowsError(ERROR_DISK_FULL, path_);
      bytes.remove_prefix(put);
      length_ += put;
    }
  }
  void sync() override {
    // Needs a handle with write access, which openOutput asks for in both of its access choices.
    if (!::FlushFileBuffers(handle_)) throwWindowsError(::GetLastError(), path_);
  }
  uint64_t length() override { return length_; }
  void truncate(uint64_t length) override {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(length);
    // SetEndOfFile cuts at the current position, so the move comes first. It also leaves the
    // position at the new end, where the next write belongs.
    if (!::SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_))
      throwWindowsError(::GetLastError(), path_);
    length_ = length;
  }
  void close() override {
    HANDLE handle = handle_;
    // Cleared before closing, so that a second close does nothing and the destructor does not
    // close the handle again.
    handle_ = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !::CloseHandle(handle)) throwWindowsError(::GetLastError(), path_);
  }
  const std::string& path() const override { return path_; }

 private:
  HANDLE handle_;
  std::string path_;
  uint64_t length_;
};

// Where an append starts: the first 1Ah among the last 128 bytes, else the end.
uint64_t appendPosition(HANDLE handle, uint64_t size) {
  if (size == 0) return 0;
  // In a file of 1000 bytes the tail starts at 872, and a mark at index 40 of the tail puts the
  // append at 912. A mark further forward than the tail is not seen.
  uint64_t tailStart = size > 128 ? size - 128 : 0;
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(tailStart);
  char tail[128];
  DWORD got = 0;
  // This moves the file position, so the caller has to set it again afterwards. If the tail cannot
  // be read, the append goes to the end of the file.
  if (!::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) ||
      !::ReadFile(handle, tail, static_cast<DWORD>(size - tailStart), &got, nullptr) || got == 0)
    return size;
  const void* mark = std::memchr(tail, 0x1A, got);
  if (mark == nullptr) return size;
  return tailStart + static_cast<uint64_t>(static_cast<const char*>(mark) - tail);
}

// 100-nanosecond intervals since 1601 to seconds since 1970.
std::time_t unixTime(const FILETIME& time) {
  // The time comes in two 32-bit halves; the high one is widened before the shift, which would
  // otherwise lose it.
  uint64_t intervals = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // Parts of a second are dropped: 116444736010000000 intervals give 1, and so do
  // 116444736019999999.
  return static_cast<std::time_t>((intervals - 116444736000000000ULL) / 10000000ULL);
}

class WindowsFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> openInput(std::string_view path) override {
    Resolved resolved = resolve(path);
    // Tested before opening, so that a folder gives this one error whatever the host would say.
    if (isDirectory(attributesOf(resolved))) throw Error(ErrorCode::PathFileAccessError, std::string(path));
    HANDLE handle = ::CreateFileW(resolved.host.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail(path, resolved);
    return std::make_unique<WindowsInputFile>(handle, std::string(path));
  }

  std::unique_ptr<OutputFile> openOutput(std::string_view path, OpenMode mode) override {
    Resolved resolved = resolve(path);
    if (isDirectory(attributesOf(resolved))) throw Error(ErrorCode::PathFileAccessError, std::string(path));
    // Append reads the file's tail to find an end-of-file mark, so it opens for reading too.
    DWORD access = mode == OpenMode::Output ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
    // CREATE_ALWAYS empties an existing file; OPEN_ALWAYS keeps its content for the append and
    // creates the file if there is none.
    DWORD creation = mode == OpenMode::Output ? CREATE_ALWAYS : OPEN_ALWAYS;
    HANDLE handle =
        ::CreateFileW(resolved.host.c_str(), access, kShareAll, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail(path, resolved);
    uint64_t length = 0;
    if (mode == OpenMode::Append) {
      LARGE_INTEGER size;
      if (!::GetFileSizeEx(handle, &size)) {
        // Saved first, because CloseHandle may change the last error.
        DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        throwWindowsError(error, path);
      }
      length = appendPosition(handle, static_cast<uint64_t>(size.QuadPart));
      LARGE_INTEGER position;
      position.QuadPart = static_cast<LONGLONG>(length);
      // appendPosition has moved the position, so it is set here in any case. The file is cut
      // there only when a mark was found; the mark and all that follows it go, and the new data
      // joins the old directly.
      bool positioned = ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) &&
                        (length == static_cast<uint64_t>(size.QuadPart) || ::SetEndOfFile(handle));
      if (!positioned) {
        DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        throwWindowsError(error, path);
      }
    }
    return std::make_unique<WindowsOutputFile>(handle, std::string(path), length);
  }

  void remove(std::string_view path) override {
    Resolved resolved = resolve(path);
    if (isDirectory(attributesOf(resolved))) throw Error(ErrorCode::PathFileAccessError, std::string(path));
    if (!::DeleteFileW(resolved.host.c_str())) fail(path, resolved);
  }

  void rename(std::string_view from, std::string_view to) override {
    Resolved source = resolve(from);
    Resolved target = resolve(to);
    // The source is checked on its own so that its absence is reported under its own name and not
    // the target's.
    if (attributesOf(source) == INVALID_FILE_ATTRIBUTES) fail(from, source);
    if (attributesOf(target) != INVALID_FILE_ATTRIBUTES) throw Error(ErrorCode::FileAlreadyExists, std::string(to));
    // Without flags the move does not overwrite a target that appeared since the check, and it
    // does not copy a file to another volume.
    if (!::MoveFileExW(source.host.c_str(), target.host.c_str(), 0)) fail(to, target);
  }

  void replace(std::string_view from, std::string_view to) override {
    Resolved source = resolve(from);
    Resolved target = resolve(to);
    // FlushFileBuffers needs a handle open for writing.
    HANDLE handle = ::CreateFileW(source.host.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    // Trouble with opening or flushing is reported under the source's name, a failed move under
    // the target's.
    if (handle == INVALID_HANDLE_VALUE) fail(from, source);
    BOOL flushed = ::FlushFileBuffers(handle);
    // Read before CloseHandle, which may change it; it means something only if the flush failed.
    DWORD flushError = ::GetLastError();
    ::CloseHandle(handle);
    if (!flushed) throwWindowsError(flushError, from);
    // The content is on disk by now. MOVEFILE_WRITE_THROUGH makes the call wait until the move is
    // there too, so no flush of the folder follows.
    if (!::MoveFileExW(source.host.c_str(), target.host.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      fail(to, target);
  }

  bool exists(std::string_view path) override {
    DWORD attributes = attributesOf(resolve(path));
    // Whatever is there and is not a folder counts as an existing file.
    return attributes != INVALID_FILE_ATTRIBUTES && !isDirectory(attributes);
  }

  bool isFolder(std::string_view path) override { return isDirectory(attributesOf(resolve(path))); }

  std::vector<DirEntry> list(std::string_view folder) override {
    Resolved resolved = resolve(folder);
    // Checked here because entriesIn would show a missing folder as an empty one.
    if (!isDirectory(attributesOf(resolved))) throw Error(ErrorCode::PathNotFound, std::string(folder));
    std::vector<HostEntry> hostEntries = entriesIn(resolved.host);
    std::vector<std::string> names;
    names.reserve(hostEntries.size());
    for (const HostEntry& entry : hostEntries) names.push_back(utf8FromWide(entry.name));
    std::vector<std::string> shortNames = shortNamesFor(names);
    std::vector<DirEntry> entries;
    entries.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      // names, shortNames and hostEntries run in parallel, so one index serves all three.
      const WIN32_FIND_DATAW& data = hostEntries[i].data;
      DirEntry entry;
      entry.hostName = names[i];
      entry.shortName = shortNames[i];
      entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // The size comes in two 32-bit halves: a high half of 1 and a low half of 0 make 4294967296
      // bytes.
      entry.size = entry.isDirectory ? 0 : (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      entry.modified = unixTime(data.ftLastWriteTime);
      entries.push_back(std::move(entry));
    }
    return entries;
  }

  // The path need not exist; its missing parts keep the spelling they were given.
  std::string hostPath(std::string_view path) override { return utf8FromWide(resolve(path).host); }
};

}  // namespace

std::unique_ptr<FileSystem> makeHostFileSystem() { return std::make_unique<WindowsFileSystem>(); }

}  // namespace dos
