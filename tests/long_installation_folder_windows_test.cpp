// An installation folder of 240 to 318 characters on Windows: the suite's programs start from it
// (through the short form of their path where the plain one is too long), and where no form of the path
// can be handed over (a folder of 8.3 names throughout, which has no shorter form) the check and the
// start say that it is too long and which length works. Run under Wine.
#include <gtest/gtest.h>

#include "platform/host/windows/windows_host.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

// A file of the build folder, as Wine reaches it.
std::string built(const std::string& path) { return path[0] == '/' ? "Z:" + path : path; }

void removeTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) removeTree(folder + L"\\" + name);
      else ::DeleteFileW((folder + L"\\" + name).c_str());
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
  }
  ::RemoveDirectoryW(folder.c_str());
}

// An installation whose folder (as path.dat names it, less its closing "\") is exactly `length`
// characters, made of long names or of 8.3 names only, with the stand-ins, the real converter, an
// export and a drawing on the stick; the working folder is short.
class LongInstallation {
 public:
  LongInstallation(size_t length, bool shortNames) {
    std::string folder = (dir.path() / "i").string();
    for (int i = 0; folder.size() + 30 < length; ++i) {
      char name[40];
      std::snprintf(name, sizeof name, shortNames ? "d%07d" : "Folder with a long name %02d", i);
      folder += "\\" + std::string(name);
    }
    folder += "\\" + std::string(length - folder.size() - 1, 'x');
    install = folder;
    EXPECT_EQ(install.size(), length);
    for (const char* sub : {"_dat", "_tmp", "_dwg", "_vel"})
      fs::create_directories(fs::path(dos::win32Path(install + "\\" + sub)));
    const std::string tools = std::string(TOOLS_BINARY_DIR);
    for (const char* program : {"plimso", "vardo", "galdrimo"})
      fs::copy_file(built(tools + "/standins/" + program + ".exe"), fs::path(dos::win32Path(in(std::string(program) + ".exe"))));
    fs::copy_file(built(tools + "/pictview/pictview.exe"), fs::path(dos::win32Path(in("pictview.exe"))));
    fs::create_directories(work());
    fs::create_directories(stick());
    writeFile(work() / "path.dat", record({install + "\\"}));
    writeFile(fs::path(dos::win32Path(in("_dat\\parambas.dat"))),
              record({"arxnam", "", ""}) + record({"diefth", (stick() / "").string(), ""}) + record({"prokop", "3", ""}) +
                  record({"kodtem", "0", ""}) + record({"veltis", " 000", ""}) + record({"ekdosi", "1.0", ""}));
    RunResult made = runBinary(tools + "/sample_export/sample_export",
                               {"--seed", "5", "--lines", "4", "--out", (stick() / "JOB.TXT").string()}, dir.path());
    EXPECT_EQ(made.exitStatus, 0) << made.err;
    made = runBinary(tools + "/sample_drawings/sample_drawings",
                     {"--dir", stick().string(), "--count", "1", "--format", "png"}, dir.path());
    EXPECT_EQ(made.exitStatus, 0) << made.err;
  }
  // The temporary folder's own removal takes no path past MAX_PATH: the tree goes here, in the long form.
  ~LongInstallation() { removeTree(dos::win32Path((dir.path() / "i").string())); }
  LongInstallation(const LongInstallation&) = delete;
  LongInstallation& operator=(const LongInstallation&) = delete;

  std::string in(const std::string& name) const { return install + "\\" + name; }
  fs::path work() const { return dir.path() / "work"; }
  fs::path stick() const { return dir.path() / "stick"; }
  RunResult run(const std::vector<std::string>& args) const {
    return runBinary(KESTUL_BINARY, args, work(), {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}});
  }

  TempDir dir;
  std::string install;
};

TEST(LongInstallationFolder, TheSuitesProgramsStartFromAFolderOfAnyLength) {
  for (size_t length : {size_t{240}, size_t{250}, size_t{262}, size_t{318}}) {
    SCOPED_TRACE(length);
    LongInstallation site(length, false);
    RunResult check = site.run({"--check"});
    EXPECT_EQ(check.exitStatus, 0) << check.out;
    RunResult run = site.run({});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("plimso.exe: stand-in"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Bad command or file name"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("vardo.exe: stand-in"), std::string::npos) << "vardo.exe ran: " << run.out;
    EXPECT_TRUE(fs::exists(fs::path(dos::win32Path(site.in("_dwg\\WIN1.BMP"))))) << "pictview.exe ran";
    EXPECT_EQ(entryNames(site.stick()), std::vector<std::string>{});
  }
}

// 8.3 names throughout have no shorter form: past MAX_PATH the path cannot be handed over at all.
TEST(LongInstallationFolder, AFolderWithNoShortFormIsTooLongAndTheLinesSayWhatLengthWorks) {
  LongInstallation site(318, true);
  const std::string advice = "Windows starts a program from a path of at most 259 characters or from its short form; "
                             "move the installation to a folder of at most ";
  RunResult check = site.run({"--check"});
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_NE(check.out.find("PROBLEM  vardo.exe (" + site.in("vardo.exe") + ") cannot be started: its path is 328 "
                           "characters and has no short (8.3) form: " + advice + "249 characters"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find(advice + "246 characters"), std::string::npos) << "pictview.exe: " << check.out;
  RunResult run = site.run({});
  EXPECT_EQ(run.exitStatus, 64) << run.err;
  EXPECT_EQ(run.err, "Bad file name: " + site.in("vardo.exe") + " (its path is 328 characters and has no short (8.3) "
                     "form: " + advice + "249 characters)\n");
  EXPECT_NE(run.out.find("Bad file name: " + site.in("plimso.exe")), std::string::npos) << run.out;
}

}  // namespace
