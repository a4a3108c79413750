// The installation lock on Windows, where a byte-range lock holds against another handle of the same
// process too: a second lock fails at once, a released or destroyed one frees the file.
#include "platform/installation_lock.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/error.h"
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

// The file a lock is held on, deleted or replaced at its path: the lock no longer keeps a second
// start off, and says so.
TEST(InstallationLockWindows, StillInPlaceOnlyWhileTheFileAtThePathIsTheOneLocked) {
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
    if (c.madeAnew) writeFile(file, "");
    EXPECT_EQ(lock->stillInPlace(), !c.deleted);
    lock->release();
    EXPECT_FALSE(lock->stillInPlace());
  }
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
