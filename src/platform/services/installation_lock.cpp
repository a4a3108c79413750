/*
 * Waits for the installation's lock by polling the host until it is obtained or the deadline
 * passes.
 */
#include "platform/services/installation_lock.h"

#include "platform/dos/error.h"

namespace dos {

std::unique_ptr<InstallationLock> lockInstallation(FileSystem& files, Clock& clock, const std::string& lockFile,
                                                   const std::string& heldDetail, std::chrono::milliseconds wait) {
  constexpr std::chrono::milliseconds kRetry(50);
  const std::string hostPath = files.hostPath(lockFile);
  const std::chrono::nanoseconds deadline = clock.now() + wait;
  for (;;) {
    if (std::unique_ptr<InstallationLock> lock = tryHostLock(hostPath, lockFile)) return lock;
    // Checked only after a failed try, so even a zero wait makes one attempt, and a last one may
    // follow the deadline.
    if (clock.now() >= deadline) throw Error(ErrorCode::PermissionDenied, lockFile, heldDetail);
    clock.sleepFor(kRetry);
  }
}

}  // namespace dos
