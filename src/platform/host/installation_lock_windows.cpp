// The installation lock on Windows: LockFileEx on the lock file's first byte, which SMB carries to
// the server of a shared installation.
#include "platform/services/installation_lock.h"
#include "platform/host/windows/windows_host.h"

namespace dos {

namespace {

class WindowsLock final : public InstallationLock {
 public:
  explicit WindowsLock(HANDLE handle) : handle_(handle) {}
  ~WindowsLock() override { release(); }
  void release() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    OVERLAPPED at{};
    ::UnlockFileEx(handle_, 0, 1, 0, &at);
    ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<InstallationLock> tryHostLock(const std::string& hostPath, const std::string& dosPath) {
  // Not inherited by the programs this one starts, and shared, so that the lock alone decides.
  HANDLE handle = ::CreateFileW(win32Path(hostPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    throwWindowsError(error, dosPath, error == ERROR_PATH_NOT_FOUND);
  }
  OVERLAPPED at{};
  if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return std::make_unique<WindowsLock>(handle);
  }
  const DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return nullptr;
  throwWindowsError(error, dosPath);
}

bool lockHeldElsewhere(const std::string& hostPath) {
  HANDLE handle = ::CreateFileW(win32Path(hostPath).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED at{};
  bool held = false;
  if (::LockFileEx(handle, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    ::UnlockFileEx(handle, 0, 1, 0, &at);
  } else {
    const DWORD error = ::GetLastError();
    held = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
  }
  ::CloseHandle(handle);
  return held;
}

}  // namespace dos
