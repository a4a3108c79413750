// Damaged installations, odd sticks and hand-edited files: each ends in one line naming the file and
// the fault (or, where the program is meant to go on, goes on), and nothing that was there is lost.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "common/installation_files.h"
#include "import/import_cycle.h"
#include "platform/dos/command_interpreter.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "platform/dos/forwarding_files.h"
#include "platform/dos/host_files.h"
#include "support/in_process.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

// Every file of the installation and the stick, with its bytes: what must still be there. The lock
// file is left out: the first run of either program creates it, empty, and it stays for good.
std::map<std::string, std::string> installationSnapshot(const fs::path& root) {
  std::map<std::string, std::string> files = snapshot(root);
  std::erase_if(files, [](const auto& entry) { return fs::path(entry.first).filename() == suite::file::kLock; });
  return files;
}

// Files of `before` that are gone or changed, less those the run is meant to rewrite or use up.
std::vector<std::string> lost(const std::map<std::string, std::string>& before, const fs::path& root,
                              const std::vector<std::string>& mayChange) {
  std::vector<std::string> missing;
  for (const auto& [name, bytes] : before) {
    if (std::find(mayChange.begin(), mayChange.end(), name) != mayChange.end()) continue;
    const fs::path path = root / name;
    if (!fs::exists(path) || readFile(path) != bytes) missing.push_back(name);
  }
  return missing;
}

RunResult runKestul(const TempInstallation& inst) {
  return runBinary(KESTUL_BINARY, {}, inst.work(), {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}});
}

void addPrograms(const TempInstallation& inst) {
  writeScript(inst.install() / "plimso.exe", "exit 0\n");
  writeScript(inst.install() / "vardo.exe", "exit 0\n");
}

// Archive fields "0", "1", ... one to a line, as the append writes them.
std::string numberedFields(int count) {
  std::string bytes;
  for (int n = 0; n < count; ++n) bytes += record({std::to_string(n)});
  return bytes;
}

const std::vector<std::string> kRewritten = {"inst/_dat/lista.dat", "inst/_dat/parambas.dat"};

TEST(BadInput, KestulStopsWithOneLineNamingTheFileAndTheFaultAndLosesNothing) {
  struct Case {
    const char* name;
    std::function<void(TempInstallation&)> prepare;
    int status;  // 0: the run goes on to the end
    std::string file;     // what the error line names, relative to the temporary root ("" for none)
    std::string fault;    // a part of the error line
    std::vector<std::string> mayChange;  // files the run may rewrite or delete, beyond kRewritten
  };
  const std::string job = exportLine("KITCHEN");
  const std::vector<Case> cases = {
      {"missing path.dat", [](TempInstallation& i) { fs::remove(i.work() / "path.dat"); }, 53, "", "File not found: path.dat",
       {}},
      {"empty path.dat", [](TempInstallation& i) { writeFile(i.work() / "path.dat", ""); }, 62, "",
       "Input past end of file: path.dat", {}},
      {"path.dat naming a folder that is not there",
       [](TempInstallation& i) { writeFile(i.work() / "path.dat", record({(i.root() / "nowhere" / "").string()})); }, 76,
       "nowhere/_dat/kleidoma.lck", "which has no _dat folder", {}},
      {"missing parambas.dat", [](TempInstallation& i) { fs::remove(i.dat() / "parambas.dat"); }, 53,
       "inst/_dat/parambas.dat", "File not found", {}},
      {"last parameter record of two fields",
       [](TempInstallation& i) {
         writeFile(i.dat() / "parambas.dat", record({"diefth", i.stickText(), ""}) + record({"kodtem", "0"}));
         writeFile(i.stick() / "kitchen.txt", exportLine("KITCHEN"));
       },
       62, "inst/_dat/parambas.dat", "Input past end of file", {}},
      {"archive of 40 fields",
       [&](TempInstallation& i) {
         writeFile(i.dat() / "alakopa.dat", numberedFields(40));
         writeFile(i.stick() / "kitchen.txt", job);
       },
       62, "inst/_dat/alakopa.dat", "Input past end of file", {"inst/_tmp/simia00.tmp"}},
      {"an end-of-file mark more than 128 bytes before the archive's end",
       [&](TempInstallation& i) {
         const std::string bytes = numberedFields(66);
         writeFile(i.dat() / "alakopa.dat", bytes.substr(0, 100) + '\x1A' + bytes.substr(100));
         writeFile(i.stick() / "kitchen.txt", job);
       },
       62, "inst/_dat/alakopa.dat", "an end-of-file mark (1Ah) at byte offset 100 of ", {}},
      {"a rollback journal of the older form beside an archive",
       [&](TempInstallation& i) {
         writeFile(i.dat() / "alakopa.dat", numberedFields(90000));
         writeFile(i.dat() / "alakopa.jnl", record({"open", "0"}));
         writeFile(i.stick() / "kitchen.txt", job);
       },
       62, "inst/_dat/alakopa.jnl", "the archive journal is damaged", {}},
      {"export file of zero bytes",
       [](TempInstallation& i) { writeFile(i.stick() / "empty.txt", ""); }, 62, "inst/_tmp/simia02.tmp",
       "(while processing " + (fs::temp_directory_path() / "").string(), {}},
      {"binary garbage as an export file",
       [](TempInstallation& i) {
         std::string garbage;
         for (int n = 0; n < 4096; ++n) garbage += static_cast<char>((n * 167 + 13) % 256);
         writeFile(i.stick() / "garbage.txt", garbage);
       },
       0, "", "", {"stick/garbage.txt"}},
      {"names that are not 8.3 names",
       [&](TempInstallation& i) {
         writeFile(i.stick() / "Kitchen order 2026.txt", job);
         writeFile(i.stick() / "plan.text", "not an optimization");
       },
       0, "", "", {"stick/Kitchen order 2026.txt"}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempInstallation inst;
    addPrograms(inst);
    c.prepare(inst);
    const auto before = installationSnapshot(inst.root());
    RunResult result = runKestul(inst);
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    if (c.status != 0) {
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_NE(result.err.find(c.fault), std::string::npos) << result.err;
      if (!c.file.empty()) {
        EXPECT_NE(result.err.find((inst.root() / c.file).make_preferred().string()), std::string::npos) << result.err;
      }
    } else {
      EXPECT_EQ(result.err, "");
    }
    std::vector<std::string> mayChange = kRewritten;
    mayChange.insert(mayChange.end(), c.mayChange.begin(), c.mayChange.end());
    EXPECT_EQ(lost(before, inst.root(), mayChange), std::vector<std::string>{});
  }
}

TEST(BadInput, AFileWithALongNameIsImportedUnderItsAliasAndOtherExtensionsStay) {
  TempInstallation inst;
  addPrograms(inst);
  writeFile(inst.stick() / "Kitchen order 2026.txt", exportLine("KITCHEN"));
  writeFile(inst.stick() / "plan.text", "not an optimization");
  RunResult result = runKestul(inst);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(inst.param("arxnam"), "KITCHE~1.txt");
  EXPECT_FALSE(fs::exists(inst.stick() / "Kitchen order 2026.txt"));
  EXPECT_TRUE(fs::exists(inst.stick() / "plan.text"));
  EXPECT_TRUE(fs::exists(inst.dat() / "alakopa.dat"));
}

// The built import on sticks that used to lose drawings or block every later run.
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
  void setParam(const std::string& key, const std::string& value) {
    inst.writeParams(inst.defaultParamsWith({{key, value}}));
  }
  void drawings(int count) const {
    RunResult made = runBinary(std::string(TOOLS_BINARY_DIR) + "/sample_drawings/sample_drawings",
                               {"--dir", inst.stick().string(), "--count", std::to_string(count), "--format", "png"},
                               inst.root());
    ASSERT_EQ(made.exitStatus, 0) << made.err;
  }
  RunResult run(std::map<std::string, std::string> env = {}) const {
    env.emplace("DOS_SCREEN", "plain");
    env.emplace("DOS_DELAYS", "0");
    return runBinary(KESTUL_BINARY, {}, inst.work(), env);
  }
  fs::path ranLog() const { return inst.root() / "ran.log"; }
  std::string ran() const { return fs::exists(ranLog()) ? readFile(ranLog()) : std::string(); }
  size_t archiveLines() const {
    if (!fs::exists(inst.dat() / "alakopa.dat")) return 0;
    std::string bytes = readFile(inst.dat() / "alakopa.dat");
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  }
  static std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
    return found;
  }

  TempInstallation inst;
};

TEST(BadInput, ADrawingThatCannotBeTakenOverStaysOnTheStickNamedAndEveryRunGoesOn) {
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
         writeFile(s.inst.stick() / "broken.png", "not a picture");
       },
       {"broken.png"}, {"win1.bmp"}},
      {"no converter",
       [](Site& s) {
         s.drawings(2);
         fs::remove(s.inst.install() / "pictview.exe");
       },
       {"win1.png", "win2.png"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Site site;
    c.prepare(site);
    writeFile(site.inst.stick() / "kitchen.txt", exportLine("KITCHEN"));
    // The next run tries again and ends the same way: nothing stops or blocks it.
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      RunResult result = site.run();
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_NE(result.out.find(kConvertingDrawings), std::string::npos);
      for (const std::string& kept : c.kept) {
        std::string dosName = kept;
        for (char& ch : dosName) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_NE(result.out.find(" Το σχέδιο " + site.inst.stickText() + dosName + " δεν μεταφέρθηκε, μένει στο stick."),
                  std::string::npos)
            << result.out;
      }
      EXPECT_EQ(site.names(site.inst.stick()), c.kept);
      EXPECT_EQ(site.names(site.inst.dwg()), c.takenOver);
    }
    EXPECT_EQ(site.archiveLines(), 33u);
    EXPECT_EQ(site.ran(), "plimso\nvardo\nvardo\n");
  }
}

#ifndef _WIN32
// A socket made at `path` (its file stays when the socket is closed).
void makeSocket(const fs::path& path) {
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  ASSERT_LT(text.size(), sizeof address.sun_path);
  std::copy(text.begin(), text.end(), address.sun_path);
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(socket);
}
#endif

// An entry that is no file (a folder, a link to a folder; a FIFO, a device, a socket, a link to nothing,
// links in a circle) is never taken, not as an export nor as a drawing: no open of it waits or reads
// without end, it is named on the screen and in the log, it stays where it is, and it blocks nothing.
TEST(BadInput, AnEntryThatIsNoFileIsNeverTakenForAnExportOrADrawingAndBlocksNothing) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& stick, const fs::path& elsewhere)> prepare;
    std::string entry;         // the entry's host name on the stick
    std::string listedLine;    // its line in the last listing (the .png one), "" when not listed there
    std::string noFile;        // what the log says it is, "" for a folder (which is not named)
    bool besideADrawing = false;  // a drawing to take over lies beside it
  };
  const std::vector<Case> cases = {
      {"a folder named like an export, holding files",
       [](const fs::path& stick, const fs::path&) {
         fs::create_directories(stick / "OLD.TXT");
         writeFile(stick / "OLD.TXT" / "inner.txt", exportLine("KITCHEN"));
       },
       "OLD.TXT", "", ""},
      {"a link to a folder, named like an export",
       [](const fs::path& stick, const fs::path& elsewhere) {
         fs::create_directories(elsewhere / "target");
         writeFile(elsewhere / "target" / "inner.txt", exportLine("KITCHEN"));
         fs::create_directory_symlink(elsewhere / "target", stick / "LINK.TXT");
       },
       "LINK.TXT", "", ""},
      {"a folder named like a drawing",
       [](const fs::path& stick, const fs::path&) {
         fs::create_directories(stick / "PICS.PNG");
         writeFile(stick / "PICS.PNG" / "inner.png", "x");
       },
       "PICS.PNG", "PICS     PNG    <DIR>", ""},
#ifndef _WIN32
      {"a link to a device named like an export",
       [](const fs::path& stick, const fs::path&) { fs::create_symlink("/dev/zero", stick / "ZERO.TXT"); }, "ZERO.TXT",
       "", "a FIFO, a device or a socket"},
      {"a FIFO named like an export",
       [](const fs::path& stick, const fs::path&) { ASSERT_EQ(::mkfifo((stick / "FIFO.TXT").c_str(), 0600), 0); },
       "FIFO.TXT", "", "a FIFO, a device or a socket"},
      {"a socket named like an export", [](const fs::path& stick, const fs::path&) { makeSocket(stick / "SOCK.TXT"); },
       "SOCK.TXT", "", "a FIFO, a device or a socket"},
      {"a link to nothing named like an export",
       [](const fs::path& stick, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "gone", stick / "LOST.TXT"); },
       "LOST.TXT", "", "a link to nothing"},
      {"links in a circle named like an export",
       [](const fs::path& stick, const fs::path&) {
         fs::create_symlink("LOOP2.TXT", stick / "LOOP.TXT");
         fs::create_symlink("LOOP.TXT", stick / "LOOP2.TXT");
       },
       "LOOP.TXT", "", "links that lead round in a circle"},
      {"a link to a device named like a drawing",
       [](const fs::path& stick, const fs::path&) { fs::create_symlink("/dev/zero", stick / "ZERO.PNG"); }, "ZERO.PNG",
       "ZERO     png   <DEVICE>", "a FIFO, a device or a socket"},
      {"a FIFO named like a drawing, beside a drawing",
       [](const fs::path& stick, const fs::path&) { ASSERT_EQ(::mkfifo((stick / "FIFO.PNG").c_str(), 0600), 0); },
       "FIFO.PNG", "FIFO     png   <DEVICE>", "a FIFO, a device or a socket", true},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    if (std::string(c.name).find("link") != std::string::npos) continue;  // links need privileges there
#endif
    Site site;
    TempDir elsewhere;
    c.prepare(site.inst.stick(), elsewhere.path());
    if (c.besideADrawing) site.drawings(1);
    writeFile(site.inst.stick() / "kitchen.txt", exportLine("KITCHEN"));
    const auto before = installationSnapshot(site.inst.stick());
    RunResult first = site.run();
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(site.archiveLines(), 33u);
    // The export (and the drawing) taken, and the entry left as it was, with what it holds.
    auto left = before;
    left.erase("kitchen.txt");
    left.erase("win1.png");
    EXPECT_EQ(installationSnapshot(site.inst.stick()), left);
    EXPECT_TRUE(fs::exists(fs::symlink_status(site.inst.stick() / c.entry)));
    EXPECT_EQ(first.out.find(kConvertingDrawings) != std::string::npos, c.besideADrawing) << first.out;
    EXPECT_EQ(site.names(site.inst.dwg()), c.besideADrawing ? std::set<std::string>{"win1.bmp"} : std::set<std::string>{});
    if (!c.listedLine.empty()) {
      const std::string listing = readFile(site.inst.dat() / "lista.dat");
      EXPECT_NE(listing.find("\r\n" + c.listedLine), std::string::npos) << listing;
    }
    // Named on the screen and in the log, once in a run, unless it is a folder.
    const std::string named = " Το " + site.inst.stickText() + c.entry + " δεν είναι αρχείο, μένει στο stick.\n";
    const std::string logged = "stick: " + site.inst.stickText() + c.entry + " is no file (" + c.noFile + ")";
    const std::string log = readFile(site.inst.dat() / "kestul.log");
    auto count = [](const std::string& text, const std::string& part) {
      size_t n = 0;
      for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count(first.out, named), c.noFile.empty() ? 0u : 1u) << first.out;
    EXPECT_EQ(count(log, logged), c.noFile.empty() ? 0u : 1u) << log;
    // The _tmp folder holds what one small export leaves there, however the entry reads.
    uint64_t tmpBytes = 0;
    for (const auto& entry : fs::directory_iterator(site.inst.tmp())) tmpBytes += fs::file_size(entry.path());
    EXPECT_LT(tmpBytes, 1u << 20);

    RunResult second = site.run();
    EXPECT_EQ(second.exitStatus, 0) << second.err;
    EXPECT_NE(second.out.find(kNothingFound), std::string::npos);
    EXPECT_EQ(site.archiveLines(), 33u);
    EXPECT_EQ(site.ran(), "plimso\nvardo\nvardo\n");
  }
}

TEST(BadInput, AStickFolderThatCannotBeReachedStopsAtTheFirstListingAndChangesNothing) {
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
      shown = site.inst.stickText();
    } else {
      site.setParam("diefth", c.diefth);
    }
    const auto before = installationSnapshot(site.inst.root());
    RunResult result = site.run(c.env);
    EXPECT_EQ(result.exitStatus, 76) << result.err;
    EXPECT_EQ(result.err, "Path not found: " + shown +
                              " (the stick folder \"diefth\" cannot be reached: the stick may not be in)\n");
    // Nothing changes but the import log, which tells of the stop.
    auto after = installationSnapshot(site.inst.root());
    EXPECT_NE(after["inst/_dat/kestul.log"].find(" end: stopped by Path not found: "), std::string::npos);
    after.erase("inst/_dat/kestul.log");
    EXPECT_EQ(after, before);
    EXPECT_FALSE(fs::exists(site.inst.dat() / "lista.dat"));
    EXPECT_EQ(site.ran(), "");
  }
}

TEST(BadInput, ErrorsNameWhatActuallyFailed) {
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
      // The writes before the copy-in: the import log's start line, the listing, the record that makes
      // sure simia00.tmp exists.
      {"a full disk during the copy-in", [](Site&) {}, {{"DOS_FAULT_DISK_FULL_AT", "4"}}, true, 61,
       "Disk full: <inst>_tmp" + std::string(1, fs::path::preferred_separator) + "simia00.tmp",
       "(copying <stick>KITCHEN.txt in; it stays on the stick)"},
      // The listing is the second write: a full disk under it is no empty stick, and nothing is done.
      {"a full disk under the listing", [](Site&) {}, {{"DOS_FAULT_DISK_FULL_AT", "2"}}, true, 61,
       "Disk full: <inst>_dat" + std::string(1, fs::path::preferred_separator) + "lista.dat",
       "(the folder listing could not be written)"},
      {"no \"arxnam\" in parambas.dat",
       [](Site& s) {
         s.inst.writeParams(s.inst.defaultParamsWith({{"arxnam", std::nullopt}}));
       },
       {}, false, 62, "Input past end of file: <inst>_dat" + std::string(1, fs::path::preferred_separator) + "parambas.dat",
       "\"arxnam\", which names the stick file being imported, is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifndef SUITE_FAULT_INJECTION
    if (c.needsFaults) continue;
#endif
    Site site;
    c.prepare(site);
    writeFile(site.inst.stick() / "kitchen.txt", exportLine("KITCHEN"));
    RunResult result = site.run(c.env);
    auto filled = [&](std::string text) {
      for (auto [mark, value] : {std::pair<std::string, std::string>{"<inst>", site.inst.installText()},
                                 {"<stick>", site.inst.stickText()}})
        if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
      return text;
    };
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    EXPECT_EQ(result.err.rfind(filled(c.errStart), 0), 0u) << result.err;
    EXPECT_NE(result.err.find(filled(c.detail)), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;  // never "the import is done"
    EXPECT_TRUE(fs::exists(site.inst.stick() / "kitchen.txt"));
    EXPECT_EQ(site.inst.param("veltis"), " 000");
    EXPECT_EQ(site.ran(), "");
  }
}

TEST(BadInput, SorpaStopsWithOneLineNamingTheFileAndLosesNothing) {
  struct Case {
    const char* name;
    std::function<void(TempInstallation&)> prepare;
    int status;
    std::string file;
    std::string fault;
    std::vector<std::string> mayChange;
  };
  const std::vector<std::string> release = {"inst/_tmp/Kestul.exe", "inst/_tmp/Kestul.obj"};
  const std::vector<Case> cases = {
      {"missing path.dat", [](TempInstallation& i) { fs::remove(i.work() / "path.dat"); }, 53, "", "File not found: path.dat",
       {}},
      {"empty path.dat", [](TempInstallation& i) { writeFile(i.work() / "path.dat", ""); }, 62, "",
       "Input past end of file: path.dat", {}},
      {"missing sorpathm.tmp", [](TempInstallation& i) { fs::remove(i.tmp() / "sorpathm.tmp"); }, 53,
       "inst/_tmp/sorpathm.tmp", "File not found", release},
      {"empty sorpathm.tmp", [](TempInstallation& i) { writeFile(i.tmp() / "sorpathm.tmp", ""); }, 62,
       "inst/_tmp/sorpathm.tmp", "Input past end of file", release},
      {"missing parambas.dat", [](TempInstallation& i) { fs::remove(i.dat() / "parambas.dat"); }, 53,
       "inst/_dat/parambas.dat", "File not found", release},
      {"last parameter record of two fields",
       [](TempInstallation& i) { writeFile(i.dat() / "parambas.dat", record({"ekdosi", "1.0", ""}) + record({"diefth", "x"})); },
       62, "inst/_dat/parambas.dat", "Input past end of file", release},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempInstallation inst;
    writeFile(inst.tmp() / "Kestul.exe", "new program");
    writeFile(inst.tmp() / "Kestul.obj", "new companion");
    writeFile(inst.tmp() / "sorpathm.tmp", record({"4.4"}));
    writeFile(inst.install() / "Kestul.exe", "old program");
    writeScript(inst.install() / "galdrimo.exe", "exit 0\n");
    c.prepare(inst);
    const auto before = installationSnapshot(inst.root());
    RunResult result =
        runBinary(SORPA_BINARY, {}, inst.work(), {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}});
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(c.fault), std::string::npos) << result.err;
    if (!c.file.empty()) {
      EXPECT_NE(result.err.find((inst.root() / c.file).make_preferred().string()), std::string::npos) << result.err;
    }
    // The new release may have been installed over the old one; nothing else is gone.
    std::vector<std::string> mayChange = c.mayChange;
    mayChange.push_back("inst/Kestul.exe");
    EXPECT_EQ(lost(before, inst.root(), mayChange), std::vector<std::string>{});
    const std::string installed = readFile(inst.install() / "Kestul.exe");
    EXPECT_TRUE(installed == "old program" || installed == "new program");
  }
}

}  // namespace
