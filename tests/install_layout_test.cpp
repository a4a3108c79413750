// `cmake --install` lays out an installation folder that the programs can run in as it is.
#include <gtest/gtest.h>

#include "common/parameter_keys.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

// The install template holds every key the programs use, once each, in the order of kAllKeys.
TEST(InstallLayout, TheTemplateHoldsEveryParameterKey) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : installTemplateParams()) keys.push_back(key);
  EXPECT_EQ(keys, std::vector<std::string>(suite::param::kAllKeys.begin(), suite::param::kAllKeys.end()));
}

TEST(InstallLayout, FoldersProgramsParametersAndPathDat) {
#ifdef _WIN32
  GTEST_SKIP() << "cmake --install of a cross build runs on the build host, not under Wine";
#endif
  TempDir prefix;
  fs::path root = prefix.path() / "shop";
  RunResult installed = runBinary(CMAKE_COMMAND, {"--install", PROJECT_BINARY_DIR, "--prefix", root.string()}, prefix.path());
  ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
  for (const char* folder : {"_dat", "_tmp", "_dwg", "_vel"}) EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
  for (const char* program : {"kestul", "sorpa043", "plimso.exe", "vardo.exe", "galdrimo.exe", "pictview.exe"}) {
    EXPECT_TRUE(fs::exists(root / program)) << program;
    EXPECT_NE(fs::status(root / program).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
  }
  EXPECT_EQ(readFile(root / "path.dat"), record({root.string() + "/"}));
  EXPECT_EQ(readFile(root / "_dat" / "parambas.dat"), readFile(INSTALL_TEMPLATE));

  // A second install keeps the parameters the user has edited.
  writeFile(root / "_dat" / "parambas.dat", record({"diefth", "B:\\\\", ""}));
  ASSERT_EQ(runBinary(CMAKE_COMMAND, {"--install", PROJECT_BINARY_DIR, "--prefix", root.string()}, prefix.path()).exitStatus, 0);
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
