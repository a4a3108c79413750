// The installation lock on Windows: LockFileEx on the lock file's first byte, which SMB carries to
// the server of a shared installation.
#include "platform/services/installation_lock.h"
#include "platform/host/windows/windows_host.h"

namespace dos {

namespace {

// The file a handle is open on: its volume and its index on the volume.
struct FileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const FileIdentity&) const = default;
};

bool identityOf(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) return false;
  identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
  return true;
}

class WindowsLock final : public InstallationLock {
 public:
  WindowsLock(HANDLE handle, std::string hostPath) : handle_(handle), hostPath_(std::move(hostPath)) {}
  ~WindowsLock() override { release(); }
  void release() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    OVERLAPPED at{};
    ::UnlockFileEx(handle_, 0, 1, 0, &at);
    ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  // A file deleted while this handle holds it open may stay until the handle is closed (a pending
  // delete, which the handle tells); a file put at its path instead is another file.
  bool stillInPlace() override {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    FILE_STANDARD_INFO standard{};
    if (!::GetFileInformationByHandleEx(handle_, FileStandardInfo, &standard, sizeof standard) || standard.DeletePending)
      return false;
    HANDLE atPath = ::CreateFileW(win32Path(hostPath_).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (atPath == INVALID_HANDLE_VALUE) return false;
    FileIdentity held, found;
    const bool same = identityOf(handle_, held) && identityOf(atPath, found) && held == found;
    ::CloseHandle(atPath);
    return same;
  }

 private:
  HANDLE handle_;
  std::string hostPath_;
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
    return std::make_unique<WindowsLock>(handle, hostPath);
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
