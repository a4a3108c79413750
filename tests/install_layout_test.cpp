// `cmake --install` lays out an installation folder that the programs can run in as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "common/parameter_keys.h"
#include "common/program_arguments.h"
#include "support/dos_images.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

// The install template holds every key the programs use, once each, in the order of kAllKeys.
TEST(InstallLayout, TheTemplateHoldsEveryParameterKey) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : installTemplateParams()) keys.push_back(key);
  EXPECT_EQ(keys, std::vector<std::string>(suite::param::kAllKeys.begin(), suite::param::kAllKeys.end()));
}

// The installed release the template names is the version the programs of this build report.
TEST(InstallLayout, TheTemplatesReleaseIsTheProgramsVersion) {
  for (const auto& [key, value] : installTemplateParams())
    if (key == "ekdosi") {
      EXPECT_EQ(value, suite::suiteVersion());
    }
}

RunResult install(const fs::path& prefix) {
  return runBinary(CMAKE_COMMAND, {"--install", PROJECT_BINARY_DIR, "--prefix", prefix.string()}, prefix.parent_path());
}

TEST(InstallLayout, FoldersProgramsParametersAndPathDat) {
#ifdef _WIN32
  GTEST_SKIP() << "cmake --install of a cross build runs on the build host, not under Wine";
#endif
  TempDir prefix;
  fs::path root = prefix.path() / "shop";
  RunResult installed = install(root);
  ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
  for (const char* folder : {"_dat", "_tmp", "_dwg", "_vel"}) EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
  // The upgrade program comes with a release: in the working folder it would delete itself.
  EXPECT_FALSE(fs::exists(root / "sorpa043"));
  for (const char* program : {"kestul", "plimso.exe", "vardo.exe", "galdrimo.exe", "pictview.exe"}) {
    EXPECT_TRUE(fs::exists(root / program)) << program;
    EXPECT_NE(fs::status(root / program).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
  }
  EXPECT_EQ(readFile(root / "path.dat"), record({root.string() + "/"}));
  EXPECT_EQ(readFile(root / "_dat" / "parambas.dat"), readFile(INSTALL_TEMPLATE));

  // A second install keeps the parameters the user has edited, the archive and path.dat.
  writeFile(root / "_dat" / "parambas.dat", record({"diefth", "B:\\\\", ""}));
  writeFile(root / "_dat" / "alakopa.dat", record({"JOB"}));
  writeFile(root / "path.dat", record({"C:\\SHOP\\"}));
  ASSERT_EQ(install(root).exitStatus, 0);
  EXPECT_EQ(readFile(root / "_dat" / "parambas.dat"), record({"diefth", "B:\\\\", ""}));
  EXPECT_EQ(readFile(root / "_dat" / "alakopa.dat"), record({"JOB"}));
  EXPECT_EQ(readFile(root / "path.dat"), record({"C:\\SHOP\\"}));
  writeFile(root / "path.dat", record({root.string() + "/"}));
  fs::remove(root / "_dat" / "alakopa.dat");

  // The installed import runs there with an empty stick and hands over to the stand-in application.
  fs::create_directories(prefix.path() / "stick");
  std::string params;
  for (const auto& [key, value] : installTemplateParams())
    params += record({key, key == "diefth" ? (prefix.path() / "stick").string() + "/" : value, ""});
  writeFile(root / "_dat" / "parambas.dat", params);
  RunResult run = runBinary((root / "kestul").string(), {}, root, {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("vardo.exe"), std::string::npos) << run.out;
}

}  // namespace

namespace {

TEST(InstallLayout, ProgramsAreShippedStripped) {
#ifdef _WIN32
  GTEST_SKIP() << "cmake --install of a cross build runs on the build host, not under Wine";
#endif
  TempDir prefix;
  fs::path root = prefix.path() / "shop";
  ASSERT_EQ(install(root).exitStatus, 0);
  for (const char* program : {"kestul", "plimso.exe", "vardo.exe", "galdrimo.exe", "pictview.exe"}) {
    std::string bytes = readFile(root / program);
    EXPECT_EQ(bytes.find(".debug_info"), std::string::npos) << program << " carries debug information";
    EXPECT_EQ(bytes.find(".symtab"), std::string::npos) << program << " carries its symbol table";
  }
}

TEST(InstallLayout, TheSuitesOwnProgramsAreKeptAndOnlyMissingOnesGetStandIns) {
#ifdef _WIN32
  GTEST_SKIP() << "cmake --install of a cross build runs on the build host, not under Wine";
#endif
  TempDir prefix;
  fs::path root = prefix.path() / "shop";
  // Moved from DOS: the suite's own programs, in capitals; galdrimo.exe is missing.
  const std::string vardo = dosExeProgram("VARDO.RAN"), plimso = dosExeProgram("PLIMSO.RAN");
  writeFile(root / "VARDO.EXE", vardo);
  writeFile(root / "PLIMSO.EXE", plimso);
  writeFile(root / "pictview.exe", dosExeProgram("PICT.RAN"));
  RunResult installed = install(root);
  ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
  EXPECT_EQ(readFile(root / "VARDO.EXE"), vardo);
  EXPECT_EQ(readFile(root / "PLIMSO.EXE"), plimso);
  EXPECT_EQ(readFile(root / "pictview.exe"), dosExeProgram("PICT.RAN"));
  for (const char* standIn : {"vardo.exe", "plimso.exe"}) EXPECT_FALSE(fs::exists(root / standIn)) << standIn;
  EXPECT_TRUE(fs::exists(root / "galdrimo.exe"));
  EXPECT_NE(installed.out.find("Kept: " + (root / "VARDO.EXE").string()), std::string::npos) << installed.out;
  EXPECT_TRUE(fs::exists(root / "kestul"));

  // Asked for, the stand-ins replace them, under their own names, and each program replaced is kept
  // in _orig under its own name; asked again, the stand-ins are there already and _orig stays as it is.
  auto replaceWithStandIns = [&] {
    return runBinary(CMAKE_COMMAND, {"-DSUITE_INSTALL_STANDINS=ON", "-DCMAKE_INSTALL_PREFIX=" + root.string(), "-P",
                                     std::string(PROJECT_BINARY_DIR) + "/cmake_install.cmake"},
                     prefix.path());
  };
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RunResult replaced = replaceWithStandIns();
    ASSERT_EQ(replaced.exitStatus, 0) << replaced.out << replaced.err;
    for (const char* gone : {"VARDO.EXE", "PLIMSO.EXE"}) EXPECT_FALSE(fs::exists(root / gone)) << gone;
    for (const char* standIn : {"vardo.exe", "plimso.exe", "pictview.exe"})
      EXPECT_EQ(readFile(root / standIn).substr(1, 3), "ELF") << standIn;
    EXPECT_EQ(entryNames(root / "_orig"), (std::vector<std::string>{"PLIMSO.EXE", "VARDO.EXE", "pictview.exe"}));
    EXPECT_EQ(readFile(root / "_orig" / "VARDO.EXE"), vardo);
    EXPECT_EQ(readFile(root / "_orig" / "PLIMSO.EXE"), plimso);
    EXPECT_EQ(readFile(root / "_orig" / "pictview.exe"), dosExeProgram("PICT.RAN"));
  }
}

// Every folder holds each name once, whatever the letter case.
void expectNoLetterCaseTwins(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) continue;
    std::set<std::string> seen;
    for (const auto& inside : fs::directory_iterator(entry.path())) {
      std::string name = inside.path().filename().string();
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      EXPECT_TRUE(seen.insert(name).second) << "twins of " << name << " in " << entry.path();
    }
  }
}

// An installation copied from MS-DOS, every name in capitals, that has imported an optimization:
// `cmake --install` over it adopts its folders and files as they are, adding no twin in small letters,
// and the installed import finds the archive that is there: the same optimization again is refused.
TEST(InstallLayout, AnInstallationCopiedFromDosIsAdoptedInItsCapitals) {
#ifdef _WIN32
  GTEST_SKIP() << "cmake --install of a cross build runs on the build host, not under Wine";
#endif
  TempDir dir;
  const fs::path root = dir.path() / "ABC", stick = dir.path() / "stick";
  fs::create_directories(stick);
  for (const char* folder : {"_DAT", "_TMP", "_DWG", "_VEL"}) fs::create_directories(root / folder);
  writeFile(root / "PATH.DAT", record({"C:\\ABC\\"}));
  std::string params;
  for (const auto& [key, value] : installTemplateParams()) {
    const std::string mine = key == "kodtem" ? "5000" : key == "veltis" ? " 417" : key == "ekdosi" ? "1.0" : value;
    params += record({key, mine, ""});
  }
  writeFile(root / "_DAT" / "PARAMBAS.DAT", params);
  writeFile(root / "_DAT" / "ALAKOPA.DAT", "");
  writeScript(root / "PLIMSO.EXE", "exit 0\n");
  writeScript(root / "VARDO.EXE", "exit 0\n");
  const std::map<std::string, std::string> env = {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"},
                                                  {"DOS_DRIVE_C", dir.path().string()}, {"DOS_DRIVE_A", stick.string()}};
  RunResult exported = runBinary(std::string(TOOLS_BINARY_DIR) + "/sample_export/sample_export",
                                 {"--seed", "9", "--lines", "12", "--out", (stick / "JOB.TXT").string()}, dir.path());
  ASSERT_EQ(exported.exitStatus, 0) << exported.err;
  const std::string job = readFile(stick / "JOB.TXT");
  RunResult first = runBinary(KESTUL_BINARY, {}, root, env);
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  ASSERT_NE(readFile(root / "_DAT" / "ALAKOPA.DAT"), "");
  const auto before = snapshot(root);

  RunResult installed = install(root);
  ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
  expectNoLetterCaseTwins(root);
  for (const char* kept : {"PATH.DAT", "_DAT/PARAMBAS.DAT", "_DAT/ALAKOPA.DAT", "VARDO.EXE", "PLIMSO.EXE"}) {
    EXPECT_EQ(snapshot(root)[kept], before.at(kept)) << kept;
    EXPECT_NE(installed.out.find("Kept: " + (root / kept).string()), std::string::npos) << kept << installed.out;
  }
  EXPECT_TRUE(fs::exists(root / "kestul"));
  EXPECT_TRUE(fs::exists(root / "galdrimo.exe"));

  writeFile(stick / "JOB.TXT", job);
  const std::string archive = readFile(root / "_DAT" / "ALAKOPA.DAT");
  RunResult again = runBinary((root / "kestul").string(), {}, root, env);
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_NE(again.out.find("Μέρος της βετιστοποίησης αυτής έχει καταχωρηθεί ήδη."), std::string::npos) << again.out;
  EXPECT_EQ(readFile(root / "_DAT" / "ALAKOPA.DAT"), archive);
  expectNoLetterCaseTwins(root);
}

}  // namespace
