// `cmake --install` lays out an installation folder that the programs can run in as it is.
#include <gtest/gtest.h>

#include "common/parameter_keys.h"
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

  // A second install keeps the parameters the user has edited.
  writeFile(root / "_dat" / "parambas.dat", record({"diefth", "B:\\\\", ""}));
  ASSERT_EQ(install(root).exitStatus, 0);
  EXPECT_EQ(readFile(root / "_dat" / "parambas.dat"), record({"diefth", "B:\\\\", ""}));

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

  // Asked for, the stand-ins replace them, under their own names.
  RunResult replaced = runBinary(CMAKE_COMMAND, {"-DSUITE_INSTALL_STANDINS=ON", "-DCMAKE_INSTALL_PREFIX=" + root.string(),
                                                 "-P", std::string(PROJECT_BINARY_DIR) + "/cmake_install.cmake"},
                                 prefix.path());
  ASSERT_EQ(replaced.exitStatus, 0) << replaced.out << replaced.err;
  for (const char* gone : {"VARDO.EXE", "PLIMSO.EXE"}) EXPECT_FALSE(fs::exists(root / gone)) << gone;
  for (const char* standIn : {"vardo.exe", "plimso.exe", "pictview.exe"})
    EXPECT_EQ(readFile(root / standIn).substr(1, 3), "ELF") << standIn;
}

}  // namespace
