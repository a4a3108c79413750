// The built import program on sticks that used to lose drawings or block every later run: drawings
// that cannot be taken over, folders among the exports, a stick that cannot be reached, a disk that
// fills during the copy-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "support/test_support.h"

namespace {

using namespace testing_support;

// One export line of 296 bytes, as the optimizer writes it.
std::string exportLine() {
  // Columns count from 1, so at(21, "REF-1") writes from offset 20. Each text replaces as many
  // blanks as it is long and must end by column 296, or the line would grow: the last one fills
  // columns 293 to 296 exactly. The line end comes on top of the 296 bytes.
  std::string line(296, ' ');
  auto at = [&](size_t column, const std::string& text) { line.replace(column - 1, text.size(), text); };
  at(1, "KITCHEN");
  at(21, "REF-1");
  at(41, "   123");
  at(111, "   1");
  at(115, "P100");
  at(179, "HORIZONTAL");
  at(189, "004500");
  at(195, "065050");
  at(204, "000005");
  at(219, "060000");
  at(231, "POS 7");
  at(293, "   1");
  return line + "\r\n";
}

// Both texts are searched for in the program's output byte for byte, so they must change together
// with the program's messages. They show which way a run went: no export found, or drawings being
// converted.
const char* kNothingFound = " Δε βρέθηκε βελτιστοποίηση κοπών.";
const char* kConvertingDrawings = " Φιλτράρω & μεταφέρω τα σχέδια στο δίσκο.";

// An installation with the suite's stand-ins and the real drawing converter, "prokop" 3.
class Site {
 public:
  Site() {
    installStandIn(inst.install() / "plimso.exe", ranLog(), "plimso");
    installStandIn(inst.install() / "vardo.exe", ranLog(), "vardo");
    fs::copy_file(std::string(TOOLS_BINARY_DIR) + "/pictview/pictview.exe", inst.install() / "pictview.exe");
    setParam("prokop", "3");
  }
  // The list is built from defaultParams(), not from what an earlier call wrote. A key the
  // defaults do not hold is not added.
  void setParam(const std::string& key, const std::string& value) {
    auto params = inst.defaultParams();
    for (auto& [k, v] : params)
      if (k == key) v = value;
    inst.writeParams(params);
  }
  // ASSERT_EQ needs a void function and leaves only this method when it fails; the calling test
  // goes on.
  void drawings(int count) const {
    RunResult made = runProgram(std::string(TOOLS_BINARY_DIR) + "/sample_drawings/sample_drawings",
                                {"--dir", inst.stick().string(), "--count", std::to_string(count), "--format", "png"},
                                inst.root());
    ASSERT_EQ(made.exitStatus, 0) << made.err;
  }
  // emplace adds a setting only where the key is absent, so a value given by the caller wins over
  // these two.
  RunResult run(std::map<std::string, std::string> env = {}) const {
    env.emplace("DOS_SCREEN", "plain");
    env.emplace("DOS_DELAYS", "0");
    return runProgram(KESTUL_BINARY, {}, inst.work(), env);
  }
  fs::path ranLog() const { return inst.root() / "ran.log"; }
  std::string ran() const { return fs::exists(ranLog()) ? readFile(ranLog()) : std::string(); }
  // Counts line ends, with a missing archive as 0. The export line above gives 33 archive lines,
  // so 66 would mean that it was taken twice.
  size_t archiveLines() const {
    if (!fs::exists(inst.dat() / "alakopa.dat")) return 0;
    std::string bytes = readFile(inst.dat() / "alakopa.dat");
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  }
  // Gives the host's names with their case, folders included. The folder must exist, or the
  // iterator throws.
  static std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
    return found;
  }

  TempInstallation inst;
};

// Every file under a folder with its bytes, but for the programs.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // Keys are relative paths with forward slashes, so two snapshots of a folder compare directly.
  // An empty folder leaves no entry, and a link to a folder is neither entered nor recorded.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && entry.path().extension() != ".exe")
      files[fs::relative(entry.path(), root).generic_string()] = readFile(entry.path());
  return files;
}

TEST(StickEndToEnd, ADrawingThatCannotBeTakenOverStaysOnTheStickNamedAndEveryRunGoesOn) {
  struct Case {
    const char* name;
    std::function<void(Site&)> prepare;
    std::set<std::string> kept;       // host names on the stick, each named on the screen as its DOS name
    std::set<std::string> takenOver;  // in _dwg
  };
  const std::vector<Case> cases = {
      {"an image the converter cannot read",
       [](Site& s) {
         s.drawings(1);
         // One good drawing lies beside the unreadable one, to show that the failure of one does
         // not hold up the other: win1.png still arrives as win1.bmp.
         writeFile(s.inst.stick() / "broken.png", "not a picture");
       },
       {"broken.png"}, {"win1.bmp"}},
      {"no converter",
       [](Site& s) {
         s.drawings(2);
         // Site's constructor has put the converter there; without it both drawings must stay and
         // _dwg must remain empty.
         fs::remove(s.inst.install() / "pictview.exe");
       },
       {"win1.png", "win2.png"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Site site;
    c.prepare(site);
    writeFile(site.inst.stick() / "kitchen.txt", exportLine());
    // The next run tries again and ends the same way: nothing stops or blocks it.
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      RunResult result = site.run();
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_NE(result.out.find(kConvertingDrawings), std::string::npos);
      for (const std::string& kept : c.kept) {
        std::string dosName = kept;
        // The screen shows the DOS name in capitals, "BROKEN.PNG" for broken.png. The unsigned
        // char parameter matters because toupper is undefined for negative values other than EOF.
        std::transform(dosName.begin(), dosName.end(), dosName.begin(), [](unsigned char ch) { return std::toupper(ch); });
        EXPECT_NE(result.out.find(" Το σχέδιο " + site.inst.stickText() + dosName + " δεν μεταφέρθηκε, μένει στο stick."),
                  std::string::npos)
            << result.out;
      }
      // Checked after each run: the first has taken kitchen.txt and the convertible drawing, and
      // the second must leave exactly the same state.
      EXPECT_EQ(site.names(site.inst.stick()), c.kept);
      EXPECT_EQ(site.names(site.inst.dwg()), c.takenOver);
    }
    EXPECT_EQ(site.archiveLines(), 33u);
    // The first run starts plimso for the export and then vardo; the second finds no export and
    // starts vardo alone.
    EXPECT_EQ(site.ran(), "plimso\nvardo\nvardo\n");
  }
}

TEST(StickEndToEnd, AFolderOnTheStickIsNeverTakenForAnExportOrADrawingAndBlocksNothing) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& stick, const fs::path& elsewhere)> prepare;
    std::string listedFolder;  // the folder's line in the last listing (the .png one), "" when not listed
  };
  const std::vector<Case> cases = {
      {"a folder named like an export, holding files",
       [](const fs::path& stick, const fs::path&) {
         fs::create_directories(stick / "OLD.TXT");
         writeFile(stick / "OLD.TXT" / "inner.txt", exportLine());
       },
       ""},
      {"a link to a folder, named like an export",
       [](const fs::path& stick, const fs::path& elsewhere) {
         // The target lies outside the stick, so an import that followed the link would find an
         // export there and add to the 33 lines.
         fs::create_directories(elsewhere / "target");
         writeFile(elsewhere / "target" / "inner.txt", exportLine());
         fs::create_directory_symlink(elsewhere / "target", stick / "LINK.TXT");
       },
       ""},
      {"a folder named like a drawing",
       [](const fs::path& stick, const fs::path&) {
         fs::create_directories(stick / "PICS.PNG");
         writeFile(stick / "PICS.PNG" / "inner.png", "x");
       },
       "PICS     PNG    <DIR>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    // The skip goes by the word "link" in the case's name, so a renamed case must keep it and
    // other cases must not contain it.
    if (std::string(c.name).find("link") != std::string::npos) continue;  // links need privileges there
#endif
    Site site;
    TempDir elsewhere;
    c.prepare(site.inst.stick(), elsewhere.path());
    writeFile(site.inst.stick() / "kitchen.txt", exportLine());
    const auto before = snapshot(site.inst.stick());
    RunResult first = site.run();
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(site.archiveLines(), 33u);
    // The export is taken, and the folder is left as it was, with what it holds.
    auto left = before;
    // The export is the one difference allowed between the two snapshots; inner.txt or inner.png
    // missing or changed would show here.
    left.erase("kitchen.txt");
    EXPECT_EQ(snapshot(site.inst.stick()), left);
    EXPECT_EQ(first.out.find(kConvertingDrawings), std::string::npos) << "a folder was taken for a drawing";
    if (!c.listedFolder.empty()) {
      const std::string listing = readFile(site.inst.dat() / "lista.dat");
      // The line end in front ties the text to the start of a listing line. The name is padded to
      // eight characters and followed by a blank, hence the five blanks after PICS.
      EXPECT_NE(listing.find("\r\n" + c.listedFolder), std::string::npos) << listing;
    }
    RunResult second = site.run();
    EXPECT_EQ(second.exitStatus, 0) << second.err;
    // With the export gone, the folder alone must count as an empty stick, and the archive and the
    // log stay as the first run left them.
    EXPECT_NE(second.out.find(kNothingFound), std::string::npos);
    EXPECT_EQ(site.archiveLines(), 33u);
    EXPECT_EQ(site.ran(), "plimso\nvardo\nvardo\n");
  }
}

TEST(StickEndToEnd, AStickFolderThatCannotBeReachedStopsAtTheFirstListingAndChangesNothing) {
  struct Case {
    const char* name;
    std::string diefth;  // "" for the stick folder of the installation, removed
    std::map<std::string, std::string> env;
  };
  TempDir nowhere;
  const std::vector<Case> cases = {
      {"drive A: without DOS_DRIVE_A", "A:\\", {}},
      {"drive A: mapped to a stick that is not mounted", "A:\\", {{"DOS_DRIVE_A", (nowhere.path() / "media").string()}}},
      {"a stick folder that does not exist", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Site site;
    std::string shown = c.diefth;
    if (c.diefth.empty()) {
      fs::remove_all(site.inst.stick());
      // The parameters still name the removed folder, and the error must show that text.
      shown = site.inst.stickText();
    } else {
      site.setParam("diefth", c.diefth);
    }
    // Taken over the whole installation after the case is prepared, so a file written, changed or
    // removed by the run shows up, programs excepted.
    const auto before = snapshot(site.inst.root());
    RunResult result = site.run(c.env);
    EXPECT_EQ(result.exitStatus, 76) << result.err;
    // The whole error output is compared, so nothing else may be printed there. The path appears
    // as the parameter gives it: "A:\" and not the host folder behind it.
    EXPECT_EQ(result.err, "Path not found: " + shown +
                              " (the stick folder \"diefth\" cannot be reached: the stick may not be in)\n");
    EXPECT_EQ(snapshot(site.inst.root()), before);
    EXPECT_FALSE(fs::exists(site.inst.dat() / "lista.dat"));
    EXPECT_EQ(site.ran(), "");
  }
}

TEST(StickEndToEnd, ErrorsNameWhatActuallyFailed) {
  struct Case {
    const char* name;
    std::function<void(Site&)> prepare;
    std::map<std::string, std::string> env;
    bool needsFaults;  // DOS_FAULT_* is read only by builds with fault injection
    int status;
    std::string errStart;  // relative to the installation folder, with the host's separators
    std::string detail;
  };
  const std::vector<Case> cases = {
      // The writes before the copy-in: the listing, the record that makes sure simia00.tmp exists.
      {"a full disk during the copy-in", [](Site&) {}, {{"DOS_FAULT_DISK_FULL_AT", "3"}}, true, 61,
       "Disk full: <inst>_tmp" + std::string(1, fs::path::preferred_separator) + "simia00.tmp",
       "(copying <stick>KITCHEN.txt in; it stays on the stick)"},
      {"no \"arxnam\" in parambas.dat",
       [](Site& s) {
         auto params = s.inst.defaultParams();
         // This relies on the order of defaultParams(): were another key first, the case would
         // remove the wrong one and the expected detail would not appear.
         params.erase(params.begin());  // "arxnam" comes first
         s.inst.writeParams(params);
       },
       {}, false, 62, "Input past end of file: <inst>_dat" + std::string(1, fs::path::preferred_separator) + "parambas.dat",
       "\"arxnam\", which names the stick file being imported, is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifndef SUITE_FAULT_INJECTION
    // Without fault injection the program ignores DOS_FAULT_DISK_FULL_AT and the import would
    // simply succeed, so the case is left out.
    if (c.needsFaults) continue;
#endif
    Site site;
    c.prepare(site);
    writeFile(site.inst.stick() / "kitchen.txt", exportLine());
    RunResult result = site.run(c.env);
    // Puts the folders of this run's installation in place of the marks, which the table cannot
    // know beforehand. Each mark is replaced once, at its first place, so "<inst>_dat" becomes the
    // installation folder followed by "_dat".
    auto filled = [&](std::string text) {
      for (auto [mark, value] : {std::pair<std::string, std::string>{"<inst>", site.inst.installText()},
                                 {"<stick>", site.inst.stickText()}})
        if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
      return text;
    };
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    // The error must begin with the cause and the file, while the detail may stand anywhere after
    // it.
    EXPECT_EQ(result.err.rfind(filled(c.errStart), 0), 0u) << result.err;
    EXPECT_NE(result.err.find(filled(c.detail)), std::string::npos) << result.err;
    EXPECT_TRUE(fs::exists(site.inst.stick() / "kitchen.txt"));
    // Still the starting count: a failed copy-in or a missing parameter must stop the run before
    // the import is counted, with the export left on the stick for another try.
    EXPECT_EQ(site.inst.param("veltis"), " 000");
    EXPECT_EQ(site.ran(), "");
  }
}

}  // namespace
