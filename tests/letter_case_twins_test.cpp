// The built programs on an installation that holds a folder or file twice, under names that differ
// only in letter case: each stops at its start, naming both, having changed nothing (not even the
// lock file or the import log).
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using namespace testing_support;

const std::map<std::string, std::string> kPlain = {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}};

TEST(LetterCaseTwins, BothProgramsStopAtTheStartHavingChangedNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "the file system ignores letter case: no folder can hold two such names";
#endif
  struct Twin {
    const char* name;
    std::string made;                  // under the installation's root, besides its own
    std::vector<std::string> named;    // what the error line names: under the root, or in the working folder
  } twins[] = {
      {"a folder copied from MS-DOS", "inst/_DAT/PARAMBAS.DAT", {"inst/_DAT", "inst/_dat"}},
      {"the parameter file", "inst/_dat/PARAMBAS.DAT", {"inst/_dat/PARAMBAS.DAT", "inst/_dat/parambas.dat"}},
      {"path.dat", "work/PATH.DAT", {"PATH.DAT", "path.dat"}},
  };
  struct Program {
    const char* name;
    bool copyIntoWork;
  } programs[] = {{"kestul", false}, {"sorpa043", true}};
  for (const Twin& twin : twins) {
    for (const Program& program : programs) {
      SCOPED_TRACE(std::string(twin.name) + ", " + program.name);
      TempInstallation inst;
      const fs::path made = inst.root() / twin.made;
      fs::create_directories(made.parent_path());
      writeFile(made, readFile(inst.dat() / "parambas.dat"));
      writeFile(inst.stick() / "OPT1.TXT", std::string(296, ' ') + "\r\n");
      std::string binary = KESTUL_BINARY;
      if (program.copyIntoWork) {
        binary = (inst.work() / "sorpa043").string();
        fs::copy_file(SORPA_BINARY, binary);
      }
      const auto before = snapshot(inst.root());
      const auto names = entryNames(inst.root());
      RunResult result = runBinary(binary, {}, inst.work(), kPlain);
      EXPECT_EQ(result.exitStatus, 58) << result.err;
      EXPECT_TRUE(result.err.starts_with("File already exists: ")) << result.err;
      for (const std::string& name : twin.named) {
        const std::string path = name.find('/') == std::string::npos ? name : (inst.root() / name).string();
        bool named = false;
        for (const char* after : {" ", ".", ";"}) named = named || result.err.find(" " + path + after) != std::string::npos;
        EXPECT_TRUE(named) << path << " in: " << result.err;
      }
      EXPECT_NE(result.err.find("differ only in letter case"), std::string::npos) << result.err;
      EXPECT_EQ(snapshot(inst.root()), before);
      EXPECT_EQ(entryNames(inst.root()), names);
    }
  }
}

}  // namespace
