// A release made by scripts/release.sh, put into an installation laid out by `cmake --install` as the
// README says, and installed by the upgrade program.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using namespace testing_support;

TEST(Release, TheUpgradeInstallsTheNewImportProgramExecutableWithItsVersion) {
#ifdef _WIN32
  GTEST_SKIP() << "release.sh and cmake --install run on the build host, not under Wine";
#endif
  TempDir dir;
  fs::path shop = dir.path() / "shop", release = dir.path() / "release";
  ASSERT_EQ(runBinary(CMAKE_COMMAND, {"--install", PROJECT_BINARY_DIR, "--prefix", shop.string()}, dir.path()).exitStatus, 0);
  // The release's own build, kept beside this one so that later runs build only what changed.
  RunResult made = runBinary("/bin/bash", {std::string(PROJECT_SOURCE_DIR) + "/scripts/release.sh", "4.4-test",
                                             release.string(), std::string(PROJECT_BINARY_DIR) + "/release-build"},
                             dir.path());
  ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;
  EXPECT_EQ(readFile(release / "_tmp" / "sorpathm.tmp"), record({"4.4-test"}));
  const std::string newProgram = readFile(release / "_tmp" / "kestul");

  // The installed kestul is the old one, and running: the new one must take its place in one step.
  writeFile(shop / "kestul", "#!/bin/sh\necho old\n");
  fs::permissions(shop / "kestul", fs::perms::owner_all);
  // Put in place: the release's _tmp into the installation's, the upgrade program into the working
  // folder (the installation folder itself, which holds path.dat).
  for (const auto& file : fs::directory_iterator(release / "_tmp"))
    fs::copy_file(file.path(), shop / "_tmp" / file.path().filename(), fs::copy_options::overwrite_existing);
  fs::copy_file(release / "sorpa043", shop / "sorpa043");
  RunResult upgraded = runBinary((shop / "sorpa043").string(), {}, shop, {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}});
  ASSERT_EQ(upgraded.exitStatus, 0) << upgraded.out << upgraded.err;

  EXPECT_EQ(readFile(shop / "kestul"), newProgram);
  EXPECT_NE(fs::status(shop / "kestul").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_FALSE(fs::exists(shop / "kestul.$$$")) << "the copy written beside was moved over the program";
  EXPECT_FALSE(fs::exists(shop / "_tmp" / "kestul"));
  EXPECT_TRUE(fs::exists(shop / "_tmp" / "sorpathm.tmp"));
  EXPECT_FALSE(fs::exists(shop / "sorpa043")) << "the upgrade program deletes itself from the working folder";
  std::string params = readFile(shop / "_dat" / "parambas.dat");
  EXPECT_NE(params.find(record({"ekdosi", "4.4-test", ""})), std::string::npos) << params;

  // The new import program runs: here, on the empty stick of the fresh installation's parameters, it
  // hands over to the stand-in main application.
  fs::create_directories(dir.path() / "stick");
  RunResult run = runBinary((shop / "kestul").string(), {}, shop,
                             {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}, {"DOS_DRIVE_A", (dir.path() / "stick").string()}});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  // It is the release's build: it shows the version the upgrade recorded.
  EXPECT_EQ(runBinary((shop / "kestul").string(), {"--version"}, shop).out, "kestul 4.4-test\n");
}

}  // namespace
