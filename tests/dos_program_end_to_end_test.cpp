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
  EXPECT_EQ(imported.err.find("ALSA"), std::string::npos) << "its complaints about sound too: " << imported.err;
  EXPECT_EQ(imported.err.find("MIDI"), std::string::npos) << imported.err;

  // The upgrade hands over to GALDRIMO.EXE the same way.
  writeFile(shop() / "_tmp" / "sorpathm.tmp", record({"4.3"}));
  RunResult upgraded = run(SORPA_BINARY, {});
  ASSERT_EQ(upgraded.exitStatus, 0) << upgraded.out << upgraded.err;
  EXPECT_TRUE(fs::exists(work() / "GALDRIMO.RAN"));
}

// DOSBox ends with status 0 whatever the program's errorlevel: the errorlevel is the run's status.
TEST_F(MovedFromDos, TheApplicationsErrorlevelIsTheRunsStatus) {
  if (!dosboxInPath()) GTEST_SKIP() << "dosbox is not installed (apt-get install dosbox): the emulated run is not tested";
  for (uint8_t level : {uint8_t{7}, uint8_t{200}, uint8_t{0}}) {
    writeFile(shop() / "VARDO.EXE", dosExeProgram("VARDO.RAN", level));
    RunResult result = run(KESTUL_BINARY, {});
    EXPECT_EQ(result.exitStatus, level) << result.out << result.err;
    EXPECT_TRUE(fs::exists(work() / "VARDO.RAN"));
    fs::remove(work() / "VARDO.RAN");
  }
  // The upgrade's GALDRIMO.EXE the same way.
  writeFile(shop() / "GALDRIMO.EXE", dosExeProgram("GALDRIMO.RAN", 3));
  writeFile(shop() / "_tmp" / "sorpathm.tmp", record({"4.3"}));
  EXPECT_EQ(run(SORPA_BINARY, {}).exitStatus, 3);
}

// The emulator gets DOSBox's command line, a drive of the run's own holding the batch file that records
// the errorlevel, and the recorded errorlevel stands over the emulator's own status.
TEST_F(MovedFromDos, TheEmulatorNamedInDosEmulatorGetsDosboxsCommandLine) {
  fs::path emulator = root.path() / "bin" / "emulator";
  // Records its arguments, then does what DOSBox does with the batch file: errorlevel 5 into LEVEL.TXT.
  writeScript(emulator, "printf '%s\\n' \"$@\" > '" + (root.path() / "emulator.args").string() + "'\n"
                        "for a in \"$@\"; do case \"$a\" in 'mount Y '*) d=${a#mount Y \\\"}; d=${d%\\\"};; esac; done\n"
                        "test -f \"$d/LEVEL.BAT\" && printf '5 \\r\\n' > \"$d/LEVEL.TXT\"\n"
                        "echo 'ALSA lib seq_hw.c:466:(snd_seq_hw_open) open /dev/snd/seq failed' >&2\n"
                        "echo 'the emulator says something' >&2\nexit 7\n");
  RunResult result = run(KESTUL_BINARY, {{"DOS_EMULATOR", emulator.string()}});
  EXPECT_EQ(result.exitStatus, 5) << "the program's errorlevel, not the emulator's status: " << result.err;
  EXPECT_EQ(result.err, "the emulator says something\n") << "what it says but for sound";
  std::string args = readFile(root.path() / "emulator.args");
  const std::string mountRun = "-c\nmount Y \"";
  const size_t runAt = args.find(mountRun);
  ASSERT_NE(runAt, std::string::npos) << args;
  const size_t runEnd = args.find("\"\n", runAt + mountRun.size());
  const std::string runFolder = args.substr(runAt + mountRun.size(), runEnd - runAt - mountRun.size());
  EXPECT_EQ(args.replace(runAt + mountRun.size(), runFolder.size(), "<run>"),
            "-c\nmount A \"" + stick().string() + "\"\n-c\nmount C \"" + c().string() +
                "\"\n-c\nmount Y \"<run>\"\n-c\nC:\n-c\ncd \\WORK\n-c\nC:\\SHOP\\VARDO.EXE\n-c\n"
                "call Y:\\LEVEL.BAT\n-c\nexit\n");
  EXPECT_FALSE(fs::exists(runFolder)) << "the run folder is removed";
}

// In the installed layout nothing maps a drive: "diefth" and the folders are host folders. An MS-DOS
// pictview.exe still gets every path as a DOS path that reaches the folder meant, each folder mounted
// on a drive of its own.
TEST(DosProgramInTheInstalledLayout, GetsEveryPathAsADosPathOnAMountedDrive) {
  if (!dosboxInPath()) GTEST_SKIP() << "dosbox is not installed (apt-get install dosbox): the emulated run is not tested";
  TempInstallation inst;
  inst.writeParams(inst.defaultParamsWith({{"prokop", "3"}}));
  writeFile(inst.install() / "PICTVIEW.EXE", dosFolderProgram());
  writeFile(inst.install() / "PLIMSO.EXE", dosFolderProgram());
  writeFile(inst.install() / "VARDO.EXE", dosExeProgram("VARDO.RAN", 9));
  writeFile(inst.stick() / "WIN1.PNG", "not really a drawing");
  RunResult result = runBinary(KESTUL_BINARY, {}, inst.work(),
                               {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}, {"SDL_VIDEODRIVER", "dummy"},
                                {"SDL_AUDIODRIVER", "dummy"}, {"HOME", inst.root().string()}});
  EXPECT_EQ(result.exitStatus, 9) << result.out << result.err;
  // "pictview.exe <stick>\*.png -w --o <_tmp>\": both folders reached from inside the emulator.
  EXPECT_TRUE(fs::exists(inst.stick() / "RAN.TXT")) << result.out;
  EXPECT_TRUE(fs::exists(inst.tmp() / "RAN.TXT")) << result.out;
  EXPECT_TRUE(fs::exists(inst.work() / "VARDO.RAN")) << "vardo.exe ran in the working folder";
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
  EXPECT_NE(line.find("\\VARDO.EXE][-c][call Y:\\LEVEL.BAT][-c][exit]\n"), std::string::npos) << line;
  EXPECT_EQ(result.out.find("Permission denied"), std::string::npos) << result.out;
}

}  // namespace

// What the start refuses, the check calls a PROBLEM, and both say why in the same words; the start
// names the missing file where it is another than the program (a script's interpreter). Both hosts.
TEST(ProgramsTheStartRefuses, AreProblemsOfTheCheckAndTheStartNamesTheCause) {
  std::string own = KESTUL_BINARY;
#ifdef _WIN32
  if (own[0] == '/') own = "Z:" + own;
  if (!fs::exists(own)) own += ".exe";
#endif
  const std::string program = readFile(own);
  struct Case {
    const char* what;
    std::string bytes;
    int status;
    std::string errorStart;  // the error line less the installation folder, up to what follows
    std::string checkStart;  // what the check says after "vardo.exe (...) cannot be started: "
  };
  std::vector<Case> cases = {
      {"a 13-byte text file", "hello, world\n", 70, "Permission denied: {inst}vardo.exe (a text file of 13 bytes",
       "a text file of 13 bytes, not a program"},
      {"a program cut short", program.substr(0, 4096), 70, "Permission denied: {inst}vardo.exe (",
#ifdef _WIN32
       "a Windows program, cut short: its "},
#else
       "an ELF program, cut short: its "},
#endif
      {"a COM image named vardo.exe, no emulator", dosComProgram("VARDO.RAN"), 70,
       "Permission denied: {inst}vardo.exe (an MS-DOS program, and no DOS emulator to run it",
       "an MS-DOS program, and no DOS emulator to run it"},
  };
#ifndef _WIN32
  cases.push_back({"a script whose interpreter is missing", "#!/opt/no-such/shell\nexit 0\n", 53,
                   "File not found: /opt/no-such/shell (the interpreter of {inst}vardo.exe, a script for /opt/no-such/shell, "
                   "is not there",
                   "a script for /opt/no-such/shell, whose interpreter /opt/no-such/shell is not there"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempInstallation inst;
    writeFile(inst.install() / "vardo.exe", c.bytes);
#ifndef _WIN32
    fs::permissions(inst.install() / "vardo.exe", fs::perms::owner_all, fs::perm_options::replace);
#endif
    std::map<std::string, std::string> env{{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}};
#ifndef _WIN32
    env["PATH"] = (inst.root() / "no-emulator-here").string();
#endif
    auto withInstall = [&](std::string text) {
      const size_t at = text.find("{inst}");
      return at == std::string::npos ? text : text.replace(at, 6, inst.installText());
    };
    RunResult check = runBinary(KESTUL_BINARY, {"--check"}, inst.work(), env);
    EXPECT_EQ(check.exitStatus, 1) << check.out;
    const std::string item = "PROBLEM  vardo.exe (" + inst.installText() + "vardo.exe) cannot be started: " + c.checkStart;
    EXPECT_NE(check.out.find(item), std::string::npos) << check.out;
    RunResult run = runBinary(KESTUL_BINARY, {}, inst.work(), env);
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    EXPECT_EQ(run.err.substr(0, withInstall(c.errorStart).size()), withInstall(c.errorStart)) << run.err;
  }
}
