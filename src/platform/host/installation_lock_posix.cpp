// The installation lock on a POSIX host: an fcntl record lock on the whole lock file. NFS carries
// these locks to the server (lockd, or NFSv4's own), and Samba maps them to SMB byte-range locks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/error.h"
#include "platform/services/installation_lock.h"

namespace dos {

namespace {

class PosixLock final : public InstallationLock {
 public:
  PosixLock(int fd, std::string hostPath) : fd_(fd), hostPath_(std::move(hostPath)) {}
  ~PosixLock() override { release(); }
  // Closing the descriptor drops every record lock this process holds on the file.
  void release() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool stillInPlace() override {
    if (fd_ < 0) return false;
    struct stat held {}, atPath {};
    if (::fstat(fd_, &held) != 0 || ::stat(hostPath_.c_str(), &atPath) != 0) return false;
    return held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino;
  }

 private:
  int fd_;
  std::string hostPath_;
};

}  // namespace

std::unique_ptr<InstallationLock> tryHostLock(const std::string& hostPath, const std::string& dosPath) {
  int fd = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throwHostError(errno, dosPath, errno == ENOENT);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end of the file, however long it grows
  while (::fcntl(fd, F_SETLK, &whole) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    ::close(fd);
    if (error == EACCES || error == EAGAIN) return nullptr;
    throwHostError(error, dosPath);
  }
  return std::make_unique<PosixLock>(fd, hostPath);
}

bool lockHeldElsewhere(const std::string& hostPath) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock whole {};
  whole.l_type = F_WRLCK;  // what a run takes: any lock of another process stands in its way
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;
  int result;
  while ((result = ::fcntl(fd, F_GETLK, &whole)) != 0 && errno == EINTR) {
  }
  ::close(fd);
  return result == 0 && whole.l_type != F_UNLCK;
}

}  // namespace dos
