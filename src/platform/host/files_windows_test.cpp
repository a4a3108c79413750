// The file services on a Windows host (run under Wine in the cross build): native paths, mapped
// drives, this layer's own aliases, and Win32 errors as the programs report them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "platform/host/windows/windows_host.h"
#include "support/errors.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

std::string readAll(dos::FileSystem& files, const std::string& path) {
  std::unique_ptr<dos::InputFile> in = files.openInput(path);
  std::string bytes;
  char buffer[256];
  while (size_t got = in->read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

class WindowsFiles : public ::testing::Test {
 protected:
  void TearDown() override { unsetEnvironment("DOS_DRIVE_Q"); }
  TempDir dir;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
};

TEST_F(WindowsFiles, NativePathsAndMappedDrives) {
  writeFile(dir.path() / "Shop" / "parambas.dat", "p");
  // Native: the drive letter is the host's own, and the file system ignores letter case.
  EXPECT_EQ(readAll(*files, dir.prefix() + "SHOP\\PARAMBAS.DAT"), "p");
  EXPECT_EQ(files->hostPath(dir.prefix() + "shop\\parambas.dat"), dir.prefix() + "Shop\\parambas.dat");
  // DOS_DRIVE_Q maps the drive onto a folder.
  setEnvironment("DOS_DRIVE_Q", dir.path().string());
  EXPECT_EQ(readAll(*files, "Q:\\Shop\\parambas.dat"), "p");
  EXPECT_EQ(readAll(*files, "q:shop/parambas.dat"), "p");
  unsetEnvironment("DOS_DRIVE_Q");
  EXPECT_FALSE(files->exists("Q:\\Shop\\parambas.dat"));
  EXPECT_EQ(errorOf([&] { files->openInput("Q:\\Shop\\parambas.dat"); }), dos::ErrorCode::PathNotFound);
}

TEST_F(WindowsFiles, LongNamesGetThisLayersAliasesInFolderOrder) {
  writeFile(dir.path() / "Optimization 2026.txt", "first");
  writeFile(dir.path() / "Optimization 2027.txt", "second");
  std::vector<dos::DirEntry> entries = files->list(dir.prefix());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].shortName, "OPTIMI~1.TXT");
  EXPECT_EQ(entries[1].shortName, "OPTIMI~2.TXT");
  for (const dos::DirEntry& entry : entries)
    EXPECT_EQ(readAll(*files, dir.prefix() + entry.shortName), readFile(dir.path() / entry.hostName)) << entry.shortName;
}

TEST_F(WindowsFiles, AppendCutsTheEndMarkAndReplaceMovesOver) {
  writeFile(dir.path() / "alakopa.dat", std::string("abc\x1A junk", 9));
  std::unique_ptr<dos::OutputFile> out = files->openOutput(dir.prefix() + "ALAKOPA.DAT", dos::OpenMode::Append);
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
  EXPECT_EQ(errorOf([&] { files->openInput(p + "none.txt"); }), dos::ErrorCode::FileNotFound);
  EXPECT_EQ(errorOf([&] { files->openInput(p + "none\\a.txt"); }), dos::ErrorCode::PathNotFound);
  EXPECT_EQ(errorOf([&] { files->openInput(dir.path().parent_path().string()); }), dos::ErrorCode::PathFileAccessError);
  EXPECT_EQ(errorOf([&] { files->remove(p + "none.txt"); }), dos::ErrorCode::FileNotFound);
  EXPECT_EQ(errorOf([&] { files->rename(p + "a.txt", p + "B.TXT"); }), dos::ErrorCode::FileAlreadyExists);
  EXPECT_EQ(errorOf([&] { files->list(p + "none"); }), dos::ErrorCode::PathNotFound);
  EXPECT_EQ(readFile(dir.path() / "b.txt"), "b");
}

TEST(WindowsErrors, Win32CodesMapToTheProgramsErrors) {
  struct Case {
    DWORD win32;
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
      {ERROR_DELETE_PENDING, false, dos::ErrorCode::PathFileAccessError},
      {ERROR_ALREADY_EXISTS, false, dos::ErrorCode::FileAlreadyExists},
      {ERROR_INVALID_NAME, false, dos::ErrorCode::BadFileName},
      {ERROR_CRC, false, dos::ErrorCode::DeviceIoError},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf([&] { dos::throwWindowsError(c.win32, "A:\\X.TXT", c.folderMissing); }), c.code) << c.win32;
}

// Not a test of its own: the helper process of the test below. Started with SUITE_HOLD_FILE set, it
// opens that file without sharing (as a virus scanner or a backup can), says so by creating the file
// SUITE_HOLD_SIGNAL, holds it SUITE_HOLD_MS milliseconds and ends.
TEST(WindowsFilesHolder, HoldsAFileOpenForAMoment) {
  std::string held = dos::environmentValue("SUITE_HOLD_FILE");
  if (held.empty()) GTEST_SKIP() << "only the helper process of HeldFilesAreWaitedFor";
  // SUITE_HOLD_SHARING=delete: held open as a scanner holds it, letting others read, write and delete.
  const DWORD sharing = dos::environmentValue("SUITE_HOLD_SHARING") == "delete"
                            ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                            : 0;
  HANDLE handle = ::CreateFileW(dos::wideFromUtf8(held).c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  writeFile(dos::environmentValue("SUITE_HOLD_SIGNAL"), "held");
  ::Sleep(static_cast<DWORD>(std::stoul(dos::environmentValue("SUITE_HOLD_MS"))));
  ::CloseHandle(handle);
}

// Opening, deleting, renaming and replacing a file that another process holds open without sharing
// wait for it, about two seconds at most: a file held half a second is taken, one held four seconds
// is a Path/File access error.
TEST_F(WindowsFiles, HeldFilesAreWaitedFor) {
  wchar_t self[MAX_PATH];
  ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const struct {
    const char* what;
    std::function<void(dos::FileSystem&, const std::string& file)> action;
    int heldMs;
    std::optional<dos::ErrorCode> error;
  } cases[] = {
      {"open", [](dos::FileSystem& files, const std::string& file) { files.openInput(file); }, 500, std::nullopt},
      {"output",
       [](dos::FileSystem& files, const std::string& file) { files.openOutput(file, dos::OpenMode::Output)->close(); },
       500, std::nullopt},
      {"remove", [](dos::FileSystem& files, const std::string& file) { files.remove(file); }, 500, std::nullopt},
      {"rename", [this](dos::FileSystem& files, const std::string& file) { files.rename(file, dir.prefix() + "b.dat"); },
       500, std::nullopt},
      {"replace",
       [this](dos::FileSystem& files, const std::string& file) { files.replace(dir.prefix() + "new.tmp", file); },
       500, std::nullopt},
      {"remove, held too long", [](dos::FileSystem& files, const std::string& file) { files.remove(file); }, 4000,
       dos::ErrorCode::PathFileAccessError},
  };
  for (const auto& c : cases) {
    writeFile(dir.path() / "held.dat", "old");
    writeFile(dir.path() / "new.tmp", "new");
    fs::remove(dir.path() / "signal");
    setEnvironment("SUITE_HOLD_FILE", (dir.path() / "held.dat").string());
    setEnvironment("SUITE_HOLD_SIGNAL", (dir.path() / "signal").string());
    setEnvironment("SUITE_HOLD_MS", std::to_string(c.heldMs));
    std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_filter=WindowsFilesHolder.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION holder{};
    ASSERT_TRUE(::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                 &startup, &holder));
    unsetEnvironment("SUITE_HOLD_FILE");
    unsetEnvironment("SUITE_HOLD_SIGNAL");
    unsetEnvironment("SUITE_HOLD_MS");
    for (int i = 0; i < 1000 && !fs::exists(dir.path() / "signal"); ++i) ::Sleep(10);
    ASSERT_TRUE(fs::exists(dir.path() / "signal")) << c.what << ": the holder never held the file";
    std::optional<dos::ErrorCode> error;
    try {
      c.action(*files, dir.prefix() + "held.dat");
    } catch (const dos::Error& e) {
      error = e.code();
    }
    EXPECT_EQ(error, c.error) << c.what;
    fs::remove(dir.path() / "b.dat");
    ::WaitForSingleObject(holder.hProcess, INFINITE);
    ::CloseHandle(holder.hProcess);
    ::CloseHandle(holder.hThread);
  }
}

// A device where a file was meant (a name DOS reserves, NUL, in any folder) is never opened as a
// regular file: reading one (a console) might wait, or never end.
TEST_F(WindowsFiles, ADeviceIsNoRegularFile) {
  writeFile(dir.path() / "file.txt", "file");
  EXPECT_EQ(errorOf([&] { files->openRegularFile(dir.prefix() + "file.txt"); }), std::nullopt);
  EXPECT_EQ(errorOf([&] { files->openRegularFile(dir.prefix() + "NUL"); }), dos::ErrorCode::PathFileAccessError);
  EXPECT_EQ(errorOf([&] { files->openInput(dir.prefix() + "NUL"); }), std::nullopt);
}

// A file that another process holds open with delete sharing stays in its folder, its deletion
// pending, until that process lets go: the deletion waits for it to leave, about two seconds at most,
// and tells nothing of it either way; whether it went is for the caller to look at.
TEST_F(WindowsFiles, ADeletionThatAnotherProcessLeavesPendingIsWaitedFor) {
  wchar_t self[MAX_PATH];
  ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const struct {
    int heldMs;
    bool goneAtOnce;  // gone when the deletion returns
  } cases[] = {{500, true}, {4000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heldMs);
    writeFile(dir.path() / "held.dat", "old");
    fs::remove(dir.path() / "signal");
    setEnvironment("SUITE_HOLD_FILE", (dir.path() / "held.dat").string());
    setEnvironment("SUITE_HOLD_SIGNAL", (dir.path() / "signal").string());
    setEnvironment("SUITE_HOLD_MS", std::to_string(c.heldMs));
    setEnvironment("SUITE_HOLD_SHARING", "delete");
    std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_filter=WindowsFilesHolder.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION holder{};
    ASSERT_TRUE(::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                 &startup, &holder));
    for (const char* name : {"SUITE_HOLD_FILE", "SUITE_HOLD_SIGNAL", "SUITE_HOLD_MS", "SUITE_HOLD_SHARING"})
      unsetEnvironment(name);
    for (int i = 0; i < 1000 && !fs::exists(dir.path() / "signal"); ++i) ::Sleep(10);
    ASSERT_TRUE(fs::exists(dir.path() / "signal")) << "the holder never held the file";
    const std::string held = dir.prefix() + "held.dat";
    EXPECT_EQ(errorOf([&] { files->remove(held); }), std::nullopt);
    bool listed = false;
    for (const dos::DirEntry& entry : files->list(dir.prefix())) listed = listed || entry.hostName == "held.dat";
    EXPECT_EQ(listed, !c.goneAtOnce);
    ::WaitForSingleObject(holder.hProcess, INFINITE);
    ::CloseHandle(holder.hProcess);
    ::CloseHandle(holder.hThread);
    EXPECT_EQ(errorOf([&] { files->identify(held); }), dos::ErrorCode::FileNotFound) << "gone once let go";
  }
}

// Paths past MAX_PATH go to Win32 in their long form. (Wine has no such limit and so cannot show
// that the long form is needed, only that it is right.)
TEST(WindowsLongPaths, LongPathsTakeTheLongForm) {
  std::string tail(300, 'x');
  EXPECT_EQ(dos::win32Path("C:\\ABC\\a.dat"), L"C:\\ABC\\a.dat");
  EXPECT_EQ(dos::win32Path("C:\\" + tail), L"\\\\?\\C:\\" + std::wstring(tail.begin(), tail.end()));
  EXPECT_EQ(dos::win32Path("C:/ABC/../" + tail), L"\\\\?\\C:\\" + std::wstring(tail.begin(), tail.end()));
  EXPECT_EQ(dos::win32Path("\\\\server\\share\\" + tail),
            L"\\\\?\\UNC\\server\\share\\" + std::wstring(tail.begin(), tail.end()));
  std::wstring already = L"\\\\?\\C:\\" + std::wstring(tail.begin(), tail.end());
  EXPECT_EQ(dos::win32Path("\\\\?\\C:\\" + tail), already);
}

TEST_F(WindowsFiles, FilesInAFolderPastMaxPath) {
  std::string folder = dir.prefix();
  for (int i = 0; folder.size() <= 300; ++i) folder += "Folder with a long name " + std::to_string(i) + "\\";
  ASSERT_TRUE(fs::create_directories(fs::path(dos::win32Path(folder))));
  ASSERT_GT(folder.size(), 300u);
  std::unique_ptr<dos::OutputFile> out = files->openOutput(folder + "parambas.tmp", dos::OpenMode::Output);
  out->write("new");
  out->close();
  files->replace(folder + "PARAMBAS.TMP", folder + "parambas.dat");
  EXPECT_EQ(readAll(*files, folder + "parambas.dat"), "new");
  ASSERT_EQ(files->list(folder).size(), 1u);
  EXPECT_EQ(files->list(folder)[0].shortName, "PARAMBAS.DAT");
  files->remove(folder + "parambas.dat");
  EXPECT_TRUE(files->list(folder).empty());

  // The short path fits MAX_PATH and names the same file. (Wine starts a program from such a folder only
  // through the long form of that short path, which win32ProgramPaths also offers: the starts
  // themselves are tried in long_installation_folder_windows_test.cpp.)
  writeFile(fs::path(dos::win32Path(folder + "vardo.exe")), "MZ");
  std::wstring program = dos::win32ProgramPath(folder + "vardo.exe");
  EXPECT_LT(program.size(), static_cast<size_t>(MAX_PATH));
  EXPECT_NE(::GetFileAttributesW(program.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
