#include "platform/services/installation_lock.h"

#include <thread>

#include "platform/dos/error.h"

namespace dos {

std::unique_ptr<InstallationLock> lockInstallation(FileSystem& files, const std::string& lockFile,
                                                   const std::string& heldDetail, std::chrono::milliseconds wait) {
  constexpr std::chrono::milliseconds kRetry(50);
  const std::string hostPath = files.hostPath(lockFile);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (std::unique_ptr<InstallationLock> lock = tryHostLock(hostPath, lockFile)) return lock;
    if (std::chrono::steady_clock::now() >= deadline) throw Error(ErrorCode::PermissionDenied, lockFile, heldDetail);
    std::this_thread::sleep_for(kRetry);
  }
}

}  // namespace dos
