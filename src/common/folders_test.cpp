/*
 * Checks loadFolders on real path.dat files, from the text of the first field to the five folder
 * names, and the errors for a missing and an empty file. The fixture makes a temporary folder the
 * current one, since path.dat is looked up there.
 */
#include "common/folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos/error.h"
#include "support/errors.h"
#include "support/test_support.h"

namespace suite {
namespace {

using testing_support::errorOf;
using testing_support::TempDir;
using testing_support::writeFile;

// loadFolders reads path.dat from the current folder; each case runs in a folder of its own.
class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }
  // Runs before the fixture's members are destroyed, so dir is no longer the current folder when
  // it goes.
  void TearDown() override { std::filesystem::current_path(saved); }

  TempDir dir;
  std::filesystem::path saved;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
};

TEST_F(FoldersTest, FolderNamesAreTheFirstFieldPlusFixedSuffixes) {
  // The quotes are dropped, a comma ends the field, and later lines are not read. The suffix
  // brings its own backslash, hence the mixed separators of /srv/shop/_dat\.
  struct Case {
    std::string pathDat;
    std::string installDir;
    std::string datDir;
  } cases[] = {
      {"\"C:\\ABC\\\"\r\n", "C:\\ABC\\", "C:\\ABC\\_dat\\"},
      {"C:\\ABC\r\n", "C:\\ABC", "C:\\ABC_dat\\"},
      {"C:\\ABC\\,X\r\n", "C:\\ABC\\", "C:\\ABC\\_dat\\"},
      {"/srv/shop/\r\nignored\r\n", "/srv/shop/", "/srv/shop/_dat\\"},
  };
  for (const Case& c : cases) {
    writeFile(dir.path() / "path.dat", c.pathDat);
    Folders f = loadFolders(*files);
    EXPECT_EQ(f.installDir, c.installDir);
    EXPECT_EQ(f.datDir, c.datDir);
    EXPECT_EQ(f.tmpDir, c.installDir + "_tmp\\");
    EXPECT_EQ(f.dwgDir, c.installDir + "_dwg\\");
    EXPECT_EQ(f.velDir, c.installDir + "_vel\\");
  }
}

TEST_F(FoldersTest, MissingOrEmptyPathDat) {
  const auto missing = errorOf([&] { loadFolders(*files); });
  ASSERT_EQ(missing, dos::ErrorCode::FileNotFound);
  EXPECT_EQ(missing->path(), "path.dat");
  writeFile(dir.path() / "path.dat", "");
  EXPECT_EQ(errorOf([&] { loadFolders(*files); }), dos::ErrorCode::InputPastEndOfFile);
}

}  // namespace
}  // namespace suite
