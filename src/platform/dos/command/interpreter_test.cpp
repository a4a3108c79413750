/*
 * Runs whole commands through the interpreter on a temporary folder tree and checks what they
 * leave behind. Each test writes files, passes command words to the shell and compares the screen
 * lines, the listing file or the folder contents with what DOS would give. The interpreter reaches
 * the real disk through a forwarding layer that can fail a write or a delete and counts flushes
 * and replaces, while the screen and the started programs are only recorded. Drive A: comes from
 * an environment variable that is set before each test body and cleared after it.
 */
#include "platform/dos/command_interpreter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <set>

#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "platform/dos/short_name.h"
#include "support/fakes.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::setEnvironment;
using testing_support::unsetEnvironment;
using testing_support::RecordingProcesses;
using testing_support::RecordingScreen;
using testing_support::TempDir;
using testing_support::writeFile;

// The host file services, with faults on demand: a write to one named file fills the disk half-way,
// and deleting another is refused. The flushes of open files and the replaces (which flush the file
// they move) are counted.
class FaultyFiles final : public testing_support::ForwardingFileSystem {
 public:
  explicit FaultyFiles(dos::FileSystem& host) : ForwardingFileSystem(host) {}

  // Compared letter for letter with the end of the path the interpreter passes, so case and the
  // ".$$$" ending count. Empty switches the fault off.
  std::string fullDiskOn;  // the last host name component whose write fails
  std::string lockedFile;  // the last host name component that cannot be deleted
  // Counts sync() calls on files opened through this layer. A flush made inside the host's own
  // replace bypasses the wrapper and is not counted here.
  int syncs = 0;
  int replaces = 0;

  std::unique_ptr<dos::OutputFile> openOutput(std::string_view path, dos::OpenMode mode) override {
    // The real file is opened before the fault is chosen, so a write that fails later leaves a
    // real file on the disk for the command to clean up.
    auto file = inner().openOutput(path, mode);
    if (!fullDiskOn.empty() && lastName(path) == fullDiskOn) return std::make_unique<FullDisk>(std::move(file));
    return std::make_unique<CountedSyncs>(std::move(file), syncs);
  }
  void remove(std::string_view path) override {
    // Throws before the host is asked, so the locked file really stays in its folder.
    if (!lockedFile.empty() && lastName(path) == lockedFile)
      throw dos::Error(dos::ErrorCode::PermissionDenied, std::string(path));
    inner().remove(path);
  }
  void replace(std::string_view from, std::string_view to) override {
    ++replaces;
    inner().replace(from, to);
  }

 private:
  static std::string lastName(std::string_view path) {
    // Both separators are needed because the interpreter joins with a backslash even after a
    // folder given with "/": "/dwg\a.bmp" must give "a.bmp".
    size_t cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
  }

  class CountedSyncs final : public testing_support::ForwardingOutputFile {
   public:
    // The counter is held by reference and belongs to FaultyFiles, so the total survives the file,
    // but the file must not outlive FaultyFiles.
    CountedSyncs(std::unique_ptr<dos::OutputFile> inner, int& syncs) : ForwardingOutputFile(std::move(inner)), syncs_(syncs) {}
    void sync() override {
      ++syncs_;
      inner().sync();
    }

   private:
    int& syncs_;
  };

  // Takes the first byte, then the disk is full.
  class FullDisk final : public testing_support::ForwardingOutputFile {
   public:
    using ForwardingOutputFile::ForwardingOutputFile;
    void write(std::string_view bytes) override {
      // One byte really reaches the disk, so that the copy has a partial file to remove and not
      // merely an empty one.
      inner().write(bytes.substr(0, 1));
      throw dos::Error(dos::ErrorCode::DiskFull, path());
    }
  };
};

// The stick is drive A:, mapped to <temp>/stick; the installation folders lie beside it.
class Interpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"stick", "tmp", "dwg", "dat"}) fs::create_directories(dir.path() / folder);
    // The members, the host file system among them, are already built when this runs; no command
    // has run yet, so the mapping is in place for the first one.
    setEnvironment("DOS_DRIVE_A", stick().string());
  }
  // The environment belongs to the whole process, so a mapping left behind would point later tests
  // at a deleted folder.
  void TearDown() override { unsetEnvironment("DOS_DRIVE_A"); }

  fs::path stick() const { return dir.path() / "stick"; }
  std::string root() const { return dir.path().string(); }

  // Uses the default Command::flushed, true. A failed assertion here leaves only this helper, and
  // the test body goes on.
  void run(std::vector<std::string> words) { ASSERT_NO_THROW(shell->run(dos::Command{std::move(words)})); }

  // The lines of a listing file, each of which must end with CR LF.
  static std::vector<std::string> linesOf(const fs::path& path) {
    std::string bytes = readFile(path);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find("\r\n", start);
      // ASSERT cannot be used in a function that returns a value, hence EXPECT and a break.
      // Without the break, npos + 2 would wrap round and the loop would start again near the front
      // of the text.
      EXPECT_NE(end, std::string::npos) << "unterminated last line";
      if (end == std::string::npos) break;
      lines.push_back(bytes.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  static void setModified(const fs::path& path, int year, int month, int day, int hour, int minute) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    // -1 lets mktime work out daylight saving for that date, so the listing, which converts back
    // to local time, shows the same hour in summer and winter. Months count from 0 and years from
    // 1900 in std::tm.
    local.tm_isdst = -1;
    utimbuf times{std::mktime(&local), std::mktime(&local)};
    ASSERT_EQ(::utime(path.string().c_str(), &times), 0);
  }

  // The host names of a folder, in the order in which the file services list it.
  std::vector<std::string> hostOrder(const fs::path& folder) {
    std::vector<std::string> names;
    // Asks the host directly. The order depends on the file system, so tests look up the expected
    // line by name instead of assuming a sorted listing.
    for (const dos::DirEntry& entry : host->list(folder.string())) names.push_back(entry.hostName);
    return names;
  }

  // Reads the disk without the file services under test, and the set makes the comparison
  // independent of folder order. Subfolders and broken links are included, so leftovers of any
  // kind show up.
  std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }

  // The order of these members matters: files refers to *host, and shell refers to files, screen
  // and processes. They are destroyed in reverse, so the shell goes first and the temporary folder
  // last.
  TempDir dir;
  std::unique_ptr<dos::FileSystem> host = dos::makeHostFileSystem();
  FaultyFiles files{*host};
  RecordingScreen screen;
  RecordingProcesses processes;
  std::unique_ptr<dos::CommandInterpreter> shell = dos::makeCommandInterpreter(files, screen, processes);
};

// Five lines, so the first entry of a listing stands at index 5. Index 3 names the folder and is
// the one that tests for other folders check or replace.
const std::vector<std::string> kStickHeader = {
    "", " Volume in drive A has no label", " Volume Serial Number is 1E2F-3A4B", " Directory of A:\\", "",
};

// Covers the three shapes of the time column, morning, afternoon (21:05 as 9:05p) and midnight
// (0:00 as 12:00a), as well as an alias for a name that does not fit 8.3.
TEST_F(Interpreter, ListingHasDosColumnsInFolderOrder) {
  writeFile(stick() / "Optim1.txt", std::string(12345, 'x'));
  writeFile(stick() / "ab.txt", "ab");
  writeFile(stick() / "Optimization 2026.txt", "long");
  writeFile(stick() / "notes.doc", "doc");
  setModified(stick() / "Optim1.txt", 2026, 12, 24, 10, 30);
  setModified(stick() / "ab.txt", 2026, 1, 2, 21, 5);
  setModified(stick() / "Optimization 2026.txt", 2025, 7, 1, 0, 0);

  run({"dir", "A:\\*.txt", ">", root() + "/dat/lista.dat"});

  EXPECT_TRUE(screen.lines.empty());
  std::vector<std::string> lines = linesOf(dir.path() / "dat" / "lista.dat");
  // Five header lines, three matching files and two summary lines; notes.doc must not appear.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), kStickHeader);
  const std::map<std::string, std::string> expected = {
      {"Optim1.txt", "OPTIM1   TXT        12,345 12-24-26  10:30a"},
      {"ab.txt", "AB       TXT             2 01-02-26   9:05p"},
      {"Optimization 2026.txt", "OPTIMI~1 TXT             4 07-01-25  12:00a"},
  };
  std::vector<std::string> order = hostOrder(stick());
  // The pattern leaves this file out, so it has to go from the expected order too, or the indexes
  // after it would shift.
  order.erase(std::remove(order.begin(), order.end(), "notes.doc"), order.end());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(lines[5 + i], expected.at(order[i]));
  // The sum of the matching files alone: 12345 + 2 + 4 = 12351.
  EXPECT_EQ(lines[8], "        3 file(s)         12,351 bytes");
  EXPECT_EQ(lines[9], "                               0 bytes free");

  // Only the three file lines carry an extension in columns 10-12.
  size_t withExtension = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    // Column 10 is index 9. The length test comes first because substr throws when the line is
    // shorter than its start, as the empty header lines are.
    return line.size() >= 12 && line.substr(9, 3) == "TXT";
  });
  EXPECT_EQ(withExtension, 3u);
}

TEST_F(Interpreter, ListingOfAFolderShowsSubfoldersAndReplacesTheFile) {
  fs::create_directories(stick() / "_dwg");
  writeFile(stick() / "_dwg" / "a.bmp", "bmp");
  // Longer than the listing to come, so bytes left from the old contents would show as extra or
  // unterminated lines.
  writeFile(dir.path() / "dat" / "lista.dat", std::string(5000, 'z'));

  run({"DIR", "A:", ">", root() + "/dat/lista.dat"});
  std::vector<std::string> lines = linesOf(dir.path() / "dat" / "lista.dat");
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[3], " Directory of A:\\");
  // 27 characters cover the name (8), a blank, the extension (3), the size column (14) and a
  // blank, which leaves out the date that this test does not set.
  EXPECT_EQ(lines[5].substr(0, 27), "_DWG" + std::string(12, ' ') + "<DIR>" + std::string(6, ' '));
  // A folder counts as one of the "file(s)" but adds nothing to the bytes.
  EXPECT_EQ(lines[6], "        1 file(s)              0 bytes");

  // A folder named without a pattern is listed whole, under its name as given, in capitals.
  run({"dir", root() + "/Stick/_dwg", ">", root() + "/dat/lista.dat"});
  lines = linesOf(dir.path() / "dat" / "lista.dat");
  ASSERT_EQ(lines.size(), 8u);
  // The path has no drive letter, and the header then falls back to C.
  EXPECT_EQ(lines[1], " Volume in drive C has no label");
  // The folder was asked for as "Stick" though it is "stick" on the disk; the header repeats the
  // name as typed, only capitalised.
  EXPECT_EQ(lines[3], " Directory of " + dos::upperCase(root()) + "/STICK/_DWG");
  EXPECT_EQ(lines[5].substr(0, 27), "A        BMP             3 ");
  EXPECT_TRUE(screen.lines.empty());
}

// A folder without a match and a folder that does not exist must give the same answer, and neither
// gets a summary.
TEST_F(Interpreter, ListingWithoutMatchSaysFileNotFound) {
  writeFile(stick() / "a.txt", "a");
  std::vector<std::string> notFound = kStickHeader;
  notFound.push_back("File not found");
  for (const std::string listed : {"A:\\*.png", "A:\\NOFOLDER\\*.txt"}) {
    // Removing the previous listing makes sure that the one read below comes from this command.
    fs::remove(dir.path() / "dat" / "lista.dat");
    run({"dir", listed, ">", root() + "/dat/lista.dat"});
    std::vector<std::string> lines = linesOf(dir.path() / "dat" / "lista.dat");
    // Changes the shared expectation for good, which works because the missing folder is the last
    // case of the loop.
    if (listed == std::string("A:\\NOFOLDER\\*.txt")) notFound[3] = " Directory of A:\\NOFOLDER";
    EXPECT_EQ(lines, notFound) << listed;
  }
  EXPECT_TRUE(screen.lines.empty());
}

TEST_F(Interpreter, ListingWithoutRedirectionGoesToTheScreen) {
  writeFile(stick() / "a.txt", "a");
  // Drive letter and extension are in the other case than the mapping and the file, and both must
  // still be found.
  run({"dir", "a:\\*.TXT"});
  ASSERT_EQ(screen.lines.size(), 8u);
  EXPECT_EQ(screen.lines[3], " Directory of A:\\");
  EXPECT_EQ(screen.lines[5].substr(0, 12), "A        TXT");
}

TEST_F(Interpreter, CopiesOneFileOntoAFileName) {
  // The 1Ah after the line end is DOS's end-of-text mark; a byte-for-byte copy has to carry it
  // along instead of stopping there.
  std::string bytes = "line\r\n\x1A\x00\xFF tail";
  writeFile(stick() / "Optim1.txt", bytes);
  writeFile(dir.path() / "tmp" / "simia00.tmp", "old and longer than the new contents");
  run({"copy", "A:\\OPTIM1.txt", root() + "\\tmp\\simia00.tmp"});
  EXPECT_EQ(readFile(dir.path() / "tmp" / "simia00.tmp"), bytes);
  EXPECT_EQ(screen.lines, std::vector<std::string>{"        1 file(s) copied"});
}

TEST_F(Interpreter, CopiesOneFileIntoAFolderOverTheSameNameInAnotherCase) {
  fs::path inst = dir.path() / "inst";
  writeFile(dir.path() / "tmp" / "Kestul.exe", "new program");
  writeFile(inst / "KESTUL.EXE", "old program");
  run({"copy", root() + "\\tmp\\Kestul.exe", root() + "\\inst"});
  // On a host that tells case apart, a copy under its own spelling would stand beside the old
  // file. Just one name may remain, and it keeps the old spelling.
  EXPECT_EQ(namesIn(inst), std::set<std::string>{"KESTUL.EXE"});
  EXPECT_EQ(readFile(inst / "KESTUL.EXE"), "new program");
  EXPECT_EQ(screen.lines, std::vector<std::string>{"        1 file(s) copied"});

  // Into a folder without that file, the copy keeps the host name as it is.
  run({"copy", root() + "\\TMP\\KESTUL.EXE", root() + "\\dwg"});
  // The command spelled the source in capitals, yet the copy is called as the file is on the disk,
  // because the name comes from the folder entry and not from the command.
  EXPECT_EQ(namesIn(dir.path() / "dwg"), std::set<std::string>{"Kestul.exe"});
}

TEST_F(Interpreter, CopiesAPatternIntoAFolderGivenWithoutItsBackslash) {
  fs::path tmp = dir.path() / "tmp";
  fs::path dwg = dir.path() / "dwg";
  writeFile(tmp / "a.bmp", "new a");
  writeFile(tmp / "B.BMP", "b");
  writeFile(tmp / "Long drawing.bmp", "long");
  writeFile(tmp / "c.png", "png");
  writeFile(dwg / "a.bmp", "old a, to be replaced");

  std::string tmpText = root() + "\\tmp\\";
  run({"Copy", tmpText + "*.bmp", root() + "\\dwg"});

  // Names that fit 8.3 keep their host spelling, while "Long drawing.bmp" arrives under its alias.
  EXPECT_EQ(namesIn(dwg), (std::set<std::string>{"a.bmp", "B.BMP", "LONGDR~1.BMP"}));
  EXPECT_EQ(readFile(dwg / "a.bmp"), "new a");
  EXPECT_EQ(readFile(dwg / "LONGDR~1.BMP"), "long");
  ASSERT_EQ(screen.lines.size(), 4u);
  // Each copied file is named as its folder was given, in the host's separators.
  const std::string shown = dos::displayPath(tmpText);
  // The screen shows short names in capitals even where the copy keeps small letters. A set is
  // compared because the order of the matches is the folder's.
  EXPECT_EQ(std::set<std::string>(screen.lines.begin(), screen.lines.begin() + 3),
            (std::set<std::string>{shown + "A.BMP", shown + "B.BMP", shown + "LONGDR~1.BMP"}));
  EXPECT_EQ(screen.lines[3], "        3 file(s) copied");
}

// Covers a missing file, a pattern without a match, and a file copied onto itself, once through
// its folder and once through another spelling of its path. In each case the count of 0 still
// closes the output.
TEST_F(Interpreter, CopyComplainsAndCopiesNothing) {
  writeFile(stick() / "optim1.txt", "x");
  const struct {
    std::vector<std::string> words;
    std::string complaint;
  } cases[] = {
      {{"copy", "A:\\MISSING.TXT", root() + "/tmp"}, "File not found - A:\\MISSING.TXT"},
      {{"copy", "A:\\*.zip", root() + "/tmp"}, "File not found - A:\\*.zip"},
      {{"copy", "A:\\OPTIM1.TXT", "A:"}, "File cannot be copied onto itself"},
      {{"copy", "A:\\OPTIM1.TXT", root() + "/Stick/Optim1.TXT"}, "File cannot be copied onto itself"},
  };
  for (const auto& c : cases) {
    screen.lines.clear();
    run(c.words);
    EXPECT_EQ(screen.lines, (std::vector<std::string>{c.complaint, "        0 file(s) copied"})) << c.words[1];
  }
  // Opening the file for output would have emptied it, so this shows that the comparison of source
  // and destination comes before any opening.
  EXPECT_EQ(readFile(stick() / "optim1.txt"), "x");
  EXPECT_TRUE(namesIn(dir.path() / "tmp").empty());
}

TEST_F(Interpreter, FailedWriteLeavesNoPartialFileAndTheOthersGoOn) {
  writeFile(stick() / "a.bmp", "aaaa");
  writeFile(stick() / "b.bmp", "bbbb");
  files.fullDiskOn = "a.bmp.$$$";  // the copy is written beside its name, then moved into place
  run({"copy", "A:\\*.bmp", root() + "/dwg"});
  // Neither a.bmp nor a.bmp.$$$ may be left from the failed copy.
  EXPECT_EQ(namesIn(dir.path() / "dwg"), std::set<std::string>{"b.bmp"});
  EXPECT_EQ(readFile(dir.path() / "dwg" / "b.bmp"), "bbbb");
  // The write failed on a.bmp.$$$, but the complaint must name a.bmp. It is searched for because
  // its place among the lines depends on the folder's order.
  EXPECT_NE(std::find(screen.lines.begin(), screen.lines.end(),
                      // the host path with the host's separators, though the program wrote "/dwg\\a.bmp"
                      "Insufficient disk space - " + (fs::path(root()) / "dwg" / "a.bmp").make_preferred().string()),
            screen.lines.end());
  EXPECT_EQ(screen.lines.back(), "        1 file(s) copied");
}

TEST_F(Interpreter, CopyOntoAnExistingFileReplacesItWholeOrNotAtAll) {
  fs::path dwg = dir.path() / "dwg";
  writeFile(stick() / "a.bmp", "new drawing");
  writeFile(dwg / "a.bmp", "old drawing");
  files.fullDiskOn = "a.bmp.$$$";  // the copy being written beside the old file
  run({"copy", "A:\\a.bmp", root() + "/dwg"});
  // The failure hit the file beside it, so the old drawing was never opened for writing.
  EXPECT_EQ(readFile(dwg / "a.bmp"), "old drawing");
  EXPECT_EQ(namesIn(dwg), std::set<std::string>{"a.bmp"});
  EXPECT_EQ(screen.lines.back(), "        0 file(s) copied");

  // The same command without the fault shows that the failed attempt left nothing that stands in
  // the way of a second one.
  files.fullDiskOn.clear();
  run({"copy", "A:\\a.bmp", root() + "/dwg"});
  EXPECT_EQ(readFile(dwg / "a.bmp"), "new drawing");
  EXPECT_EQ(namesIn(dwg), std::set<std::string>{"a.bmp"});
}

// A copy stands on the disk itself when the command ends, under its name: written beside it and moved
// into place by a replace, which flushes it and its folder. A working copy (Command::flushed false) is
// written in place and not waited for unless it replaces a file.
TEST_F(Interpreter, ACopyIsMovedIntoPlaceFlushedAndAWorkingCopyOnlyWhenItReplacesAFile) {
  const struct {
    bool flushed;
    bool replacing;
    // Expected to be 0 in every case: the copy leaves the flushing to replace and never calls
    // sync() itself.
    int syncs;
    int replaces;
  } cases[] = {
      {true, false, 0, 1},
      {true, true, 0, 1},
      {false, false, 0, 0},
      {false, true, 0, 1},
  };
  fs::path dwg = dir.path() / "dwg";
  writeFile(stick() / "a.bmp", "new drawing");
  for (const auto& c : cases) {
    // Clears the result of the case before, so that "replacing" alone decides whether a
    // destination exists. Removing a file that is not there is no error.
    fs::remove(dwg / "a.bmp");
    if (c.replacing) writeFile(dwg / "a.bmp", "old drawing");
    files.syncs = files.replaces = 0;
    dos::Command command{{"copy", "A:\\a.bmp", root() + "/dwg"}};
    command.flushed = c.flushed;
    // Calls the shell directly because the run() helper cannot pass the flushed setting.
    shell->run(command);
    // The two values name the failing case: "01" is an unflushed copy that replaces a file.
    EXPECT_EQ(readFile(dwg / "a.bmp"), "new drawing") << c.flushed << c.replacing;
    EXPECT_EQ(namesIn(dwg), std::set<std::string>{"a.bmp"}) << c.flushed << c.replacing;
    EXPECT_EQ(files.syncs, c.syncs) << c.flushed << c.replacing;
    EXPECT_EQ(files.replaces, c.replaces) << c.flushed << c.replacing;
  }
  EXPECT_EQ(screen.lines.back(), "        1 file(s) copied");
}

#ifndef _WIN32
TEST_F(Interpreter, CopyKeepsTheSourcesPermissionBits) {
  fs::path inst = dir.path() / "inst";
  writeFile(dir.path() / "tmp" / "kestul", "new program");
  writeFile(inst / "kestul", "old program");
  fs::permissions(dir.path() / "tmp" / "kestul", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  // Differs from the source's bits on purpose: the replaced file's own permissions must not
  // survive the copy.
  fs::permissions(inst / "kestul", fs::perms::owner_read | fs::perms::owner_write);
  run({"copy", root() + "/tmp/kestul", root() + "/inst"});  // over an existing file
  run({"copy", root() + "/tmp/kestul", root() + "/dwg"});   // a new file
  for (const fs::path& copied : {inst / "kestul", dir.path() / "dwg" / "kestul"}) {
    EXPECT_EQ(readFile(copied), "new program");
    EXPECT_EQ(fs::status(copied).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec) << copied;
  }
}
#endif

#ifndef _WIN32
// An entry that is no regular file (a FIFO, a device, a socket, a link to nothing, links in a circle) is
// listed on a line of its own that names it and carries no capital extension, so that no reader takes
// it for a file of its extension; a pattern never copies or deletes it, and naming it copies nothing
// and waits for nothing.
TEST_F(Interpreter, EntriesThatAreNoFilesAreListedApartAndNeverCopiedOrDeleted) {
  writeFile(stick() / "plain.txt", "plain");
  // Reading a FIFO that has no writer blocks, so a copy that opened it in the ordinary way would
  // hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((stick() / "fifo.txt").c_str(), 0600), 0);
  // The link leads to a device that never runs out of bytes, without the privileges that making a
  // device node would take.
  fs::create_symlink("/dev/zero", stick() / "zero.txt");
  fs::create_symlink(dir.path() / "nowhere", stick() / "lost.txt");
  // The link names itself, the shortest possible circle.
  fs::create_symlink("loop.txt", stick() / "loop.txt");
  // A link to a regular file counts as that file, so it is listed with the target's 5 bytes and is
  // copied and deleted like one.
  fs::create_symlink("plain.txt", stick() / "link.txt");
  const std::map<std::string, std::string> expected = {
      {"plain.txt", "PLAIN    TXT             5 "}, {"link.txt", "LINK     TXT             5 "},
      {"fifo.txt", "FIFO     txt   <DEVICE>    "},  {"zero.txt", "ZERO     txt   <DEVICE>    "},
      {"lost.txt", "LOST     txt   <BROKEN>    "},  {"loop.txt", "LOOP     txt    <LOOP>     "},
  };

  run({"dir", "A:\\*.txt", ">", root() + "/dat/lista.dat"});
  std::vector<std::string> lines = linesOf(dir.path() / "dat" / "lista.dat");
  // Five header lines, six entries and two summary lines.
  ASSERT_EQ(lines.size(), 5 + expected.size() + 2);
  std::vector<std::string> order = hostOrder(stick());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(lines[5 + i].substr(0, 27), expected.at(order[i])) << order[i];
  // The two are plain.txt and link.txt; the other four show "txt" in small letters.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.size() >= 12 && line.substr(9, 3) == "TXT"; }),
            2);

  run({"copy", "A:\\*.txt", root() + "/tmp"});
  EXPECT_EQ(namesIn(dir.path() / "tmp"), (std::set<std::string>{"plain.txt", "link.txt"}));
  // Named without a wildcard, these go past the filter of the pattern search. The source is opened
  // before the destination, so a refused one must leave no copy.txt.
  for (const char* name : {"A:\\FIFO.TXT", "A:\\ZERO.TXT", "A:\\LOST.TXT", "A:\\LOOP.TXT"})
    run({"copy", name, root() + "/tmp/copy.txt"});
  EXPECT_FALSE(fs::exists(dir.path() / "tmp" / "copy.txt"));

  run({"del", "A:\\*.txt"});
  // The matches are collected before the first delete, so the link still goes even when the file
  // it points to was removed just before it.
  EXPECT_EQ(namesIn(stick()), (std::set<std::string>{"fifo.txt", "zero.txt", "lost.txt", "loop.txt"}));
}
#endif

TEST_F(Interpreter, DeletesExactlyTheMatchingFiles) {
  fs::path work = dir.path() / "work";
  fs::create_directories(work / "xyz.zip");  // a folder is never deleted
  // Three question marks also match shorter names: a, ab and ABC go, abcd has one letter too many,
  // and abc.txt has another extension.
  for (const char* name : {"a.zip", "ab.zip", "ABC.ZIP", "abcd.zip", "abc.txt"}) writeFile(stick() / name, "z");
  // "sorpa" has no extension and is still matched by "sorpa*.*". The last two names miss the
  // pattern by one letter at the front or the end.
  for (const char* name : {"SORPA043.EXE", "sorpa", "sorpathm.tmp", "xsorpa.exe", "sorp.exe"})
    writeFile(work / name, "s");

  run({"del", "A:\\???.zip"});
  EXPECT_EQ(namesIn(stick()), (std::set<std::string>{"abcd.zip", "abc.txt"}));

  // Without a folder the pattern addresses the current folder.
  fs::path before = fs::current_path();
  fs::current_path(work);
  run({"DEL", "sorpa*.*"});
  // The current folder belongs to the process, so it is put back before anything is checked.
  fs::current_path(before);
  EXPECT_EQ(namesIn(work), (std::set<std::string>{"xyz.zip", "xsorpa.exe", "sorp.exe"}));
  EXPECT_TRUE(screen.lines.empty());
}

TEST_F(Interpreter, DeleteComplaints) {
  writeFile(stick() / "a.bmp", "a");
  writeFile(stick() / "b.bmp", "b");
  writeFile(stick() / "c.bmp", "c");
  // One refused file in the middle of the pattern: the other two must still go, and the complaint
  // shows the short name with the folder as it was typed.
  files.lockedFile = "b.bmp";
  run({"del", "A:\\*.bmp"});
  EXPECT_EQ(namesIn(stick()), std::set<std::string>{"b.bmp"});
  EXPECT_EQ(screen.lines, std::vector<std::string>{"Access denied - A:\\B.BMP"});

  screen.lines.clear();
  run({"del", "A:\\*.png"});
  run({"del", "A:\\01.VEL"});
  run({"del", root() + "/nofolder/*.bmp"});
  // The same line answers a pattern without a match, a plain name that is missing, and a folder
  // that does not exist.
  EXPECT_EQ(screen.lines, (std::vector<std::string>{"File not found", "File not found", "File not found"}));
}

TEST_F(Interpreter, DeletesOneFileByNameInAnyCase) {
  writeFile(stick() / "01.vel", "1");
  writeFile(stick() / "02.vel", "2");
  run({"del", "A:\\01.VEL"});
  // The neighbour that differs in one digit must stay.
  EXPECT_EQ(namesIn(stick()), std::set<std::string>{"02.vel"});
  EXPECT_TRUE(screen.lines.empty());
}

TEST_F(Interpreter, RenamesWithinTheFilesFolder) {
  writeFile(stick() / "02.vel", "two");
  run({"ren", "A:\\02.VEL", "01.vel"});
  // The new name takes the spelling given in the command and stays in the source's folder, though
  // the second word names no folder.
  EXPECT_EQ(namesIn(stick()), std::set<std::string>{"01.vel"});
  EXPECT_EQ(readFile(stick() / "01.vel"), "two");
  EXPECT_TRUE(screen.lines.empty());
}

TEST_F(Interpreter, RenameOntoAnExistingNameChangesNothing) {
  writeFile(stick() / "01.vel", "one");
  writeFile(stick() / "02.vel", "two");
  // "01.VEL" differs from the existing name only in case, which a case-sensitive host would accept
  // as a new file. It must count as a duplicate.
  run({"ren", "A:\\02.vel", "01.VEL"});
  run({"ren", "A:\\03.vel", "04.vel"});
  EXPECT_EQ(readFile(stick() / "01.vel"), "one");
  EXPECT_EQ(readFile(stick() / "02.vel"), "two");
  EXPECT_EQ(namesIn(stick()), (std::set<std::string>{"01.vel", "02.vel"}));
  // A taken new name and a missing source share one message, as its wording says.
  EXPECT_EQ(screen.lines, (std::vector<std::string>{"Duplicate file name or file not found",
                                                    "Duplicate file name or file not found"}));
}

TEST_F(Interpreter, RunsAProgramWithItsWordsAsGiven) {
  writeFile(stick() / "pictview.exe", "");
  run({"A:\\PICTVIEW.EXE", "A:\\*.bmp", "-w", "--o", "C:\\My Folder\\"});
  // The program word is resolved to its host path, while the arguments stay as typed: the pattern
  // is not expanded and the DOS paths are not translated.
  EXPECT_EQ(processes.ran,
            std::vector<std::string>{(stick() / "pictview.exe").string() + " A:\\*.bmp -w --o C:\\My Folder\\"});
  EXPECT_TRUE(screen.lines.empty());
}

TEST_F(Interpreter, MissingProgramIsABadCommand) {
  run({"A:\\PLIMSO.EXE"});
  run({"B:\\PLIMSO.EXE"});  // a drive mapped nowhere
  run({root() + "/tmp"});   // a folder is no program
  EXPECT_TRUE(processes.ran.empty());
  // One identical line for each of the three: a missing file, a drive without a mapping and a
  // folder.
  EXPECT_EQ(screen.lines, std::vector<std::string>(3, "Bad command or file name"));
}

TEST_F(Interpreter, AFailingCommandOnlyComplains) {
  writeFile(stick() / "a.txt", "a");
  // The output file is opened before the folder is listed, so this fails with one complaint and no
  // listing on the screen.
  run({"dir", "A:\\*.txt", ">", root() + "/nofolder/lista.dat"});
  run({"copy", "A:\\a.txt", "B:\\a.txt"});
  run({"copy", "A:\\a.txt", root() + "/nofolder/a.txt"});
  run({"ren", "A:\\a.txt"});
  run({"del"});
#ifdef _WIN32
  // B: is a drive of the host itself, not one left unmapped: the copy runs and counts what it copied.
  ASSERT_EQ(screen.lines.size(), 7u);
  EXPECT_EQ(screen.lines[2], "        0 file(s) copied");
  // Drops the extra count line, so that the expectations below hold for both hosts.
  screen.lines.erase(screen.lines.begin() + 2);
#else
  ASSERT_EQ(screen.lines.size(), 6u);
#endif
  // The host paths with the host's separators, though the commands were given "/".
  const fs::path missing = fs::path(root()) / "nofolder";
  EXPECT_EQ(screen.lines[0], "Path not found - " + (missing / "lista.dat").make_preferred().string());
  // No count follows this one: the error comes from asking whether the destination is a folder,
  // escapes copy and is printed by the interpreter. The next copy fails inside the loop over its
  // files, so its count of 0 does appear.
  EXPECT_EQ(screen.lines[1], "Path not found - B:\\a.txt");
  EXPECT_EQ(screen.lines[2], "Path not found - " + (missing / "a.txt").make_preferred().string());
  EXPECT_EQ(screen.lines[3], "        0 file(s) copied");
  EXPECT_EQ(screen.lines[4], "Required parameter missing");
  EXPECT_EQ(screen.lines[5], "Required parameter missing");
}

}  // namespace
