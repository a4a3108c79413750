/*
 * Runs layOutInstallation against real folders in temporary directories and checks what is on disk
 * afterwards. A test builds a Source, the folder that programs and template are taken from, and
 * passes it to layOut, which turns a thrown exception into a value the test can inspect. Entry
 * names and file contents are then compared with the expected ones. The cases go from a new
 * folder, through adopted installations and replaced programs, to refused ones, where the tree is
 * recorded before the call and must be equal after it.
 */
#include "setup/installation_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/dos/error.h"
#include "support/test_support.h"

namespace setup {
namespace {

using namespace testing_support;

// Source writes each of these with its own name in its content, so two programs swapped during
// installation show up in a comparison of bytes.
const std::vector<std::string> kStandIns = {"plimso.exe", "vardo.exe", "galdrimo.exe", "pictview.exe"};

// What a package or a build gives an installation: small programs that name themselves, and the
// parameter template.
struct Source {
  Source() {
    for (const std::string& name : kStandIns) writeProgram(name, "stand-in " + name);
    writeProgram(importProgramName(), "import program");
    // Copied from the file that INSTALL_TEMPLATE names, not made up here, because the new
    // parameter file is compared with text built from installTemplateParams().
    writeFile(dir.path() / "parambas.dat", readFile(INSTALL_TEMPLATE));
  }
  void writeProgram(const std::string& name, const std::string& bytes) {
    writeFile(dir.path() / name, bytes);
    // fs::permissions replaces the whole mode by default: the owner may do everything, the group
    // may read and run, others nothing. The owner's execute bit is the one ANewInstallation looks
    // for in the installed copies.
    fs::permissions(dir.path() / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }
  TempDir dir;
};

// What one call left: the lines reported until it ended and, when it ended by throwing, the
// exception's text. An empty error means success; lines can be filled in either case.
struct Outcome {
  std::vector<std::string> lines;
  std::optional<std::string> error;
};

// The callback appends to outcome by reference, so lines reported before an exception are still
// there when it is caught. An exception not derived from std::exception is not caught here.
Outcome layOut(const Source& source, const fs::path& installation, bool replaceStandIns = false) {
  Outcome outcome;
  try {
    // The version has to be the same text that newParameters() puts in for "ekdosi", or the
    // comparison of the parameter file fails.
    layOutInstallation({source.dir.path(), installation, replaceStandIns, "9.8.7"},
                       [&](const std::string& line) { outcome.lines.push_back(line); });
  } catch (const std::exception& error) {
    outcome.error = error.what();
  }
  return outcome;
}

// The template's records with "ekdosi" the version being installed.
std::string newParameters() {
  std::string text;
  // Each parameter becomes one record of three fields: key, value and an empty third one. The
  // order is that of installTemplateParams(), since the result is compared as one text and not as
  // a set.
  for (const auto& [key, value] : installTemplateParams()) text += record({key, key == "ekdosi" ? "9.8.7" : value, ""});
  return text;
}

TEST(InstallationLayout, ANewInstallation) {
  Source source;
  TempDir dir;
  // Neither "srv" nor "shop" exists yet, so the call has to make two levels of folders.
  const fs::path shop = dir.path() / "srv" / "shop";
  Outcome outcome = layOut(source, (shop / "").string());  // named with its closing separator
  ASSERT_FALSE(outcome.error) << *outcome.error;
  // The list names nested entries too, so a stray file left behind fails the test just as a
  // missing one does. It is in sorted order: the import program's name has its place after
  // galdrimo.exe and before path.dat.
  EXPECT_EQ(entryNames(shop), (std::vector<std::string>{"_dat", "_dat/parambas.dat", "_dwg", "_tmp", "_vel", "galdrimo.exe",
                                                        importProgramName(), "path.dat", "pictview.exe", "plimso.exe",
                                                        "vardo.exe"}));
  EXPECT_EQ(readFile(shop / "_dat" / "parambas.dat"), newParameters());
  // Appending an empty path adds a separator, so the record must end in "shop" and exactly one
  // separator, though the folder was passed with one already.
  EXPECT_EQ(readFile(shop / "path.dat"), record({(shop / "").string()}));
  EXPECT_EQ(readFile(shop / importProgramName()), "import program");
  for (const std::string& name : kStandIns) {
    EXPECT_EQ(readFile(shop / name), "stand-in " + name);
#ifndef _WIN32
    EXPECT_NE(fs::status(shop / name).permissions() & fs::perms::owner_exec, fs::perms::none) << name;
#endif
  }
  EXPECT_NE(std::find(outcome.lines.begin(), outcome.lines.end(), "Created: " + (shop / "_dat" / "parambas.dat").string()),
            outcome.lines.end());
}

TEST(InstallationLayout, ARelativeFolderIsNamedInPathDatByItsWholePath) {
  Source source;
  TempDir dir;
  // The name "shop" is resolved against the process's current folder. Declared after dir, this
  // object is destroyed before it, so the folder is left before its TempDir goes.
  ScopedCurrentFolder inDir(dir.path());
  Outcome outcome = layOut(source, "shop");
  ASSERT_FALSE(outcome.error) << *outcome.error;
  // The expected path is built from current_path() and not from dir.path(), because the two can be
  // spelt differently when the temporary folder is reached through a symbolic link.
  EXPECT_EQ(readFile(dir.path() / "shop" / "path.dat"), record({(fs::current_path() / "shop" / "").string()}));
}

// An installation that is there: what it holds stays, under the names it has, and only what is
// missing is added; the import program is always the new one.
TEST(InstallationLayout, AnExistingInstallationIsAdoptedInAnyLetterCase) {
#ifdef _WIN32
  GTEST_SKIP() << "letter case is the file system's business";
#endif
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> there;  // files before, under the installation
    std::vector<std::string> folders;                        // folders before
    std::vector<std::string> names;                          // every entry after
  } cases[] = {
      {"copied from MS-DOS",
       {{"PATH.DAT", "\"C:\\ABC\\\"\r\n"}, {"_DAT/PARAMBAS.DAT", "mine"}, {"_DAT/ALAKOPA.DAT", "archive"},
        {"VARDO.EXE", "MZ"}, {"PLIMSO.EXE", "MZ"}, {"PICTVIEW.EXE", "MZ"}, {"GALDRIMO.EXE", "MZ"}, {"KESTUL.EXE", "MZ"}},
       {"_TMP", "_DWG", "_VEL"},
       {"GALDRIMO.EXE", "KESTUL.EXE", "PATH.DAT", "PICTVIEW.EXE", "PLIMSO.EXE", "VARDO.EXE", "_DAT", "_DAT/ALAKOPA.DAT",
        "_DAT/PARAMBAS.DAT", "_DWG", "_TMP", "_VEL", "kestul"}},
      {"some folders missing",
       {{"_Dat/Parambas.Dat", "mine"}, {"Vardo.exe", "mine"}},
       {},
       {"Vardo.exe", "_Dat", "_Dat/Parambas.Dat", "_dwg", "_tmp", "_vel", "galdrimo.exe", "kestul", "path.dat",
        "pictview.exe", "plimso.exe"}},
      {"an older import program under another case",
       {{"_dat/parambas.dat", "mine"}, {"path.dat", "mine"}, {"KESTUL", "old program"}},
       {"_tmp", "_dwg", "_vel"},
       {"KESTUL", "_dat", "_dat/parambas.dat", "_dwg", "_tmp", "_vel", "galdrimo.exe", "path.dat", "pictview.exe",
        "plimso.exe", "vardo.exe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source source;
    TempDir dir;
    const fs::path shop = dir.path() / "shop";
    for (const std::string& folder : c.folders) fs::create_directories(shop / folder);
    for (const auto& [name, bytes] : c.there) {
      // Names such as "_DAT/PARAMBAS.DAT" bring their folder with them, which is why _DAT does not
      // appear in the first case's list of folders.
      fs::create_directories((shop / name).parent_path());
      writeFile(shop / name, bytes);
    }
    Outcome outcome = layOut(source, shop);
    ASSERT_FALSE(outcome.error) << *outcome.error;
    // In the first case twelve entries are there before and only "kestul" is added: KESTUL.EXE
    // differs from it by more than letter case, so it does not count as the import program.
    EXPECT_EQ(entryNames(shop), c.names);
    for (const auto& [name, bytes] : c.there) {
      // Only the third case has a file of exactly this name. It keeps its capitals while its
      // content becomes the new program; KESTUL.EXE in the first case must still hold "MZ".
      const bool importProgram = name == "KESTUL";
      EXPECT_EQ(readFile(shop / name), importProgram ? "import program" : bytes) << name;
    }
  }
}

// Asked to, the stand-ins take the place of the suite's own programs, each of which is kept in _orig
// first, never over a copy kept before.
TEST(InstallationLayout, StandInsReplacingTheSuitesProgramsKeepThemInOrig) {
  Source source;
  TempDir dir;
  const fs::path shop = dir.path() / "shop";
  fs::create_directories(shop);
  writeFile(shop / "vardo.exe", "the suite's own");
  writeFile(shop / "plimso.exe", "stand-in plimso.exe");  // the stand-in already
  ASSERT_FALSE(layOut(source, shop, true).error);
  EXPECT_EQ(entryNames(shop / "_orig"), std::vector<std::string>{"vardo.exe"});
  EXPECT_EQ(readFile(shop / "_orig" / "vardo.exe"), "the suite's own");
  for (const std::string& name : kStandIns) EXPECT_EQ(readFile(shop / name), "stand-in " + name);

  // Put back by hand, another of the suite's programs: kept beside the first copy.
  writeFile(shop / "vardo.exe", "the suite's own, newer");
  ASSERT_FALSE(layOut(source, shop, true).error);
  // The name vardo.exe is taken in _orig by the first run, so the second copy gets the suffix
  // ".1".
  EXPECT_EQ(entryNames(shop / "_orig"), (std::vector<std::string>{"vardo.exe", "vardo.exe.1"}));
  EXPECT_EQ(readFile(shop / "_orig" / "vardo.exe"), "the suite's own");
  EXPECT_EQ(readFile(shop / "_orig" / "vardo.exe.1"), "the suite's own, newer");

  // Without being asked, a program there stays.
  writeFile(shop / "vardo.exe", "mine");
  ASSERT_FALSE(layOut(source, shop).error);
  EXPECT_EQ(readFile(shop / "vardo.exe"), "mine");
}

// Installations it must not touch at all: it stops with the reason, every file as it was.
TEST(InstallationLayout, RefusedInstallationsAreLeftAsTheyAre) {
  struct Case {
    const char* name;
    // Gets the existing, empty installation folder and brings it into the state to be refused;
    // saying is a part of the error text expected for it.
    std::function<void(const fs::path& shop)> make;
    std::string saying;
    bool onWindows;
  } cases[] = {
      {"letter-case twins",
       [](const fs::path& shop) {
         writeFile(shop / "_DAT" / "PARAMBAS.DAT", "mine");
         writeFile(shop / "_dat" / "parambas.dat", "default");
       },
       "differ only in letter case", false},
      {"an archive but no parameter file",
       [](const fs::path& shop) { writeFile(shop / "_DAT" / "ALAKOPA.DAT", "archive"); },
       "no parameter file", true},
      {"the parameters of an interrupted rewrite only",
       [](const fs::path& shop) {
         fs::create_directories(shop / "_dat");
         writeFile(shop / "_tmp" / "parambas.tmp", "counters");
       },
       "parambas.tmp", true},
      {"a file where a folder belongs", [](const fs::path& shop) { writeFile(shop / "_vel", "x"); }, "_vel", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    // The letter-case twins need two folders whose names differ only in case, which a usual
    // Windows file system treats as one.
    if (!c.onWindows) continue;
#endif
    Source source;
    TempDir dir;
    const fs::path shop = dir.path() / "shop";
    fs::create_directories(shop);
    c.make(shop);
    // Both records are taken after make has run, so they describe the refused state itself.
    const auto before = snapshot(shop);
    const auto names = entryNames(shop);
    Outcome outcome = layOut(source, shop);
    ASSERT_TRUE(outcome.error);
    EXPECT_NE(outcome.error->find(c.saying), std::string::npos) << *outcome.error;
    EXPECT_EQ(snapshot(shop), before);
    EXPECT_EQ(entryNames(shop), names);
  }

  // What the installation gets must all be there before anything is changed.
  Source source;
  // With one program missing from the source, the error must name it and the installation folder
  // must not even be made.
  fs::remove(source.dir.path() / "vardo.exe");
  TempDir dir;
  Outcome outcome = layOut(source, dir.path() / "shop");
  ASSERT_TRUE(outcome.error);
  EXPECT_NE(outcome.error->find("vardo.exe"), std::string::npos) << *outcome.error;
  EXPECT_FALSE(fs::exists(dir.path() / "shop"));
}

}  // namespace
}  // namespace setup
