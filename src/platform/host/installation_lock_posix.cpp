// The installation lock on a POSIX host: an fcntl record lock on the whole lock file. NFS carries
// these locks to the server (lockd, or NFSv4's own), and Samba maps them to SMB byte-range locks.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/error.h"
#include "platform/services/installation_lock.h"

namespace dos {

namespace {

class PosixLock final : public InstallationLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override { release(); }
  // Closing the descriptor drops every record lock this process holds on the file.
  void release() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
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
  return std::make_unique<PosixLock>(fd);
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
