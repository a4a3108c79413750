// The installation lock on Windows, where a byte-range lock holds against another handle of the same
// process too: a second lock fails at once, a released or destroyed one frees the file.
#include "platform/services/installation_lock.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/dos/error.h"
#include "support/fakes.h"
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
  TickingClock clock;  // the wait on the program's clock: five seconds that take no real time
  std::optional<ErrorCode> code;
  try {
    lockInstallation(*files, clock, file, "held", std::chrono::seconds(5));
  } catch (const Error& error) {
    code = error.code();
    EXPECT_EQ(error.detail(), "held");
  }
  EXPECT_EQ(code, ErrorCode::PermissionDenied);
  EXPECT_EQ(clock.elapsed, std::chrono::seconds(5));

  first->release();
  std::unique_ptr<InstallationLock> second = tryHostLock(file, file);
  EXPECT_NE(second, nullptr);
  second.reset();
  EXPECT_NE(tryHostLock(file, file), nullptr);
  EXPECT_TRUE(fs::exists(file));
}

// The file a lock is held on, deleted or replaced at its path: either the name stays until the lock's
// handle is closed (a pending delete, or Wine, which keeps the name) and another start is still kept
// off by the lock, or the file at the path is another and the lock says it is no longer in place.
TEST(InstallationLockWindows, NoSecondLockAtThePathWhileTheFirstSaysItIsInPlace) {
  struct Case {
    const char* name;
    bool deleted;
    bool madeAnew;
  } cases[] = {{"untouched", false, false}, {"deleted", true, false}, {"deleted and made anew", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string file = (dir.path() / "kleidoma.lck").string();
    std::unique_ptr<InstallationLock> lock = tryHostLock(file, file);
    ASSERT_NE(lock, nullptr);
    if (c.deleted) fs::remove(file);
    if (c.madeAnew) {
      try {
        writeFile(file, "");
      } catch (const std::exception&) {
        // A pending delete refuses a new file of that name.
      }
    }
    const bool inPlace = lock->stillInPlace();
    std::unique_ptr<InstallationLock> second;
    try {
      second = tryHostLock(file, file);
    } catch (const Error&) {
      // A pending delete refuses the file to a second start too.
    }
    if (!c.deleted) {
      EXPECT_TRUE(inPlace);
    }
    EXPECT_TRUE(second == nullptr || !inPlace) << "a second lock at the path while the first says it is in place";
    second.reset();
    lock->release();
    EXPECT_FALSE(lock->stillInPlace());
  }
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
