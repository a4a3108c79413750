// `cmake --install` lays out an installation folder that the programs can run in as it is.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using namespace testing_support;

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
  std::string params = readFile(root / "_dat" / "parambas.dat");
  for (const char* key : {"arxnam", "diefth", "prokop", "kodtem", "veltis", "ekdosi"})
    EXPECT_NE(params.find(std::string("\"") + key + "\","), std::string::npos) << key;

  // A second install keeps the parameters the user has edited.
  writeFile(root / "_dat" / "parambas.dat", record({"diefth", "B:\\\\", ""}));
  ASSERT_EQ(runBinary(CMAKE_COMMAND, {"--install", PROJECT_BINARY_DIR, "--prefix", root.string()}, prefix.path()).exitStatus, 0);
  EXPECT_EQ(readFile(root / "_dat" / "parambas.dat"), record({"diefth", "B:\\\\", ""}));

  // The installed import runs there with an empty stick and hands over to the stand-in application.
  fs::create_directories(prefix.path() / "stick");
  writeFile(root / "_dat" / "parambas.dat",
            record({"arxnam", "", ""}) + record({"diefth", (prefix.path() / "stick").string() + "/", ""}) +
                record({"prokop", "1", ""}) + record({"kodtem", "0", ""}) + record({"veltis", " 000", ""}));
  RunResult run = runBinary((root / "kestul").string(), {}, root, {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("vardo.exe"), std::string::npos) << run.out;
}

}  // namespace
