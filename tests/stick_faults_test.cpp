// The import in-process over a stick that misbehaves as a real one can: pulled, write-protected,
// unreadable, deleting without deleting, changed while plimso.exe runs; and an installation whose _dat
// is read-only or where the listing cannot be written whole. Each run stops with the cause named, or
// goes on, and no export is lost or taken twice.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/installation_files.h"
#include "import/import_cycle.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "platform/dos/forwarding_files.h"
#include "platform/dos/host_files.h"
#include "support/in_process.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;
// The import in-process over file services that misbehave as a stick can: pulled right after the
// listing, write-protected, unreadable, deleting without deleting, a file put back once deleted; or
// with an installation whose _dat is read-only, or where the listing cannot be written whole.
class StickFaults : public ::testing::Test {
 protected:
  enum class Fault {
    None,
    PulledAfterListing,
    WriteProtected,
    ReadOnlyData,
    DeleteLeavesFile,      // a deletion on the stick reports success and leaves the file (Wine on a read-only FAT)
    DeletedFileComesBack,  // another program puts a file deleted from the stick back at once, as a new file
    UnreadableStick,       // the stick folder cannot be listed, with `code`
    ListingCutShort,       // every write to lista.dat stops half-way, with `code`
  };

  class FaultyStick final : public ForwardingFileSystem {
   public:
    FaultyStick(dos::FileSystem& host, fs::path stick, Fault fault, fs::path data = {},
                dos::ErrorCode code = dos::ErrorCode::DeviceIoError)
        : ForwardingFileSystem(host), stick_(std::move(stick)), fault_(fault), data_(std::move(data)), code_(code) {}

    std::unique_ptr<dos::OutputFile> openOutput(std::string_view path, dos::OpenMode mode) override {
      refuseWrite(path);
      std::unique_ptr<dos::OutputFile> file = inner().openOutput(path, mode);
      if (fault_ == Fault::ListingCutShort && fs::path(inner().hostPath(path)).filename() == "lista.dat")
        return std::make_unique<CutShort>(std::move(file), code_);
      return file;
    }
    void remove(std::string_view path) override {
      refuseWrite(path);
      if (fault_ == Fault::DeleteLeavesFile && onStick(path)) return;
      if (fault_ == Fault::DeletedFileComesBack && onStick(path)) {
        // The copy is written before the file goes, so that it is another file of the host.
        const fs::path hostFile = inner().hostPath(path);
        writeFile(hostFile.string() + ".copy", readFile(hostFile));
        inner().remove(path);
        fs::rename(hostFile.string() + ".copy", hostFile);
        return;
      }
      inner().remove(path);
    }
    void rename(std::string_view from, std::string_view to) override {
      refuseWrite(from);
      inner().rename(from, to);
    }
    std::vector<dos::DirEntry> list(std::string_view folder) override {
      if (fault_ == Fault::UnreadableStick && onStick(folder)) throw dos::Error(code_, std::string(folder));
      std::vector<dos::DirEntry> entries = inner().list(folder);
      if (active_ && fault_ == Fault::PulledAfterListing && onStick(folder)) {
        active_ = false;
        pulled_ = stick_.string() + ".pulled";
        fs::rename(stick_, pulled_);
      }
      return entries;
    }
    // Puts the stick back, as it was when pulled.
    void reinsert() {
      if (!pulled_.empty()) fs::rename(pulled_, stick_);
    }

   private:
    bool onStick(std::string_view path) { return inner().hostPath(path).rfind(stick_.string(), 0) == 0; }
    bool inData(std::string_view path) {
      return !data_.empty() && inner().hostPath(path).rfind(data_.string(), 0) == 0;
    }
    void refuseWrite(std::string_view path) {
      if ((fault_ == Fault::WriteProtected && onStick(path)) || (fault_ == Fault::ReadOnlyData && inData(path)))
        throw dos::Error(dos::ErrorCode::PermissionDenied, std::string(path));
    }
    // A write that stops half-way with an error, as on a full or failing disk.
    class CutShort final : public ForwardingOutputFile {
     public:
      CutShort(std::unique_ptr<dos::OutputFile> inner, dos::ErrorCode code)
          : ForwardingOutputFile(std::move(inner)), code_(code) {}
      void write(std::string_view bytes) override {
        inner().write(bytes.substr(0, bytes.size() / 2));
        throw dos::Error(code_, path());
      }

     private:
      dos::ErrorCode code_;
    };

    fs::path stick_;
    Fault fault_;
    fs::path data_;
    dos::ErrorCode code_;
    bool active_ = true;
    fs::path pulled_;
  };

  // The host's primitives, each folder's names in alphabetical order (as NTFS and Wine give them, so
  // that a name added later may be listed first), and the stick folder unreadable, as a failing stick
  // is, from `failing` on.
  class StickHost final : public dos::ForwardingHostFiles {
   public:
    static constexpr dos::HostError kIoError = 0x7fff0005;  // no host's own: "Device I/O error"
    explicit StickHost(fs::path stick, bool* failing = nullptr) : stick_(std::move(stick)), failing_(failing) {}
    std::vector<dos::HostEntry> entries(const std::string& folder, bool withStatus, dos::HostError& error) override {
      if (failing_ && *failing_ && fs::path(folder) == stick_) {
        error = kIoError;
        return {};
      }
      std::vector<dos::HostEntry> entries = host().entries(folder, withStatus, error);
      std::sort(entries.begin(), entries.end(),
                [](const dos::HostEntry& a, const dos::HostEntry& b) { return a.name < b.name; });
      return entries;
    }

   private:
    fs::path stick_;
    bool* failing_;
  };

  // The import as runImport has it (on the installation `in`, the fixture's when none), with
  // `whileMatching` done while plimso.exe runs; the screen's lines go to `shown`.
  std::string runImport(dos::FileSystem& files, const std::function<void()>& whileMatching,
                        std::vector<std::string>* shown = nullptr, const TempInstallation* in = nullptr) {
    ScopedCurrentFolder inWork((in ? *in : inst).work());
    InProcessSystem host(files);
    host.processes.onRun = [&](const std::string& program) {
      if (fs::path(program).filename() == "plimso.exe" && whileMatching) whileMatching();
    };
    std::string error;
    try {
      error = host.runToHandOver(kestul::runImport).empty() ? "returned" : "";
    } catch (const dos::Error& stop) {
      error = stop.what();
    }
    if (shown) *shown = host.screen.lines;
    return error;
  }

  // Runs the import to its end or its error; returns the error line ("" when it handed over).
  std::string runImport(dos::FileSystem& files) {
    ScopedCurrentFolder inWork(inst.work());
    InProcessSystem host(files);
    try {
      return host.runToHandOver(kestul::runImport).empty() ? "returned" : "";
    } catch (const dos::Error& error) {
      return error.what();
    }
  }

  size_t archiveLines(const TempInstallation* in = nullptr) {
    const fs::path archive = (in ? *in : inst).dat() / "alakopa.dat";
    if (!fs::exists(archive)) return 0;
    std::string bytes = readFile(archive);
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  }

  TempInstallation inst;
  std::unique_ptr<dos::FileSystem> host = dos::makeHostFileSystem();
};

TEST_F(StickFaults, AStickPulledBetweenListingAndCopyStopsWithTheFileStillOnIt) {
  writeFile(inst.stick() / "kitchen.txt", exportLine("KITCHEN"));
  FaultyStick files(*host, inst.stick(), Fault::PulledAfterListing);
  std::string error = runImport(files);
  // The error names the stick file that could not be copied in, not the missing copy; nothing moved on.
  EXPECT_EQ(error, "Path not found: " + inst.stickText() + "KITCHEN.txt (the stick file could not be copied in: "
                   "the stick may have been pulled)");
  EXPECT_EQ(archiveLines(), 0u);
  EXPECT_EQ(inst.param("arxnam"), "");

  files.reinsert();
  EXPECT_TRUE(fs::exists(inst.stick() / "kitchen.txt"));
  EXPECT_EQ(runImport(*host), "");
  EXPECT_EQ(archiveLines(), 33u);
  EXPECT_FALSE(fs::exists(inst.stick() / "kitchen.txt"));
}

TEST_F(StickFaults, AWriteProtectedStickKeepsItsFileAndTheNextRunDoesNotRegisterItTwice) {
  writeFile(inst.stick() / "kitchen.txt", exportLine("KITCHEN"));
  FaultyStick files(*host, inst.stick(), Fault::WriteProtected);
  std::string error = runImport(files);
  // Registered, then the deletion from the stick is refused: the error names the stick file and says
  // what to do.
  EXPECT_EQ(error, "Permission denied: " + (inst.stick() / "KITCHEN.txt").string() +
                       " (the stick file could not be deleted: the stick may be write-protected: make it writable "
                       "(its lock switch) and start again)");
  EXPECT_EQ(archiveLines(), 33u);
  EXPECT_TRUE(fs::exists(inst.stick() / "kitchen.txt"));

  // Writable again: the optimization is found registered, refused, and taken off the stick.
  EXPECT_EQ(runImport(*host), "");
  EXPECT_EQ(archiveLines(), 33u);
  EXPECT_FALSE(fs::exists(inst.stick() / "kitchen.txt"));
}

TEST_F(StickFaults, AReadOnlyDataFolderIsReportedAsTheListingThatCouldNotBeWritten) {
  writeFile(inst.stick() / "kitchen.txt", exportLine("KITCHEN"));
  for (bool oldListing : {false, true}) {
    SCOPED_TRACE(oldListing ? "an old lista.dat there" : "no lista.dat yet");
    if (oldListing) writeFile(inst.dat() / "lista.dat", "an old listing\r\n");
    FaultyStick files(*host, inst.stick(), Fault::ReadOnlyData, inst.dat());
    EXPECT_EQ(runImport(files), "Permission denied: " + (inst.dat() / "lista.dat").string() +
                                    " (the folder listing could not be written)");
    EXPECT_TRUE(fs::exists(inst.stick() / "kitchen.txt"));
    EXPECT_EQ(archiveLines(), 0u);
  }
}

// The stick file deleted is the file imported, and it is gone after its deletion; whatever happens to
// the stick while plimso.exe runs, no export is lost and none is taken twice in a run.
TEST_F(StickFaults, TheStickFileDeletedIsTheFileImportedAndItIsGoneAfter) {
  const std::string exportM = exportLine("JOB M");
  struct Case {
    const char* name;
    Fault fault;
    std::function<void(const fs::path& stick)> whileMatching;
    std::string error;             // the error line, <stick> for the stick folder; "" when it hands over
    size_t archiveLines;           // 33 for each cut appended
    std::set<std::string> onStick;  // after the run
    std::string shown;             // a line the screen shows, "" for none
    size_t archiveLinesAfterNextRun;  // after a run with nothing faulty, which takes what was left
  };
  const std::string stillThere =
      "Permission denied: <stick>OPTIMI~1.txt (the stick file is still there after its deletion: the stick may be "
      "write-protected: make it writable (its lock switch) and start again)";
  const std::vector<Case> cases = {
      {"an export added while plimso runs, listed before the one imported", Fault::None,
       [](const fs::path& stick) { writeFile(stick / "Optimization A.txt", exportLine("JOB A")); }, "", 66, {}, "", 66},
      {"the export written anew while plimso runs", Fault::None,
       [](const fs::path& stick) { writeFile(stick / "Optimization M.txt", exportLine("JOB M2") + exportLine("JOB M2")); },
       "", 33, {"Optimization M.txt"},
       " Το αρχείο κοπών <stick>OPTIMI~1.txt άλλαξε αφού διαβάστηκε, μένει στο stick.", 99},
      {"the export replaced by another file of its size while plimso runs", Fault::None,
       [](const fs::path& stick) {
         writeFile(stick.parent_path() / "other.txt", exportLine("JOB N"));
         fs::rename(stick.parent_path() / "other.txt", stick / "Optimization M.txt");
       },
       "", 33, {"Optimization M.txt"},
       " Το αρχείο κοπών <stick>OPTIMI~1.txt άλλαξε αφού διαβάστηκε, μένει στο stick.", 66},
      {"a deletion reported done that leaves the file", Fault::DeleteLeavesFile, {}, stillThere, 33,
       {"Optimization M.txt"}, "", 33},
      {"a deleted file put back at once", Fault::DeletedFileComesBack, {},
       "Permission denied: <stick>OPTIMI~1.txt (the stick file is back on the stick after its deletion: the stick may "
       "be write-protected: make it writable (its lock switch) and start again)",
       33, {"Optimization M.txt"}, "", 33},
      {"the stick pulled while plimso runs", Fault::None,
       [](const fs::path& stick) { fs::rename(stick, stick.string() + ".pulled"); },
       "Path not found: <stick>OPTIMI~1.txt (the stick file is no longer there to be deleted: the stick may have "
       "been pulled; put it back and start again)",
       33, {"Optimization M.txt"}, "", 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempInstallation site;
    const fs::path stick = site.stick();
    writeFile(stick / "Optimization M.txt", exportM);
    writeFile(site.install() / "plimso.exe", "");
    writeFile(site.install() / "vardo.exe", "");
    auto filled = [&](std::string text) {
      for (size_t at; (at = text.find("<stick>")) != std::string::npos;) text.replace(at, 7, site.stickText());
      return text;
    };
    std::unique_ptr<dos::FileSystem> base = dos::makeDosFileSystem(std::make_unique<StickHost>(stick));
    FaultyStick files(*base, stick, c.fault);
    std::vector<std::string> shown;
    EXPECT_EQ(runImport(files, c.whileMatching ? [&] { c.whileMatching(stick); } : std::function<void()>{}, &shown,
                        &site),
              filled(c.error));
    if (fs::exists(stick.string() + ".pulled")) fs::rename(stick.string() + ".pulled", stick);
    EXPECT_EQ(archiveLines(&site), c.archiveLines);
    std::set<std::string> onStick;
    for (const auto& entry : fs::directory_iterator(stick)) onStick.insert(entry.path().filename().string());
    EXPECT_EQ(onStick, c.onStick);
    if (!c.shown.empty()) {
      EXPECT_NE(std::find(shown.begin(), shown.end(), filled(c.shown)), shown.end());
    }
    // The history turned once for each export copied in, never again for one taken before.
    EXPECT_EQ(fs::exists(site.vel() / "09.vel"), c.archiveLines == 66) << "the history turned too often";
    EXPECT_EQ(readFile(site.vel() / "10.vel").substr(0, 5), c.archiveLines == 66 ? "JOB A" : "JOB M");

    std::unique_ptr<dos::FileSystem> nextRun = dos::makeDosFileSystem(std::make_unique<StickHost>(stick));
    EXPECT_EQ(runImport(*nextRun, {}, nullptr, &site), "");
    EXPECT_EQ(archiveLines(&site), c.archiveLinesAfterNextRun);
    EXPECT_TRUE(fs::is_empty(stick));
  }
}

#ifdef _WIN32
// A stick file that another program holds open with delete sharing (a virus scanner) for the whole
// deletion: Windows reports the deletion done and keeps the file, pending. The run stops on it, having
// turned the history once; once let go the file is gone, and the next run finds the stick empty.
TEST_F(StickFaults, AStickFileHeldOpenWithDeleteSharingStopsTheRunOnce) {
  writeFile(inst.stick() / "Optimization M.txt", exportLine("JOB M"));
  writeFile(inst.install() / "plimso.exe", "");
  writeFile(inst.install() / "vardo.exe", "");
  HANDLE held = INVALID_HANDLE_VALUE;
  const std::wstring stickFile = (inst.stick() / "Optimization M.txt").wstring();
  EXPECT_EQ(runImport(*host,
                      [&] {
                        held = ::CreateFileW(stickFile.c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                      }),
            "Permission denied: " + inst.stickText() +
                "OPTIMI~1.txt (the stick file is still there after its deletion: the stick may be write-protected: "
                "make it writable (its lock switch) and start again)");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(archiveLines(), 33u);
  EXPECT_TRUE(fs::exists(inst.vel() / "10.vel"));
  EXPECT_FALSE(fs::exists(inst.vel() / "09.vel"));
  EXPECT_EQ(inst.param("veltis"), " 001");
  ::CloseHandle(held);
  EXPECT_EQ(runImport(*dos::makeHostFileSystem(), {}), "");
  EXPECT_EQ(archiveLines(), 33u);
  EXPECT_TRUE(fs::is_empty(inst.stick()));
}
#endif

// A stick that cannot be read, or a listing that cannot be written whole, is no empty stick: the run
// stops with the cause, naming the folder or the file, having taken nothing and started nothing.
TEST_F(StickFaults, AListingThatFailsIsNoEmptyStick) {
  const struct {
    const char* name;
    Fault fault;
    dos::ErrorCode code;
    std::string named;  // the folder or file the error line names
    const char* detail;
  } cases[] = {
      {"a stick folder this user may not read", Fault::UnreadableStick, dos::ErrorCode::PermissionDenied, "<stick>",
       "the folder cannot be read"},
      {"a stick folder that fails to be read", Fault::UnreadableStick, dos::ErrorCode::DeviceIoError, "<stick>",
       "the folder cannot be read"},
      {"a full disk under lista.dat", Fault::ListingCutShort, dos::ErrorCode::DiskFull, "<dat>lista.dat",
       "the folder listing could not be written"},
      {"a failing disk under lista.dat", Fault::ListingCutShort, dos::ErrorCode::DeviceIoError, "<dat>lista.dat",
       "the folder listing could not be written"},
  };
  writeFile(inst.install() / "vardo.exe", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(inst.stick() / "kitchen.txt", exportLine("KITCHEN"));
    FaultyStick files(*host, inst.stick(), c.fault, {}, c.code);
    std::string named = c.named;
    if (named.rfind("<stick>", 0) == 0) named.replace(0, 7, inst.stickText());
    if (named.rfind("<dat>", 0) == 0) named.replace(0, 5, (inst.dat() / "").string());
    std::vector<std::string> shown;
    EXPECT_EQ(runImport(files, {}, &shown),
              dos::Error(c.code, named, c.detail).what());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), " Δε βρέθηκε βελτιστοποίηση κοπών."), 0);
    EXPECT_TRUE(fs::exists(inst.stick() / "kitchen.txt"));
    EXPECT_EQ(archiveLines(), 0u);
    EXPECT_EQ(inst.param("veltis"), " 000");
    EXPECT_FALSE(fs::exists(inst.vel() / "10.vel"));
  }
}

// A stick folder that fails to be read at the deletion: the error is the device's, naming the file.
TEST_F(StickFaults, AStickFolderFailingAtTheDeletionIsADeviceError) {
  writeFile(inst.stick() / "Optimization M.txt", exportLine("JOB M"));
  writeFile(inst.install() / "plimso.exe", "");
  bool failing = false;
  std::unique_ptr<dos::FileSystem> files = dos::makeDosFileSystem(std::make_unique<StickHost>(inst.stick(), &failing));
  EXPECT_EQ(runImport(*files, [&] { failing = true; }),
            "Device I/O error: " + inst.stickText() + "OPTIMI~1.txt (its folder cannot be read)");
  EXPECT_EQ(archiveLines(), 33u);
  EXPECT_TRUE(fs::exists(inst.stick() / "Optimization M.txt"));
}

}  // namespace
