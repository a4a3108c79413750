// One run at a time on an installation: an exclusive byte-range lock on a lock file of the
// installation, held from the start of a run until just before the next program is started in its
// place. A byte-range lock (fcntl on POSIX, LockFileEx on Windows) also holds between workstations
// that share the installation over NFS or SMB, and the operating system drops it when its process
// ends, however it ends: a lock of a dead process never blocks.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/files.h"

namespace dos {

class InstallationLock {
 public:
  virtual ~InstallationLock() = default;  // releases the lock if still held
  // Gives the lock up; the file stays. Call before starting a program in place of this one: on
  // Windows that program is started and waited for while this one still runs.
  virtual void release() = 0;
  // Whether the file this lock is held on is still the file at the lock file's path (the same file:
  // device and inode on POSIX, volume and file index on Windows). A lock file deleted or replaced while
  // the lock is held keeps nobody off: the next start creates a new file at the path and locks that.
  // False once released, and when the path cannot be examined.
  virtual bool stillInPlace() = 0;
};

// Takes the lock on `lockFile` (a DOS path; the file is created empty when missing and never deleted,
// without going through `files`' operations: only its host path is asked for). While another process
// holds it, tries again every 50 ms until `wait` has passed on `clock`'s monotonic clock, sleeping on
// it, then stops with "Permission denied" naming the lock file, with `heldDetail`. A lock file that
// cannot be created or opened is the host's error naming it.
std::unique_ptr<InstallationLock> lockInstallation(FileSystem& files, Clock& clock, const std::string& lockFile,
                                                   const std::string& heldDetail,
                                                   std::chrono::milliseconds wait = std::chrono::seconds(5));

// One try of the host: the lock held by this process, or nullptr when another process holds it.
// Throws the host's error, naming `dosPath`, when the file cannot be created or opened.
std::unique_ptr<InstallationLock> tryHostLock(const std::string& hostPath, const std::string& dosPath);

// Whether another process holds the lock on the existing lock file at `hostPath` now. Only asks: the
// file is opened for reading and never created (no lock file, no run holds it), and no lock is kept.
// A file that cannot be opened tells nothing: false. On POSIX an fcntl F_GETLK; on Windows a shared
// LockFileEx tried without waiting and given up at once. For a process that does not hold the lock
// itself (kestul --check): on POSIX closing the file drops every record lock the process holds on it.
bool lockHeldElsewhere(const std::string& hostPath);

}  // namespace dos
