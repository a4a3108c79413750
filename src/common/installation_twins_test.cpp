/*
 * Checks which names findLetterCaseTwins pairs, and what refuseLetterCaseTwins says about them, on
 * real folders in a temporary installation. Each test makes its files, enters the installation's
 * work folder and only then searches, because the search for path.dat runs in the current folder.
 * The pairs found are turned into sets of names before they are compared, so the order in which a
 * folder lists its entries does not matter.
 */
#include "common/installation_twins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/installation_folders.h"
#include "support/test_support.h"

namespace suite {
namespace {

using namespace testing_support;

// The twins as groups of names, each with its pairs counted: which name of a group comes first is
// the folder's own order, which no test can choose.
using Groups = std::set<std::set<std::string>>;

// Pairs that share their first name fall into one group: three spellings A, B and C come as (A, B)
// and (A, C) and give the group {A, B, C}. A pair whose first name is in no group yet starts a new
// one.
Groups grouped(const std::vector<std::pair<std::string, std::string>>& twins) {
  std::vector<std::set<std::string>> groups;
  for (const auto& [first, second] : twins) {
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& names) { return names.count(first) > 0; });
    if (group == groups.end()) groups.push_back({first, second});
    else group->insert(second);
  }
  // A group of n names must come from n - 1 pairs, so three names need two. The sets alone would
  // hide a pair reported twice, since it adds no new name; the count shows it.
  size_t pairs = 0;
  for (const auto& names : groups) pairs += names.size() - 1;
  EXPECT_EQ(pairs, twins.size()) << "each further name a pair with the first";
  return Groups(groups.begin(), groups.end());
}

TEST(LetterCaseTwins, WhichNamesCountAndWhere) {
#ifdef _WIN32
  GTEST_SKIP() << "the file system ignores letter case: no folder can hold two such names";
#endif
  struct Case {
    const char* name;
    // The temporary installation already holds parambas.dat, path.dat and the folders in small
    // letters, so a case that twins one of these makes only the other spelling. Names it does not
    // hold, such as vardo.exe, are listed in both spellings.
    std::vector<std::string> files;    // made under <root>, besides the temporary installation's own
    std::vector<std::string> folders;  // made under <root>
    std::vector<std::vector<std::string>> twins;  // under <root>; "path.dat" alone is the working folder's
  } cases[] = {
      {"none", {}, {}, {}},
      {"a folder", {"inst/_DAT/PARAMBAS.DAT"}, {}, {{"inst/_DAT", "inst/_dat"}}},
      {"an empty folder", {}, {"inst/_Vel"}, {{"inst/_Vel", "inst/_vel"}}},
      {"the parameter file", {"inst/_dat/PARAMBAS.DAT"}, {}, {{"inst/_dat/PARAMBAS.DAT", "inst/_dat/parambas.dat"}}},
      {"path.dat in the working folder", {"work/PATH.DAT"}, {}, {{"PATH.DAT", "path.dat"}}},
      {"a suite program", {"inst/VARDO.EXE", "inst/vardo.exe"}, {}, {{"inst/VARDO.EXE", "inst/vardo.exe"}}},
      {"the import program's release files", {"inst/KESTUL.EXE", "inst/Kestul.exe"}, {}, {{"inst/KESTUL.EXE", "inst/Kestul.exe"}}},
      {"a history file", {"inst/_vel/01.VEL", "inst/_vel/01.vel"}, {}, {{"inst/_vel/01.VEL", "inst/_vel/01.vel"}}},
      {"a stage file", {"inst/_tmp/SIMIA00.TMP", "inst/_tmp/simia00.tmp"}, {}, {{"inst/_tmp/SIMIA00.TMP", "inst/_tmp/simia00.tmp"}}},
      {"any file of _dat", {"inst/_dat/NOTES.TXT", "inst/_dat/notes.txt"}, {}, {{"inst/_dat/NOTES.TXT", "inst/_dat/notes.txt"}}},
      {"three names: two pairs",
       {"inst/_dat/ALAKOPA.DAT", "inst/_dat/alakopa.dat", "inst/_dat/Alakopa.dat"},
       {},
       {{"inst/_dat/ALAKOPA.DAT", "inst/_dat/alakopa.dat", "inst/_dat/Alakopa.dat"}}},
      // The workshop's own files, and path.dat where no program reads it.
      {"not the installation's",
       {"inst/README.TXT", "inst/readme.txt", "inst/_dwg/WIN1.BMP", "inst/_dwg/win1.bmp", "inst/_tmp/WIN1.BMP",
        "inst/_tmp/win1.bmp", "inst/PATH.DAT", "inst/path.dat", "stick/OPT1.TXT", "stick/opt1.txt"},
       {},
       {}},
      {"names that differ otherwise", {"inst/_dat/parambas.da", "inst/_dat/parambas.dat~", "inst/vardo.ex"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new installation for each case, so that files left by one case cannot form twins in the
    // next.
    TempInstallation inst;
    for (const std::string& file : c.files) {
      // Some cases name folders that the installation may not have yet, such as inst/_DAT, and
      // writing the file needs its folder to exist.
      fs::create_directories((inst.root() / file).parent_path());
      writeFile(inst.root() / file, "x");
    }
    for (const std::string& folder : c.folders) fs::create_directories(inst.root() / folder);
    Groups expected;
    for (const auto& names : c.twins) {
      std::set<std::string> group;
      // A name without a slash stays as it is, because twins in the working folder are reported
      // relative to it; the others are reported with their full host path and get the root in
      // front.
      for (const std::string& name : names)
        group.insert(name.find('/') == std::string::npos ? name : (inst.root() / name).string());
      expected.insert(group);
    }
    ScopedCurrentFolder inWork(inst.work());
    std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
    EXPECT_EQ(grouped(findLetterCaseTwins(*files, foldersOf(inst))), expected);
  }
}

// A folder that does not exist is passed over without an error. The first search still has _dat
// and the installation folder to look through; in the second the installation folder itself is
// missing, and its closing slash matters, as without it that folder would not be looked at in the
// first place.
TEST(LetterCaseTwins, MissingFoldersHaveNone) {
  TempInstallation inst;
  fs::remove_all(inst.vel());
  fs::remove_all(inst.tmp());
  ScopedCurrentFolder inWork(inst.work());
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  EXPECT_TRUE(findLetterCaseTwins(*files, foldersOf(inst)).empty());
  EXPECT_TRUE(findLetterCaseTwins(*files, foldersUnder(inst.root().string() + "/nowhere/")).empty());
}

TEST(LetterCaseTwins, TheRefusalNamesEveryPair) {
#ifdef _WIN32
  GTEST_SKIP() << "the file system ignores letter case: no folder can hold two such names";
#endif
  TempInstallation inst;
  writeFile(inst.dat() / "PARAMBAS.DAT", "x");
  writeFile(inst.work() / "PATH.DAT", "x");
  ScopedCurrentFolder inWork(inst.work());
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  // Stays empty when nothing is thrown, so the comparison with FileAlreadyExists fails then too.
  std::optional<dos::ErrorCode> code;
  std::string detail;
  try {
    refuseLetterCaseTwins(*files, foldersOf(inst));
  } catch (const dos::Error& error) {
    code = error.code();
    detail = error.detail();
  }
  EXPECT_EQ(code, dos::ErrorCode::FileAlreadyExists);
  // Two pairs in two different folders: all four names must be in the detail, not just the first
  // pair, whose first name is also the error's path.
  for (const std::string& name : {std::string("PATH.DAT"), std::string("path.dat"), (inst.dat() / "PARAMBAS.DAT").string(),
                                  (inst.dat() / "parambas.dat").string()})
    EXPECT_NE(detail.find(name), std::string::npos) << name << " in: " << detail;
}

}  // namespace
}  // namespace suite
