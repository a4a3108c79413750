// The suite's own MS-DOS programs in an installation laid out by `cmake --install` and moved from DOS:
// run in DOSBox (headless) when it is there, refused in plain words when no emulator is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "support/dos_images.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

// <root>/c is drive C: with the installation C:\SHOP\ and the working folder C:\WORK\; <root>/stick is A:.
class MovedFromDos : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "cmake --install of a cross build runs on the build host, not under Wine";
#endif
    RunResult installed = runBinary(CMAKE_COMMAND, {"--install", PROJECT_BINARY_DIR, "--prefix", shop().string()},
                                     root.path());
    ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
    fs::create_directories(work());
    fs::create_directories(stick());
    writeFile(work() / "path.dat", record({"C:\\SHOP\\"}));
    writeFile(shop() / "_dat" / "parambas.dat",
              record({"arxnam", "", ""}) + record({"diefth", "A:\\", ""}) + record({"prokop", "0", ""}) +
                  record({"kodtem", "0", ""}) + record({"veltis", " 000", ""}) + record({"ekdosi", "4.2", ""}));
    // The suite's programs as DOS left them: upper-case names, MS-DOS executables.
    for (const char* standIn : {"vardo.exe", "plimso.exe", "galdrimo.exe"}) fs::remove(shop() / standIn);
    writeFile(shop() / "VARDO.EXE", dosExeProgram("VARDO.RAN"));
    writeFile(shop() / "PLIMSO.EXE", dosExeProgram("A:\\PLIMSO.RAN"));
    writeFile(shop() / "GALDRIMO.EXE", dosExeProgram("GALDRIMO.RAN"));
  }

  fs::path c() const { return root.path() / "c"; }
  fs::path shop() const { return c() / "SHOP"; }
  fs::path work() const { return c() / "WORK"; }
  fs::path stick() const { return root.path() / "stick"; }

  RunResult run(const std::string& program, std::map<std::string, std::string> env) {
    env.insert({{"DOS_DRIVE_C", c().string()},
                {"DOS_DRIVE_A", stick().string()},
                {"DOS_SCREEN", "plain"},
                {"DOS_DELAYS", "0"},
                // DOSBox without a display or sound card, its configuration kept out of the user's home
                {"SDL_VIDEODRIVER", "dummy"},
                {"SDL_AUDIODRIVER", "dummy"},
                {"HOME", root.path().string()}});
    return runBinary(program, {}, work(), env);
  }

  void putExportOnStick() {
    RunResult made = runBinary(std::string(TOOLS_BINARY_DIR) + "/sample_export/sample_export",
                                {"--seed", "5", "--lines", "4", "--out", (stick() / "JOB.TXT").string()}, root.path());
    ASSERT_EQ(made.exitStatus, 0) << made.err;
  }

  TempDir root;
};

bool dosboxInPath() {
#ifdef _WIN32
  return false;
#else
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = std::min(folders.find(':', start), folders.size());
    if (::access((folders.substr(start, end - start) + "/dosbox").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
#endif
}

TEST_F(MovedFromDos, RunInDosboxWithTheDrivesAndTheWorkingFolderOfDos) {
  if (!dosboxInPath()) GTEST_SKIP() << "dosbox is not installed (apt-get install dosbox): the emulated run is not tested";
  putExportOnStick();
  RunResult imported = run(KESTUL_BINARY, {});
  ASSERT_EQ(imported.exitStatus, 0) << imported.out << imported.err;
  // PLIMSO.EXE ran, and wrote through A:, before the stick file went; VARDO.EXE ran in C:\WORK.
  EXPECT_EQ(readFile(stick() / "PLIMSO.RAN"), "");
  EXPECT_EQ(readFile(work() / "VARDO.RAN"), "");
  EXPECT_FALSE(fs::exists(stick() / "JOB.TXT"));
  EXPECT_FALSE(readFile(shop() / "_dat" / "alakopa.dat").empty());
  EXPECT_EQ(imported.out.find("DOSBox"), std::string::npos) << "the emulator's own chatter stays off the screen";
  EXPECT_EQ(imported.out.find("Permission denied"), std::string::npos) << imported.out;

  // The upgrade hands over to GALDRIMO.EXE the same way.
  writeFile(shop() / "_tmp" / "sorpathm.tmp", record({"4.3"}));
  RunResult upgraded = run(SORPA_BINARY, {});
  ASSERT_EQ(upgraded.exitStatus, 0) << upgraded.out << upgraded.err;
  EXPECT_TRUE(fs::exists(work() / "GALDRIMO.RAN"));
}

TEST_F(MovedFromDos, TheEmulatorNamedInDosEmulatorGetsDosboxsCommandLine) {
  fs::path emulator = root.path() / "bin" / "emulator";
  writeScript(emulator, "printf '%s\\n' \"$@\" > '" + (root.path() / "emulator.args").string() + "'\nexit 7\n");
  RunResult result = run(KESTUL_BINARY, {{"DOS_EMULATOR", emulator.string()}});
  EXPECT_EQ(result.exitStatus, 7) << "the emulator runs in place of the import: its status is the run's";
  EXPECT_EQ(readFile(root.path() / "emulator.args"),
            "-c\nmount A \"" + stick().string() + "\"\n-c\nmount C \"" + c().string() +
                "\"\n-c\nC:\n-c\ncd \\WORK\n-c\nC:\\SHOP\\VARDO.EXE\n-c\nexit\n");
}

// Without an emulator: the main application cannot be started, and the error says why and what to do;
// the matching program, run as a command, only leaves the same line on the screen and the import goes
// on, as with any command that fails. Both hosts.
TEST(DosProgramWithoutEmulator, IsNamedAsAnMsDosProgramWithTheWayToAnEmulator) {
  TempInstallation inst;
  writeFile(inst.install() / "VARDO.EXE", dosExeProgram("VARDO.RAN"));
  writeFile(inst.install() / "PLIMSO.EXE", dosExeProgram("PLIMSO.RAN"));
  RunResult made = runBinary(std::string(TOOLS_BINARY_DIR) + "/sample_export/sample_export",
                             {"--seed", "5", "--lines", "4", "--out", (inst.stick() / "JOB.TXT").string()}, inst.root());
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  const std::string missing = (inst.root() / "no-such-emulator").string();
  const struct {
    std::string emulator;  // DOS_EMULATOR, "" for unset
    std::string detail;
  } cases[] = {
      {"", "an MS-DOS program, and no DOS emulator to run it: install dosbox (apt-get install dosbox) or name an "
           "emulator in DOS_EMULATOR"},
      {missing, "an MS-DOS program, and the DOS emulator that DOS_EMULATOR names is not there: " + missing},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> env{{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}};
    if (!c.emulator.empty()) env["DOS_EMULATOR"] = c.emulator;
#ifndef _WIN32
    env["PATH"] = (inst.root() / "no-emulator-here").string();
#endif
    RunResult result = runBinary(KESTUL_BINARY, {}, inst.work(), env);
    EXPECT_EQ(result.exitStatus, 70);
    EXPECT_EQ(result.err, "Permission denied: " + inst.installText() + "vardo.exe (" + c.detail + ")\n");
    if (c.emulator.empty()) {
      EXPECT_NE(result.out.find("Permission denied: " + inst.installText() + "plimso.exe (" + c.detail + ")\n"),
                std::string::npos)
          << result.out;
    }
  }
  EXPECT_FALSE(fs::exists(inst.stick() / "JOB.TXT")) << "the import went on past the matching program";
  EXPECT_FALSE(fs::exists(inst.work() / "VARDO.RAN"));
}

// With an emulator configured: the program runs there in the import's place, on both hosts (a 64-bit
// Windows cannot start a 16-bit program itself), the emulator's exit status becoming the run's.
TEST(DosProgramWithEmulator, RunsInTheEmulatorInPlaceOfTheImport) {
  TempInstallation inst;
  writeFile(inst.install() / "VARDO.EXE", dosExeProgram("VARDO.RAN"));
  fs::path emulator = inst.root() / "emulator.exe", log = inst.root() / "emulator.log";
  installStandIn(emulator, log, "$@", 7);
  RunResult result = runBinary(KESTUL_BINARY, {}, inst.work(),
                               {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}, {"DOS_EMULATOR", emulator.string()}});
  EXPECT_EQ(result.exitStatus, 7) << result.err;
  std::string line = readFile(log);
  EXPECT_NE(line.find("[-c][mount "), std::string::npos) << line;
  EXPECT_NE(line.find("\\VARDO.EXE][-c][exit]\n"), std::string::npos) << line;
  EXPECT_EQ(result.out.find("Permission denied"), std::string::npos) << result.out;
}

}  // namespace
