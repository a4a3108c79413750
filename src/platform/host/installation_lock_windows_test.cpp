// The installation lock on Windows, where a byte-range lock holds against another handle of the same
// process too: a second lock fails at once, a released or destroyed one frees the file.
#include "platform/services/installation_lock.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/dos/error.h"
#include "support/test_support.h"

namespace dos {
namespace {

using namespace testing_support;

TEST(InstallationLockWindows, HeldUntilReleasedAndTheFileStays) {
  TempDir dir;
  const std::string file = (dir.path() / "kleidoma.lck").string();
  std::unique_ptr<InstallationLock> first = tryHostLock(file, file);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(tryHostLock(file, file), nullptr);

  std::unique_ptr<FileSystem> files = makeHostFileSystem();
  std::optional<ErrorCode> code;
  try {
    lockInstallation(*files, file, "held", std::chrono::milliseconds(200));
  } catch (const Error& error) {
    code = error.code();
    EXPECT_EQ(error.detail(), "held");
  }
  EXPECT_EQ(code, ErrorCode::PermissionDenied);

  first->release();
  std::unique_ptr<InstallationLock> second = tryHostLock(file, file);
  EXPECT_NE(second, nullptr);
  second.reset();
  EXPECT_NE(tryHostLock(file, file), nullptr);
  EXPECT_TRUE(fs::exists(file));
}

// Asking whether the lock is held creates no lock file and leaves the lock as it was.
TEST(InstallationLockWindows, HeldElsewhereOnlyAsks) {
  TempDir dir;
  const std::string file = (dir.path() / "kleidoma.lck").string();
  EXPECT_FALSE(lockHeldElsewhere(file));
  EXPECT_FALSE(fs::exists(file));
  std::unique_ptr<InstallationLock> held = tryHostLock(file, file);
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(lockHeldElsewhere(file));
  EXPECT_EQ(tryHostLock(file, file), nullptr);  // still held
  held->release();
  EXPECT_FALSE(lockHeldElsewhere(file));
  EXPECT_NE(tryHostLock(file, file), nullptr);  // the question took no lock
}

TEST(InstallationLockWindows, AMissingFolderIsPathNotFound) {
  TempDir dir;
  const std::string file = (dir.path() / "nowhere" / "kleidoma.lck").string();
  std::optional<ErrorCode> code;
  try {
    tryHostLock(file, file);
  } catch (const Error& error) {
    code = error.code();
  }
  EXPECT_EQ(code, ErrorCode::PathNotFound);
}

}  // namespace
}  // namespace dos
