// The file services on a Windows host (run under Wine in the cross build): native paths, mapped
// drives, this layer's own aliases, and Win32 errors as the programs report them.
#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/windows_host.h"
#include "support/errors.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Reads through the layer under test in pieces of up to 256 bytes until read gives 0, so a file
// longer than the buffer comes back whole.
std::string readAll(dos::FileSystem& files, const std::string& path) {
  std::unique_ptr<dos::InputFile> in = files.openInput(path);
  std::string bytes;
  char buffer[256];
  while (size_t got = in->read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

class WindowsFiles : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a drive mapping set by one test does not reach the next.
  void TearDown() override { unsetEnvironment("DOS_DRIVE_Q"); }
  TempDir dir;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
};

TEST_F(WindowsFiles, NativePathsAndMappedDrives) {
  writeFile(dir.path() / "Shop" / "parambas.dat", "p");
  // Native: the drive letter is the host's own, and the file system ignores letter case.
  EXPECT_EQ(readAll(*files, dir.prefix() + "SHOP\\PARAMBAS.DAT"), "p");
  // hostPath gives back the spelling stored on the disk: asked for shop, it answers Shop.
  EXPECT_EQ(files->hostPath(dir.prefix() + "shop\\parambas.dat"), dir.prefix() + "Shop\\parambas.dat");
  // DOS_DRIVE_Q maps the drive onto a folder.
  setEnvironment("DOS_DRIVE_Q", dir.path().string());
  EXPECT_EQ(readAll(*files, "Q:\\Shop\\parambas.dat"), "p");
  // A lower-case drive letter, no separator after the colon and a forward slash must still lead to
  // the same file.
  EXPECT_EQ(readAll(*files, "q:shop/parambas.dat"), "p");
  unsetEnvironment("DOS_DRIVE_Q");
  // The same files object must notice that the variable is gone, so the mapping cannot be fixed
  // when the object is made. The host must have no Q:\Shop folder of its own.
  EXPECT_FALSE(files->exists("Q:\\Shop\\parambas.dat"));
  EXPECT_EQ(errorOf([&] { files->openInput("Q:\\Shop\\parambas.dat"); }), dos::ErrorCode::PathNotFound);
}

TEST_F(WindowsFiles, LongNamesGetThisLayersAliasesInFolderOrder) {
  writeFile(dir.path() / "Optimization 2026.txt", "first");
  writeFile(dir.path() / "Optimization 2027.txt", "second");
  std::vector<dos::DirEntry> entries = files->list(dir.prefix());
  ASSERT_EQ(entries.size(), 2u);
  // Both long names shorten to the same six letters, OPTIMI, so only the number after the tilde,
  // given in folder order, tells the two files apart.
  EXPECT_EQ(entries[0].shortName, "OPTIMI~1.TXT");
  EXPECT_EQ(entries[1].shortName, "OPTIMI~2.TXT");
  for (const dos::DirEntry& entry : entries)
    EXPECT_EQ(readAll(*files, dir.prefix() + entry.shortName), readFile(dir.path() / entry.hostName)) << entry.shortName;
}

TEST_F(WindowsFiles, AppendCutsTheEndMarkAndReplaceMovesOver) {
  // The length 9 counts abc, the 0x1A end mark and the five characters behind it.
  writeFile(dir.path() / "alakopa.dat", std::string("abc\x1A junk", 9));
  std::unique_ptr<dos::OutputFile> out = files->openOutput(dir.prefix() + "ALAKOPA.DAT", dos::OpenMode::Append);
  // Already 3 before the first write: opening for append drops the mark and what follows it, so
  // the d lands right after abc.
  EXPECT_EQ(out->length(), 3u);
  out->write("d");
  out->close();
  EXPECT_EQ(readFile(dir.path() / "alakopa.dat"), "abcd");

  writeFile(dir.path() / "parambas.tmp", "new");
  writeFile(dir.path() / "parambas.dat", "old");
  files->replace(dir.prefix() + "parambas.tmp", dir.prefix() + "parambas.dat");
  EXPECT_EQ(readFile(dir.path() / "parambas.dat"), "new");
  EXPECT_FALSE(fs::exists(dir.path() / "parambas.tmp"));
}

TEST_F(WindowsFiles, FailuresAreTheErrorsTheProgramsReport) {
  writeFile(dir.path() / "a.txt", "a");
  writeFile(dir.path() / "b.txt", "b");
  std::string p = dir.prefix();
  // What is missing decides the error: a file absent from an existing folder is FileNotFound, an
  // absent folder on the way is PathNotFound.
  EXPECT_EQ(errorOf([&] { files->openInput(p + "none.txt"); }), dos::ErrorCode::FileNotFound);
  EXPECT_EQ(errorOf([&] { files->openInput(p + "none\\a.txt"); }), dos::ErrorCode::PathNotFound);
  EXPECT_EQ(errorOf([&] { files->openInput(dir.path().parent_path().string()); }), dos::ErrorCode::PathFileAccessError);
  EXPECT_EQ(errorOf([&] { files->remove(p + "none.txt"); }), dos::ErrorCode::FileNotFound);
  // B.TXT and b.txt are one name here, so the target exists and the rename is refused; the last
  // check shows that b.txt kept its contents.
  EXPECT_EQ(errorOf([&] { files->rename(p + "a.txt", p + "B.TXT"); }), dos::ErrorCode::FileAlreadyExists);
  EXPECT_EQ(errorOf([&] { files->list(p + "none"); }), dos::ErrorCode::PathNotFound);
  EXPECT_EQ(readFile(dir.path() / "b.txt"), "b");
}

TEST(WindowsErrors, Win32CodesMapToTheProgramsErrors) {
  struct Case {
    DWORD win32;
    // Tells two meanings of ERROR_FILE_NOT_FOUND apart: with true the same code becomes
    // PathNotFound.
    bool folderMissing;
    dos::ErrorCode code;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, false, dos::ErrorCode::FileNotFound},
      {ERROR_FILE_NOT_FOUND, true, dos::ErrorCode::PathNotFound},
      {ERROR_PATH_NOT_FOUND, false, dos::ErrorCode::PathNotFound},
      {ERROR_DISK_FULL, false, dos::ErrorCode::DiskFull},
      {ERROR_HANDLE_DISK_FULL, false, dos::ErrorCode::DiskFull},
      {ERROR_ACCESS_DENIED, false, dos::ErrorCode::PermissionDenied},
      {ERROR_WRITE_PROTECT, false, dos::ErrorCode::PermissionDenied},
      {ERROR_SHARING_VIOLATION, false, dos::ErrorCode::PathFileAccessError},
      {ERROR_ALREADY_EXISTS, false, dos::ErrorCode::FileAlreadyExists},
      {ERROR_INVALID_NAME, false, dos::ErrorCode::BadFileName},
      {ERROR_CRC, false, dos::ErrorCode::DeviceIoError},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf([&] { dos::throwWindowsError(c.win32, "A:\\X.TXT", c.folderMissing); }), c.code) << c.win32;
}

}  // namespace
