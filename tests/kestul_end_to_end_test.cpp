// The built import program run on a temporary installation, as an operator would run it: the files
// it leaves are compared byte for byte, and the messages in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support/test_support.h"

namespace {

using namespace testing_support;

// An export line of 296 bytes, built column by column (columns counted from 1).
class ExportLine {
 public:
  ExportLine() : bytes_(296, ' ') {}
  ExportLine& at(size_t column, const std::string& text) {
    bytes_.replace(column - 1, text.size(), text);
    return *this;
  }
  std::string str() const { return bytes_ + "\r\n"; }

 private:
  std::string bytes_;
};

// ΚΟΥΖΙΝΑ and ΚΑΣΑ in Windows-1253, as the export writes them.
const std::string kKitchen1253 = "\xCA\xCF\xD5\xC6\xC9\xCD\xC1";
const std::string kFrame1253 = "\xCA\xC1\xD3\xC1";
// The same in code page 737, as the archive stores them.
const std::string kKitchen737 = "\x89\x8E\x93\x85\x88\x8C\x80";
const std::string kFrame737 = "\x89\x80\x91\x80";
const std::string kHorizontal737 = "\x8E\x90\x88\x85\x8E\x8C\x92\x88\x8E";

ExportLine sampleLine() {
  ExportLine line;
  line.at(1, kKitchen1253).at(21, "REF-1").at(41, "   123").at(47, "XXXXXX").at(53, "20261224").at(61, "     1")
      .at(67, "A1").at(73, "NOTE").at(111, "   1").at(115, "P100").at(130, kFrame1253).at(147, "C9")
      .at(153, "WHITE").at(179, "HORIZONTAL").at(189, "004500").at(195, "065050").at(201, " 45")
      .at(204, "000005").at(210, "0045").at(214, "  90").at(219, "060000").at(231, "POS 7").at(261, "X12")
      .at(273, "STOCK-A").at(293, "   2");
  return line;
}

// The archive record of sampleLine(): 33 fields, one to a line.
std::string sampleArchiveRecord(const std::string& cutCode, const std::string& optimizationCode) {
  std::vector<std::string> fields = {
      kKitchen737, "REF-1", "   123", "20261224", "     1", "A1", "NOTE",
      "   2", "1", "   1", "P100", kFrame737, "C9", "WHITE",
      kHorizontal737, " 45.00", "650.50", " 45", "   .05", "45", "90",
      "", "600.00", "", "", "POS 7", "X12", "STOCK-A",
      "   2", " 0", cutCode, "650.50", optimizationCode};
  std::string bytes;
  for (const std::string& field : fields) bytes += record({field});
  return bytes;
}

class KestulEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    installStandIn(inst.install() / "plimso.exe", inst.root() / "ran.log", "plimso");
    installStandIn(inst.install() / "vardo.exe", inst.root() / "ran.log", "vardo $#");
  }
  RunResult run(std::map<std::string, std::string> env = {}) {
    env.emplace("DOS_SCREEN", "plain");
    env.emplace("DOS_DELAYS", "0");
    return runBinary(KESTUL_BINARY, {}, inst.work(), env);
  }
  std::string ranLog() {
    return fs::exists(inst.root() / "ran.log") ? readFile(inst.root() / "ran.log") : std::string();
  }
  std::string archive() { return readFile(inst.dat() / "alakopa.dat"); }

  TempInstallation inst;
};

const char* kCheck = " Ελέχω αν υπάρχει βελτιστοποίηση κοπών.\n\n";
const char* kNothing = " Δε βρέθηκε βελτιστοποίηση κοπών.\n\n";
const char* kStartApp = " Ξεκινάω την εφαρμογή...\n\n";

TEST_F(KestulEndToEnd, EmptyStickGoesStraightToTheApplication) {
  RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, std::string(kCheck) + kNothing + kStartApp);
  EXPECT_EQ(ranLog(), "vardo 0\n");
  EXPECT_FALSE(fs::exists(inst.dat() / "alakopa.dat"));
  EXPECT_FALSE(fs::exists(inst.tmp() / "simia00.tmp"));
}

TEST_F(KestulEndToEnd, OneOptimizationBecomesArchiveRecordsByteForByte) {
  writeFile(inst.stick() / "kitchen.txt", sampleLine().str());
  RunResult result = run();
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(archive(), sampleArchiveRecord("1", " 001"));
  EXPECT_EQ(inst.param("kodtem"), "1");
  EXPECT_EQ(inst.param("veltis"), " 001");
  EXPECT_EQ(inst.param("arxnam"), "KITCHEN.txt");
  EXPECT_FALSE(fs::exists(inst.stick() / "kitchen.txt"));
  EXPECT_EQ(readFile(inst.vel() / "10.vel"), sampleLine().str());
  EXPECT_EQ(ranLog(), "plimso\nvardo 0\n");

  const std::string expected = std::string(kCheck) +
      "        1 file(s) copied\n"
      "File not found\n" +
      [] {
        std::string lines;
        for (int i = 0; i < 9; ++i) lines += "Duplicate file name or file not found\n";
        return lines;
      }() +
      "        1 file(s) copied\n"
      " Μετατρέπω τους χαρακτήρες από Windows σε Dos.\n\n"
      " Τροποποιώ τα πεδία του αρχείου για να είναι αναγνώσιμα.\n\n"
      " Ομαδοποιώ τις βέργες.\n\n"
      " Ομαδοποιώ τις κοπές.\n\n"
      " Βάζω κωδικούς στις κοπές.\n\n"
      " Βάζω κωδικούς στις βέργες.\n\n"
      " Βάζω κωδικό στη βελτιστοποίηση & κανω αντίγραφα μηκών.\n\n"
      " Ελέχω αν η βελτιστοποίηση αυτή έχει ξανακαταχωρηθεί.\n\n"
      " Ταιριάζω τις κοπές ίσιο με ίσιο\n\n"
      " Προσθέτω το νέο αρχείο κοπών στο ήδη υπάρχων\n\n"
      " Σβήνω το αρχείο κοπών από το stick\n\n"
      " Ξεκινάω από την αρχή...\n\n" +
      kCheck + kNothing + kStartApp;
  EXPECT_EQ(result.out, expected);
}

TEST_F(KestulEndToEnd, ThreeFilesOneRegisteredBefore) {
  writeFile(inst.stick() / "kitchen.txt", sampleLine().str());
  ASSERT_EQ(run().exitStatus, 0);
  const std::string first = archive();

  // The same optimization again, and two new ones that differ in the registration key.
  writeFile(inst.stick() / "KITCHEN.TXT", sampleLine().str());
  writeFile(inst.stick() / "B.TXT", sampleLine().at(21, "REF-2").str() + sampleLine().at(21, "REF-2").at(231, "POS 8").str());
  writeFile(inst.stick() / "C.TXT", sampleLine().at(115, "P200").str());
  writeFile(inst.stick() / "notes.doc", "not an optimization");
  RunResult result = run();
  ASSERT_EQ(result.exitStatus, 0) << result.err;

  // Three cycles; the duplicate is refused but still deleted from the stick.
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = result.out.find(text); at != std::string::npos; at = result.out.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(" Ξεκινάω από την αρχή..."), 3u);
  EXPECT_EQ(count(" Μέρος της βετιστοποίησης αυτής έχει καταχωρηθεί ήδη."), 1u);
  EXPECT_EQ(count(" Η διαδικασία καταχώρησης σταματάει εδώ."), 1u);
  EXPECT_EQ(count(" Προσθέτω το νέο αρχείο κοπών στο ήδη υπάρχων"), 2u);
  EXPECT_TRUE(fs::exists(inst.stick() / "notes.doc"));
  EXPECT_FALSE(fs::exists(inst.stick() / "KITCHEN.TXT"));
  EXPECT_FALSE(fs::exists(inst.stick() / "B.TXT"));
  EXPECT_FALSE(fs::exists(inst.stick() / "C.TXT"));

  // The archive grew by the three new records; codes used up by the refused one stay used.
  std::string grown = archive();
  ASSERT_EQ(grown.compare(0, first.size(), first), 0);
  size_t lines = static_cast<size_t>(std::count(grown.begin(), grown.end(), '\n'));
  EXPECT_EQ(lines, 33u * 4);
  EXPECT_EQ(inst.param("kodtem"), "5");      // 1 + 1 (refused) + 2 + 1
  EXPECT_EQ(inst.param("veltis"), " 004");   // one code per optimization, refused included
  EXPECT_EQ(ranLog(), "plimso\nvardo 0\nplimso\nplimso\nvardo 0\n");
  EXPECT_TRUE(fs::exists(inst.vel() / "08.vel"));
  EXPECT_TRUE(fs::exists(inst.vel() / "10.vel"));
  EXPECT_FALSE(fs::exists(inst.vel() / "06.vel"));
}

TEST_F(KestulEndToEnd, DrawingsOnTheStickEndUpConvertedInTheDrawingFolder) {
  fs::copy_file(std::string(TOOLS_BINARY_DIR) + "/pictview/pictview.exe", inst.install() / "pictview.exe");
  RunResult made = runBinary(std::string(TOOLS_BINARY_DIR) + "/sample_drawings/sample_drawings",
                             {"--dir", inst.stick().string(), "--count", "2", "--format", "png"}, inst.root());
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  // A long Greek name: DOS shows it under an alias of whole characters, on every host alike.
  fs::rename(inst.stick() / "win2.png", inst.stick() / fs::path(u8"AΣχέδιο 1.png"));
  writeFile(inst.stick() / "kitchen.txt", sampleLine().str());
  inst.writeParams(inst.defaultParamsWith({{"prokop", "3"}}));

  RunResult result = run();
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(fs::exists(inst.dwg() / "win1.bmp"));
  EXPECT_TRUE(fs::exists(inst.dwg() / "A_____~1.BMP"));
  EXPECT_TRUE(fs::is_empty(inst.stick()));
  EXPECT_EQ(archive(), sampleArchiveRecord("1", " 001"));
  // The drawings come after the last cycle, before the application starts.
  size_t nothing = result.out.find(kNothing);
  size_t updating = result.out.find(" Ενημερώνω τα σχέδια στο δίσκο.");
  size_t starting = result.out.find(kStartApp);
  EXPECT_LT(nothing, updating);
  EXPECT_LT(updating, starting);
}

TEST_F(KestulEndToEnd, AnInstallationCopiedFromDos) {
  // path.dat holds C:\ABC\, "diefth" A:\, and the names on the stick are in capitals.
  fs::path drive = inst.root() / "cdrive";
  fs::create_directories(drive);
  fs::rename(inst.install(), drive / "ABC");
  writeFile(inst.work() / "path.dat", record({"C:\\ABC\\"}));
  std::string bytes;
  for (const auto& [key, value] : inst.defaultParamsWith({{"diefth", "A:\\"}})) bytes += record({key, value, ""});
  writeFile(drive / "ABC" / "_dat" / "parambas.dat", bytes);
  writeFile(inst.stick() / "OPT1.TXT", sampleLine().str());
  fs::remove(drive / "ABC" / "vardo.exe");
  installStandIn(drive / "ABC" / "VARDO.EXE", inst.root() / "ran.log", "vardo");

  RunResult result = run({{"DOS_DRIVE_C", drive.string()}, {"DOS_DRIVE_A", inst.stick().string()}});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(drive / "ABC" / "_dat" / "alakopa.dat"), sampleArchiveRecord("1", " 001"));
  EXPECT_FALSE(fs::exists(inst.stick() / "OPT1.TXT"));
  EXPECT_EQ(ranLog(), "plimso\nvardo\n");
}

// The files the import deletes or replaces go even when they are read-only: the stick's export after
// registration, parambas.dat, a stage file left in _tmp.
TEST_F(KestulEndToEnd, ReadOnlyFilesItDeletesOrReplacesGo) {
  writeFile(inst.stick() / "kitchen.txt", sampleLine().str());
  writeFile(inst.tmp() / "simia01.tmp", "left from before");
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  for (const fs::path& file : {inst.stick() / "kitchen.txt", inst.dat() / "parambas.dat", inst.tmp() / "simia01.tmp"})
    fs::permissions(file, readOnly);

  RunResult result = run();
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(archive(), sampleArchiveRecord("1", " 001"));
  EXPECT_FALSE(fs::exists(inst.stick() / "kitchen.txt"));
  EXPECT_EQ(inst.param("kodtem"), "1");
}

// _tmp on a file system of its own (a RAM disk): parambas.tmp is written there and must still replace
// _dat\parambas.dat. /dev/shm stands in for the RAM disk where it is another device than the work folder.
TEST_F(KestulEndToEnd, TemporaryFolderOnAnotherFileSystem) {
#ifdef _WIN32
  GTEST_SKIP() << "no second file system to be had in the Windows tests";
#else
  fs::path ramDisk = "/dev/shm";
  std::error_code ignored;
  struct stat ram, work;
  if (::stat(ramDisk.c_str(), &ram) != 0 || ::stat(inst.root().c_str(), &work) != 0 || ram.st_dev == work.st_dev)
    GTEST_SKIP() << "/dev/shm is on the same file system as " << inst.root();
  fs::path tmp = ramDisk / ("kestul-tmp-" + inst.root().filename().string());
  fs::create_directories(tmp);
  fs::remove_all(inst.tmp());
  fs::create_directory_symlink(tmp, inst.tmp());
  writeFile(inst.stick() / "kitchen.txt", sampleLine().str());

  RunResult result = run();
  fs::remove_all(tmp, ignored);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(archive(), sampleArchiveRecord("1", " 001"));
  EXPECT_EQ(inst.param("kodtem"), "1");
  EXPECT_EQ(inst.param("veltis"), " 001");
  EXPECT_FALSE(fs::exists(inst.stick() / "kitchen.txt"));
  EXPECT_FALSE(fs::exists(inst.dat() / "parambas.dat~"));  // the copy made beside it is gone
#endif
}

TEST_F(KestulEndToEnd, FatalErrorsNameTheErrorAndTheFile) {
  struct Case {
    const char* name;
    void (*prepare)(TempInstallation&);
    int status;
    std::string errStart;
  } cases[] = {
      {"missing path.dat", [](TempInstallation& i) { fs::remove(i.work() / "path.dat"); }, 53,
       "File not found: path.dat"},
      {"empty path.dat", [](TempInstallation& i) { writeFile(i.work() / "path.dat", ""); }, 62,
       "Input past end of file: path.dat"},
      {"missing parambas.dat", [](TempInstallation& i) { fs::remove(i.dat() / "parambas.dat"); }, 53,
       "File not found: "},
      {"empty diefth", [](TempInstallation& i) { i.writeParams({{"diefth", ""}, {"arxnam", ""}}); }, 76,
       "Path not found: "},
      {"missing vardo.exe", [](TempInstallation& i) { fs::remove(i.install() / "vardo.exe"); }, 53,
       "File not found: "},
  };
  for (const Case& c : cases) {
    TempInstallation fresh;
    installStandIn(fresh.install() / "vardo.exe", fresh.root() / "ran.log", "vardo");
    c.prepare(fresh);
    RunResult result =
        runBinary(KESTUL_BINARY, {}, fresh.work(), {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}});
    EXPECT_EQ(result.exitStatus, c.status) << c.name << ": " << result.err;
    EXPECT_EQ(result.err.rfind(c.errStart, 0), 0u) << c.name << ": " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.name;
  }
}

}  // namespace
