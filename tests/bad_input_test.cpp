// Damaged installations, odd sticks and hand-edited files: each ends in one line naming the file and
// the fault (or, where the program is meant to go on, goes on), and nothing that was there is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "import/import_cycle.h"
#include "platform/command_interpreter.h"
#include "platform/error.h"
#include "platform/files.h"
#include "support/fakes.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

// One export line of 296 bytes, as the optimizer writes it.
std::string exportLine(const std::string& job) {
  std::string line(296, ' ');
  auto at = [&](size_t column, const std::string& text) { line.replace(column - 1, text.size(), text); };
  at(1, job);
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

// Every file of the installation and the stick, with its bytes: what must still be there.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).generic_string()] = readFile(entry.path());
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
       "nowhere/_dat/parambas.dat", "Path not found", {}},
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
         std::string bytes;
         for (int n = 0; n < 40; ++n) bytes += record({std::to_string(n)});
         writeFile(i.dat() / "alakopa.dat", bytes);
         writeFile(i.stick() / "kitchen.txt", job);
       },
       62, "inst/_dat/alakopa.dat", "Input past end of file", {"inst/_tmp/simia00.tmp"}},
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
    const auto before = snapshot(inst.root());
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

// The import in-process over file services that misbehave as a stick can: pulled right after the
// listing, or write-protected.
class StickFaults : public ::testing::Test {
 protected:
  enum class Fault { PulledAfterListing, WriteProtected };

  class FaultyStick final : public ForwardingFileSystem {
   public:
    FaultyStick(dos::FileSystem& host, fs::path stick, Fault fault)
        : ForwardingFileSystem(host), stick_(std::move(stick)), fault_(fault) {}

    std::unique_ptr<dos::OutputFile> openOutput(std::string_view path, dos::OpenMode mode) override {
      refuseOnStick(path);
      return inner().openOutput(path, mode);
    }
    void remove(std::string_view path) override {
      refuseOnStick(path);
      inner().remove(path);
    }
    void rename(std::string_view from, std::string_view to) override {
      refuseOnStick(from);
      inner().rename(from, to);
    }
    std::vector<dos::DirEntry> list(std::string_view folder) override {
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
    void refuseOnStick(std::string_view path) {
      if (fault_ == Fault::WriteProtected && onStick(path))
        throw dos::Error(dos::ErrorCode::PermissionDenied, std::string(path));
    }
    fs::path stick_;
    Fault fault_;
    bool active_ = true;
    fs::path pulled_;
  };

  // Runs the import to its end or its error; returns the error line ("" when it handed over).
  std::string runImport(dos::FileSystem& files) {
    ScopedCurrentFolder inWork(inst.work());
    RecordingScreen screen;
    TickingClock clock;
    RecordingProcesses processes;
    std::unique_ptr<dos::CommandInterpreter> shell = dos::makeCommandInterpreter(files, screen, processes);
    dos::System system{files, screen, clock, *shell, processes};
    try {
      kestul::runImport(system);
    } catch (const RecordingProcesses::ReplacedWith&) {
      return "";
    } catch (const dos::Error& error) {
      return error.what();
    }
    return "returned";
  }

  size_t archiveLines() {
    if (!fs::exists(inst.dat() / "alakopa.dat")) return 0;
    std::string bytes = readFile(inst.dat() / "alakopa.dat");
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  }

  TempInstallation inst;
  std::unique_ptr<dos::FileSystem> host = dos::makeHostFileSystem();
};

TEST_F(StickFaults, AStickPulledBetweenListingAndCopyStopsWithTheFileStillOnIt) {
  writeFile(inst.stick() / "kitchen.txt", exportLine("KITCHEN"));
  FaultyStick files(*host, inst.stick(), Fault::PulledAfterListing);
  std::string error = runImport(files);
  EXPECT_EQ(error.rfind("File not found: " + (inst.tmp() / "simia00.tmp").string(), 0), 0u) << error;
  EXPECT_NE(error.find("while processing " + inst.stickText() + "KITCHEN.txt from the stick"), std::string::npos)
      << error;
  EXPECT_EQ(archiveLines(), 0u);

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
  // Registered, then the deletion from the stick is refused: the error names the stick file.
  EXPECT_EQ(error, "Permission denied: " + (inst.stick() / "KITCHEN.txt").string());
  EXPECT_EQ(archiveLines(), 33u);
  EXPECT_TRUE(fs::exists(inst.stick() / "kitchen.txt"));

  // Writable again: the optimization is found registered, refused, and taken off the stick.
  EXPECT_EQ(runImport(*host), "");
  EXPECT_EQ(archiveLines(), 33u);
  EXPECT_FALSE(fs::exists(inst.stick() / "kitchen.txt"));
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
    const auto before = snapshot(inst.root());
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
