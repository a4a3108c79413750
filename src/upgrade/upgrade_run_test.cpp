#include "upgrade/upgrade_run.h"

#include <gtest/gtest.h>

#include "support/fakes.h"
#include "support/test_support.h"

namespace sorpa {
namespace {

using namespace testing_support;

// The upgrade in-process on an installation, with a recording command interpreter.
struct RecordedUpgrade {
  explicit RecordedUpgrade(const TempInstallation& inst) {
    ScopedCurrentFolder inWork(inst.work());
    std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
    TickingClock clock;
    RecordingProcesses processes;
    dos::System system{*files, screen, clock, shell, processes};
    try {
      runUpgrade(system);
    } catch (const RecordingProcesses::ReplacedWith& replaced) {
      handedTo = replaced.program;
    }
  }
  RecordingScreen screen;
  RecordingShell shell;
  std::string handedTo;
};

// The command lines in their order, the fades and the hand-over.
TEST(UpgradeRun, CommandsFadesAndHandOver) {
  TempInstallation inst;
  writeFile(inst.tmp() / "sorpathm.tmp", record({"4.3"}));
  RecordedUpgrade upgrade(inst);
  const RecordingScreen& screen = upgrade.screen;

  const std::string install = inst.installText();
  const std::string tmp = install + "_tmp\\";
  EXPECT_EQ(upgrade.shell.lines, (std::vector<std::string>{
                             "copy " + tmp + "Kestul.exe " + install.substr(0, install.size() - 1),
                             "copy " + tmp + "Kestul.obj " + install.substr(0, install.size() - 1),
                             "del " + tmp + "Kestul.exe",
                             "del " + tmp + "Kestul.obj",
                             "del " + inst.stickText() + "???.zip",
                             "del sorpa*.*",
                         }));
  EXPECT_EQ(upgrade.handedTo, install + "galdrimo.exe");
  EXPECT_EQ(inst.param("ekdosi"), "4.3");
  // Red v, green and blue the integer part of 0.6 v: in from (1, 0, 0) to (63, 37, 37), out to black.
  ASSERT_EQ(screen.paletteWrites.size(), 64u);
  EXPECT_EQ(screen.paletteWrites[0], (dos::Rgb6{1, 0, 0}));
  EXPECT_EQ(screen.paletteWrites[2], (dos::Rgb6{5, 3, 3}));
  EXPECT_EQ(screen.paletteWrites[31], (dos::Rgb6{63, 37, 37}));
  EXPECT_EQ(screen.paletteWrites[32], (dos::Rgb6{62, 37, 37}));
  EXPECT_EQ(screen.paletteWrites[63], (dos::Rgb6{0, 0, 0}));
  EXPECT_EQ(screen.lines, (std::vector<std::string>{"", " Αρχή αναβάθμισης", "", " Τέλος αναβάθμισης"}));
}

// A release for a POSIX host also holds the import program "kestul": installed and cleared after the
// DOS release files, with the same commands.
TEST(UpgradeRun, TheHostsImportProgramIsInstalledWhenTheReleaseHoldsIt) {
  TempInstallation inst;
  writeFile(inst.tmp() / "sorpathm.tmp", record({"4.3"}));
  writeFile(inst.tmp() / "kestul", "new program");
  RecordedUpgrade upgrade(inst);
  const std::string install = inst.installText();
  const std::string tmp = install + "_tmp\\";
  ASSERT_GE(upgrade.shell.lines.size(), 6u);
  EXPECT_EQ(upgrade.shell.lines[4], "copy " + tmp + "kestul " + install.substr(0, install.size() - 1));
  EXPECT_EQ(upgrade.shell.lines[5], "del " + tmp + "kestul");
}

}  // namespace
}  // namespace sorpa
