// The file primitives of a POSIX host (host_files.h): system calls and nothing more.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/dos/error.h"
#include "platform/dos/host_files.h"

namespace dos {

namespace {

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

EntryKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::Regular;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

HostStatus statusOf(const std::string& path, bool followLinks) {
  struct stat info;
  if ((followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) {
    HostStatus missing{static_cast<HostError>(errno)};
    // A link that leads nowhere is there all the same, as a link.
    struct stat link;
    if (followLinks && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      missing.kind = missing.error == ELOOP ? EntryKind::Loop : EntryKind::Dangling;
    return missing;
  }
  HostStatus status{0, true, S_ISDIR(info.st_mode), S_ISREG(info.st_mode), static_cast<uint64_t>(info.st_size),
                    info.st_mtime};
  status.kind = kindOf(info.st_mode);
  status.device = static_cast<uint64_t>(info.st_dev);
  status.index = static_cast<uint64_t>(info.st_ino);
  return status;
}

class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixInputFile() override { ::close(fd_); }

  size_t read(char* buffer, size_t size) override {
    for (;;) {
      ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) throwHostError(errno, path_);
    }
  }
  uint64_t skip(uint64_t count) override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) throwHostError(errno, path_);
    if (!S_ISREG(info.st_mode)) return InputFile::skip(count);  // a pipe or a device: no seeking
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) throwHostError(errno, path_);
    const uint64_t left = info.st_size > at ? static_cast<uint64_t>(info.st_size - at) : 0;
    const uint64_t by = std::min(count, left);
    if (::lseek(fd_, static_cast<off_t>(static_cast<uint64_t>(at) + by), SEEK_SET) < 0) throwHostError(errno, path_);
    return by;
  }
  // A pipe or a device has no positions.
  bool readsAt() const override {
    struct stat info;
    return ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
  }
  size_t readAt(uint64_t offset, char* buffer, size_t size) override {
    for (;;) {
      ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) throwHostError(errno, path_);
    }
  }
  std::optional<FileStamp> stamp() override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) throwHostError(errno, path_);
    return FileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                     static_cast<uint64_t>(info.st_size),
                     static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                     static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
  }
  const std::string& path() const override { return path_; }

 private:
  int fd_;
  std::string path_;
};

class PosixOutputFile final : public HostOutputFile {
 public:
  // `cutAtClose`: the file is written over from its start, and what stands behind the last byte
  // written is cut off when it is closed or dropped.
  PosixOutputFile(int fd, std::string path, uint64_t length, bool cutAtClose = false)
      : fd_(fd), path_(std::move(path)), length_(length), cutAtClose_(cutAtClose) {}
  ~PosixOutputFile() override {
    if (fd_ < 0) return;
    if (cutAtClose_) (void)::ftruncate(fd_, static_cast<off_t>(length_));
    ::close(fd_);
  }

  void write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t put = ::write(fd_, bytes.data(), bytes.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        throwHostError(errno, path_);
      }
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
    if (::lseek(fd_, static_cast<off_t>(length), SEEK_SET) < 0) throwHostError(errno, path_);
    length_ = length;
  }
  void close() override {
    int fd = fd_;
    fd_ = -1;
    if (fd < 0) return;
    int failure = cutAtClose_ && ::ftruncate(fd, static_cast<off_t>(length_)) != 0 ? errno : 0;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) throwHostError(failure, path_);
  }
  const std::string& path() const override { return path_; }

  uint64_t size() override { return length_; }
  size_t readAt(uint64_t offset, char* buffer, size_t size) override {
    ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    return got > 0 ? static_cast<size_t>(got) : 0;
  }

 private:
  int fd_;
  std::string path_;
  uint64_t length_;
  bool cutAtClose_;
};

class PosixFiles final : public HostFiles {
 public:
  char separator() const override { return '/'; }
  bool isSeparator(char c) const override { return c == '/'; }
  std::string root() const override { return "/"; }
  std::string driveRoot(char letter) override {
    const char* root = std::getenv((std::string("DOS_DRIVE_") + letter).c_str());
    return root == nullptr ? std::string() : std::string(root);
  }

  bool isCrossDevice(HostError error) const override { return error == EXDEV; }
  ErrorCode errorCode(HostError error) const override { return hostErrorCode(static_cast<int>(error), false); }

  HostStatus status(const std::string& path, bool followLinks) override { return statusOf(path, followLinks); }
  bool findsNamesAsWritten() const override { return true; }

  std::optional<std::string> ownName(const std::string& folder, const std::string& name) override {
    struct stat info;
    if (::lstat(join(folder, name).c_str(), &info) == 0) return name;
    return std::nullopt;
  }

  std::vector<HostEntry> entries(const std::string& folder, bool withStatus, HostError& error) override {
    std::vector<HostEntry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
      error = static_cast<HostError>(errno);
      return entries;
    }
    for (;;) {
      errno = 0;
      dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        error = static_cast<HostError>(errno);  // 0 at the end of the folder
        break;
      }
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      entries.push_back({std::move(name), {}});
    }
    ::closedir(dir);
    if (withStatus)
      for (HostEntry& entry : entries) entry.status = statusOf(join(folder, entry.name), true);
    return entries;
  }

  std::unique_ptr<InputFile> openInput(const std::string& path, const std::string& dosPath, HostError& error) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = static_cast<HostError>(errno);
      return nullptr;
    }
    return std::make_unique<PosixInputFile>(fd, dosPath);
  }

  HostStatus identity(const std::string& path) override { return statusOf(path, true); }

  // Opened without waiting (a FIFO would wait for a writer), then taken only when it is a regular file:
  // a FIFO, a device or a socket (which cannot be opened at all) is never read.
  std::unique_ptr<InputFile> openRegularInput(const std::string& path, const std::string& dosPath,
                                              HostError& error) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      error = static_cast<HostError>(errno);
      return nullptr;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
      error = static_cast<HostError>(errno);
      ::close(fd);
      return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
      error = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
      ::close(fd);
      return nullptr;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::make_unique<PosixInputFile>(fd, dosPath);
  }
  HostError notRegularFile() const override { return ENXIO; }

  std::unique_ptr<HostOutputFile> openOutput(const std::string& path, const std::string& dosPath, OpenMode mode,
                                             HostError& error) override {
    // Append reads the file's tail to find an end-of-file mark, so it opens for reading too.
    int flags = O_CREAT | O_CLOEXEC;
    if (mode == OpenMode::Output) flags |= O_WRONLY | O_TRUNC;
    if (mode == OpenMode::Rewrite) flags |= O_WRONLY;
    if (mode == OpenMode::Append) flags |= O_RDWR;
    int fd = ::open(path.c_str(), flags, 0666);
    struct stat info;
    // A file written anew is replaced even when it is read-only (as unlink and rename ignore the
    // file's mode); one appended to is not.
    // The looks on the way set errno of their own: the open's error is kept apart (a new file in a
    // read-only folder is "Permission denied", never the "not found" of the look for an old one).
    int failure = fd < 0 ? errno : 0;
    if (fd < 0 && failure == EACCES && mode != OpenMode::Append && ::lstat(path.c_str(), &info) == 0 &&
        S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0 && ::chmod(path.c_str(), info.st_mode | S_IWUSR) == 0) {
      fd = ::open(path.c_str(), flags, 0666);
      if (fd < 0) {
        failure = errno;
        ::chmod(path.c_str(), info.st_mode);
      }
    }
    if (fd < 0) {
      error = static_cast<HostError>(failure);
      return nullptr;
    }
    off_t end = mode == OpenMode::Append ? ::lseek(fd, 0, SEEK_END) : 0;
    if (end < 0) {
      error = static_cast<HostError>(errno);
      ::close(fd);
      return nullptr;
    }
    // Only a regular file is cut at the close; a device is written as it is.
    const bool cut = mode == OpenMode::Rewrite && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    return std::make_unique<PosixOutputFile>(fd, dosPath, static_cast<uint64_t>(end), cut);
  }

  HostError flush(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return static_cast<HostError>(errno);
    int synced = ::fsync(fd);
    HostError error = synced == 0 ? 0 : static_cast<HostError>(errno);
    ::close(fd);
    return error;
  }

  HostError flushFolder(const std::string& path) override {
    int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return static_cast<HostError>(errno);
    int synced = ::fsync(fd);
    HostError error = synced == 0 ? 0 : static_cast<HostError>(errno);
    ::close(fd);
    // A file system that cannot flush a folder on its own says so; there is nothing more to do then.
    if (error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP) return 0;
    return error;
  }

  HostError remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : static_cast<HostError>(errno); }

  HostError move(const std::string& from, const std::string& to, bool) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : static_cast<HostError>(errno);
  }
};

}  // namespace

std::unique_ptr<HostFiles> makeHostFiles() { return std::make_unique<PosixFiles>(); }

std::unique_ptr<FileSystem> makeHostFileSystem() { return makeDosFileSystem(makeHostFiles()); }

}  // namespace dos
