// File services on a POSIX host.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos_path.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/short_name.h"

namespace dos {

namespace {

// The host path may name something that does not exist, such as a file about to be created.
struct Resolved {
  std::string host;
  bool folderMissing = false;  // some folder on the way does not exist
};

std::string join(const std::string& folder, const std::string& name) {
  // An empty folder stands for the current one; a "/" put before the name would make the path
  // start at the root.
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// A folder that cannot be opened gives an empty list and no error, so a caller that must tell the
// two apart checks the folder first, as list does. The order is that of readdir, and the numbering
// of the aliases follows it.
std::vector<std::string> hostNamesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

// Finds the host name of `component` in `folder`: by letter case, then by short name or alias.
bool findInFolder(const std::string& folder, const std::string& component, std::string& hostName) {
  std::vector<std::string> names = hostNamesIn(folder);
  // Real names go before aliases, so a file really called "NOTE~1.TXT" is found even when a long
  // name could claim that alias. Of several names differing only in case, the first in folder
  // order wins.
  for (const std::string& name : names) {
    if (equalsIgnoringCase(name, component)) {
      hostName = name;
      return true;
    }
  }
  // Aliases are numbered over the whole folder, so all names are needed even to find one; list
  // builds its short names from the same call, which lets a name shown there lead back to its file
  // while the folder stays the same.
  std::vector<std::string> shortNames = shortNamesFor(names);
  for (size_t i = 0; i < names.size(); ++i) {
    if (equalsIgnoringCase(shortNames[i], component)) {
      hostName = names[i];
      return true;
    }
  }
  return false;
}

// Walks the path one component at a time and puts the spelling found on disk in place of the one
// given: "abc" and then "x.txt" become "Abc/X.TXT" if the host has them so. A missing file or
// folder is no error here; the caller's own system call reports it.
Resolved resolve(std::string_view dosPath) {
  DosPath parsed = parseDosPath(dosPath);
  Resolved out;
  // Drive C is the folder named by DOS_DRIVE_C. The host has no drives to fall back on, so an
  // unset or empty variable is "path not found". With a drive, the rooted flag is not consulted.
  if (parsed.drive != 0) {
    std::string variable = std::string("DOS_DRIVE_") + parsed.drive;
    const char* root = std::getenv(variable.c_str());
    if (root == nullptr || *root == '\0') throw Error(ErrorCode::PathNotFound, std::string(dosPath));
    out.host = root;
  } else if (parsed.rooted) {
    out.host = "/";
  }
  for (size_t i = 0; i < parsed.components.size(); ++i) {
    const std::string& component = parsed.components[i];
    std::string candidate = join(out.host, component);
    struct stat info;
    // The exact spelling is tried first: it saves reading the folder and wins over names differing
    // only in case. lstat also accepts a link whose target is gone. Below a missing folder there
    // is nothing to look up, so the remaining components are appended as given.
    if (out.folderMissing || component == "." || component == ".." || ::lstat(candidate.c_str(), &info) == 0) {
      out.host = std::move(candidate);
      continue;
    }
    std::string hostName;
    if (findInFolder(out.host, component, hostName)) {
      out.host = join(out.host, hostName);
    } else {
      out.host = std::move(candidate);
      // A missing last component is normal, for instance for a new file; a missing one before it
      // means that the path itself is broken.
      if (i + 1 < parsed.components.size()) out.folderMissing = true;
    }
  }
  // A path without drive, root or components means the current folder.
  if (out.host.empty()) out.host = ".";
  return out;
}

// Whether the folder that should hold `host` exists; tells "File not found" from "Path not found".
bool parentMissing(const Resolved& resolved) {
  if (resolved.folderMissing) return true;
  // Without a "/" the parent is the current folder; a "/" at the very start makes it the root,
  // which substr would turn into an empty string.
  size_t cut = resolved.host.find_last_of('/');
  if (cut == std::string::npos) return false;
  std::string parent = cut == 0 ? "/" : resolved.host.substr(0, cut);
  struct stat info;
  return ::stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

// Takes the error number by value because parentMissing calls stat, which may overwrite errno.
[[noreturn]] void fail(int err, std::string_view dosPath, const Resolved& resolved) {
  throwHostError(err, dosPath, err == ENOENT && parentMissing(resolved));
}

// Owns the descriptor and closes it at the end; the path is the DOS path as the caller gave it,
// kept for error messages.
class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixInputFile() override { ::close(fd_); }

  size_t read(char* buffer, size_t size) override {
    // A read interrupted by a signal is repeated; 0 means the end of the file.
    for (;;) {
      ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) throwHostError(errno, path_);
    }
  }
  const std::string& path() const override { return path_; }

 private:
  int fd_;
  std::string path_;
};

// Owns the descriptor. length_ follows the write position, so the constructor must be given the
// position at which the descriptor stands.
class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string path, uint64_t length) : fd_(fd), path_(std::move(path)), length_(length) {}
  ~PosixOutputFile() override {
    // A destructor cannot report a failed close; a caller who needs to know calls close first.
    if (fd_ >= 0) ::close(fd_);
  }

  void write(std::string_view bytes) override {
    // The system may take fewer bytes than offered, so the rest is offered again. The length grows
    // with each part, and after an error it still counts what was written.
    while (!bytes.empty()) {
      ssize_t put = ::write(fd_, bytes.data(), bytes.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        throwHostError(errno, path_);
      }
      // Treated as a full disk, since repeating a write that takes nothing could go on forever.
      if (put == 0) throwHostError(ENOSPC, path_);
      bytes.remove_prefix(static_cast<size_t>(put));
      length_ += static_cast<uint64_t>(put);
    }
  }
  void sync() override {
    if (::fsync(fd_) != 0) throwHostError(errno, path_);
  }
  uint64_t length() override { return length_; }
  void truncate(uint64_t length) override {
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) throwHostError(errno, path_);
    // ftruncate leaves the position where it was; without the seek, a write after shortening would
    // leave a gap of zero bytes.
    if (::lseek(fd_, static_cast<off_t>(length), SEEK_SET) < 0) throwHostError(errno, path_);
    length_ = length;
  }
  void close() override {
    int fd = fd_;
    // Cleared before closing, so that neither a second close nor the destructor closes a
    // descriptor number that may belong to another file by then.
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) throwHostError(errno, path_);
  }
  const std::string& path() const override { return path_; }

 private:
  int fd_;
  std::string path_;
  uint64_t length_;
};

// Where an append starts: the first 1Ah among the last 128 bytes, else the end.
uint64_t appendPosition(int fd, uint64_t size) {
  if (size == 0) return 0;
  // In a file of 300 bytes the tail starts at 172, and a mark at index 100 of the tail puts the
  // append at 272. A mark further forward than the tail is not seen.
  uint64_t tailStart = size > 128 ? size - 128 : 0;
  char tail[128];
  ssize_t got = ::pread(fd, tail, static_cast<size_t>(size - tailStart), static_cast<off_t>(tailStart));
  // If the tail cannot be read, the append goes to the end of the file.
  if (got <= 0) return size;
  const void* mark = std::memchr(tail, 0x1A, static_cast<size_t>(got));
  if (mark == nullptr) return size;
  return tailStart + static_cast<uint64_t>(static_cast<const char*>(mark) - tail);
}

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> openInput(std::string_view path) override {
    Resolved resolved = resolve(path);
    // O_CLOEXEC keeps the descriptor out of programs started later.
    int fd = ::open(resolved.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(errno, path, resolved);
    struct stat info;
    // Opening a folder for reading succeeds on POSIX, so it has to be told apart after the open.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      throw Error(ErrorCode::PathFileAccessError, std::string(path));
    }
    return std::make_unique<PosixInputFile>(fd, std::string(path));
  }

  std::unique_ptr<OutputFile> openOutput(std::string_view path, OpenMode mode) override {
    Resolved resolved = resolve(path);
    // Append reads the file's tail to find an end-of-file mark, so it opens for reading too.
    int flags = O_CREAT | O_CLOEXEC | (mode == OpenMode::Output ? O_WRONLY | O_TRUNC : O_RDWR);
    int fd = ::open(resolved.host.c_str(), flags, 0666);
    if (fd < 0) fail(errno, path, resolved);
    uint64_t length = 0;
    if (mode == OpenMode::Append) {
      struct stat info;
      if (::fstat(fd, &info) != 0) {
        // Saved first, because close may change errno.
        int err = errno;
        ::close(fd);
        throwHostError(err, path);
      }
      uint64_t size = static_cast<uint64_t>(info.st_size);
      // The mark and all that follows it are cut off, so the new data joins the old directly;
      // readers would otherwise stop at the mark before reaching it.
      length = appendPosition(fd, size);
      if (length != size && ::ftruncate(fd, static_cast<off_t>(length)) != 0) {
        int err = errno;
        ::close(fd);
        throwHostError(err, path);
      }
      ::lseek(fd, static_cast<off_t>(length), SEEK_SET);
    }
    return std::make_unique<PosixOutputFile>(fd, std::string(path), length);
  }

  void remove(std::string_view path) override {
    Resolved resolved = resolve(path);
    struct stat info;
    // lstat does not follow links, so a link to a folder is removed as a link.
    if (::lstat(resolved.host.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      throw Error(ErrorCode::PathFileAccessError, std::string(path));
    if (::unlink(resolved.host.c_str()) != 0) fail(errno, path, resolved);
  }

  void rename(std::string_view from, std::string_view to) override {
    Resolved source = resolve(from);
    Resolved target = resolve(to);
    struct stat info;
    // The source is checked on its own so that its absence is reported under its own name.
    if (::lstat(source.host.c_str(), &info) != 0) fail(errno, from, source);
    // The host's rename would silently overwrite an existing target.
    if (::lstat(target.host.c_str(), &info) == 0) throw Error(ErrorCode::FileAlreadyExists, std::string(to));
    if (::rename(source.host.c_str(), target.host.c_str()) != 0) fail(errno, to, target);
  }

  // The order matters: the new content is flushed before it takes the target's name, so a crash
  // does not leave the target naming data that never reached the disk. The folder is flushed last,
  // to make the rename itself lasting.
  void replace(std::string_view from, std::string_view to) override {
    Resolved source = resolve(from);
    Resolved target = resolve(to);
    int fd = ::open(source.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(errno, from, source);
    int synced = ::fsync(fd);
    // Kept before the close, which may change errno.
    int syncErr = errno;
    ::close(fd);
    if (synced != 0) throwHostError(syncErr, from);
    if (::rename(source.host.c_str(), target.host.c_str()) != 0) fail(errno, to, target);
    syncFolderOf(target.host);
  }

  bool exists(std::string_view path) override {
    struct stat info;
    // True for regular files only, reached through links too; a folder gives false.
    return ::stat(resolve(path).host.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  bool isFolder(std::string_view path) override {
    struct stat info;
    return ::stat(resolve(path).host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  std::vector<DirEntry> list(std::string_view folder) override {
    Resolved resolved = resolve(folder);
    struct stat info;
    // Checked here because hostNamesIn would show a missing folder as an empty one.
    if (::stat(resolved.host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      throw Error(ErrorCode::PathNotFound, std::string(folder));
    std::vector<std::string> names = hostNamesIn(resolved.host);
    std::vector<std::string> shortNames = shortNamesFor(names);
    std::vector<DirEntry> entries;
    entries.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      DirEntry entry;
      entry.hostName = names[i];
      entry.shortName = shortNames[i];
      // An entry that cannot be examined, such as a link without a target, stays in the list with
      // the default values of DirEntry.
      if (::stat(join(resolved.host, names[i]).c_str(), &info) == 0) {
        entry.isDirectory = S_ISDIR(info.st_mode);
        entry.size = entry.isDirectory ? 0 : static_cast<uint64_t>(info.st_size);
        entry.modified = info.st_mtime;
      }
      entries.push_back(std::move(entry));
    }
    return entries;
  }

  std::string hostPath(std::string_view path) override { return resolve(path).host; }

 private:
  // Failures are ignored: the rename is already done, and reporting an error would suggest that it
  // was not.
  static void syncFolderOf(const std::string& host) {
    size_t cut = host.find_last_of('/');
    std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : host.substr(0, cut));
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
};

}  // namespace

std::unique_ptr<FileSystem> makeHostFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace dos
