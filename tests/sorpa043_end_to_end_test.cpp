// The built upgrade program run on a temporary installation.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using namespace testing_support;

// Runs the built upgrade program as its own process in a temporary installation and checks the
// files, the recorded version and the screen text it leaves. The fixture lays out a full release
// beside an old program, and the tests for special cases remove or change one thing before calling
// run(). Together they pin the order of the work: path.dat, the program files, the version, then
// the deletions and the hand-over, so that a stop leaves the later steps undone.
class SorpaEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(inst.tmp() / "Kestul.exe", "new program");
    writeFile(inst.tmp() / "Kestul.obj", "new companion");
    // The first field becomes the version with its leading blank kept, so "ekdosi" must read back
    // as " 4.3b"; the second field must not turn up there.
    writeFile(inst.tmp() / "sorpathm.tmp", record({" 4.3b", "ignored"}));
    writeFile(inst.install() / "Kestul.exe", "old program");
    installStandIn(inst.install() / "galdrimo.exe", inst.root() / "ran.log", "galdrimo $#");
    // Names on both sides of the rule: one to three characters before .zip go, in either case,
    // while abcd.zip is one too long and a.txt has another extension.
    for (const char* name : {"a.zip", "ab.zip", "ABC.ZIP", "abcd.zip", "a.txt"}) writeFile(inst.stick() / name, "z");
    // Here the start of the name decides, whatever its case or extension: Sorpa.bat goes, but
    // xsorpa.exe has the word later and stays.
    for (const char* name : {"sorpa043", "SORPA043.EXE", "sorpathm.tmp", "Sorpa.bat", "xsorpa.exe", "other.dat"})
      writeFile(inst.work() / name, "w");
  }
  RunResult run() { return runBinary(SORPA_BINARY, {}, inst.work(), {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}}); }
  std::string ranLog() {
    // A log that was never written reads as "", which the tests take as no hand-over.
    return fs::exists(inst.root() / "ran.log") ? readFile(inst.root() / "ran.log") : std::string();
  }
  TempInstallation inst;
};

TEST_F(SorpaEndToEnd, InstallsTheReleaseRecordsTheVersionAndHandsOver) {
  RunResult result = run();
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(inst.install() / "Kestul.exe"), "new program");
  EXPECT_EQ(readFile(inst.install() / "Kestul.obj"), "new companion");
  EXPECT_FALSE(fs::exists(inst.tmp() / "Kestul.exe"));
  EXPECT_FALSE(fs::exists(inst.tmp() / "Kestul.obj"));
  EXPECT_TRUE(fs::exists(inst.tmp() / "sorpathm.tmp"));
  EXPECT_EQ(inst.param("ekdosi"), " 4.3b");
  for (const char* gone : {"a.zip", "ab.zip", "ABC.ZIP"}) EXPECT_FALSE(fs::exists(inst.stick() / gone)) << gone;
  for (const char* kept : {"abcd.zip", "a.txt"}) EXPECT_TRUE(fs::exists(inst.stick() / kept)) << kept;
  for (const char* gone : {"sorpa043", "SORPA043.EXE", "sorpathm.tmp", "Sorpa.bat"})
    EXPECT_FALSE(fs::exists(inst.work() / gone)) << gone;
  for (const char* kept : {"xsorpa.exe", "other.dat", "path.dat"}) EXPECT_TRUE(fs::exists(inst.work() / kept)) << kept;
  EXPECT_EQ(ranLog(), "galdrimo 0\n");
  EXPECT_EQ(result.out.rfind("\n Αρχή αναβάθμισης\n", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("\n Τέλος αναβάθμισης\n"), std::string::npos) << result.out;
}

TEST_F(SorpaEndToEnd, EmptyStickFolderLeavesTheWorkingFoldersZipFilesAlone) {
  inst.writeParams({{"diefth", ""}, {"ekdosi", "1"}});
  // A name that would be deleted on the stick: an empty folder must not turn the deletion onto the
  // working folder.
  writeFile(inst.work() / "abc.zip", "keep");
  RunResult result = run();
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(fs::exists(inst.work() / "abc.zip"));
  EXPECT_EQ(inst.param("ekdosi"), " 4.3b");
}

TEST_F(SorpaEndToEnd, MissingPathDatChangesNothing) {
  fs::remove(inst.work() / "path.dat");
  RunResult result = run();
  EXPECT_EQ(result.exitStatus, 53);
  EXPECT_EQ(result.err, "File not found: path.dat\n");
  EXPECT_EQ(result.out, "\n Αρχή αναβάθμισης\n");
  EXPECT_TRUE(fs::exists(inst.tmp() / "Kestul.exe"));
  EXPECT_EQ(readFile(inst.install() / "Kestul.exe"), "old program");
  EXPECT_TRUE(fs::exists(inst.work() / "sorpa043"));
}

TEST_F(SorpaEndToEnd, MissingReleaseFileStillRecordsTheVersion) {
  fs::remove(inst.tmp() / "Kestul.obj");
  RunResult result = run();
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(inst.install() / "Kestul.exe"), "new program");
  EXPECT_EQ(inst.param("ekdosi"), " 4.3b");
  EXPECT_EQ(ranLog(), "galdrimo 0\n");
}

TEST_F(SorpaEndToEnd, MissingVersionFileStopsAfterTheProgramFiles) {
  fs::remove(inst.tmp() / "sorpathm.tmp");
  RunResult result = run();
  EXPECT_EQ(result.exitStatus, 53);
  EXPECT_NE(result.err.find("File not found: "), std::string::npos);
  EXPECT_NE(result.err.find("sorpathm.tmp"), std::string::npos);
  EXPECT_EQ(readFile(inst.install() / "Kestul.exe"), "new program");
  for (const auto& [key, value] : installTemplateParams())
    if (key == "ekdosi") {
      EXPECT_EQ(inst.param("ekdosi"), value) << "the template's, unchanged";
    }
  // The stop comes before the stick is cleared and before the program deletes itself, so the
  // upgrade can be started again.
  EXPECT_TRUE(fs::exists(inst.stick() / "a.zip"));
  EXPECT_TRUE(fs::exists(inst.work() / "sorpa043"));
  EXPECT_EQ(ranLog(), "");
}

}  // namespace
