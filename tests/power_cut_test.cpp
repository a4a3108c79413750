// A day's import cut by a power cut after every operation that changes the disk, then run again
// normally: nothing may be lost or registered twice. The import runs in-process, the whole program
// (kestul::runImport) with the real DOS file services and command interpreter, over a disk in memory
// that keeps what was flushed apart from what was only written (support/power_cut_disk.h); a cut
// keeps, by device, only what each table row lets survive. A cut that finds the archive's journal open
// over a longer archive is followed by a second cut at each operation of the next start, where that
// start cuts the archive back.
//
// Every flush the import makes is one of the sites below, and each is shown needed: with its flushes
// left out, some cut of the table loses or doubles something.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/folders.h"
#include "common/number_text.h"
#include "common/text_record.h"
#include "import/archive/archive_journal.h"
#include "import/import_cycle.h"
#include "platform/dos/command_interpreter.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "platform/dos/host_files.h"
#include "platform/dos/process.h"
#include "platform/dos/short_name.h"
#include "platform/dos/system.h"
#include "sample_export/generator.h"
#include "support/fakes.h"
#include "support/power_cut_disk.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

constexpr size_t kFields = 33;
constexpr size_t kCutCode = 31 - 1;
constexpr size_t kOptimizationCode = 33 - 1;
constexpr const char* kInstall = "C:\\INST\\";
constexpr size_t kLogTimeWidth = 20;  // "2026-12-24 10:30:00 " before each line of the import log

// The outside programs: pictview.exe turns each drawing into a BMP of the same base name in the
// folder it is given (writing as any program does, without a flush); plimso.exe changes nothing;
// vardo.exe takes over.
class SuitePrograms final : public dos::Processes {
 public:
  struct HandedOver {};

  explicit SuitePrograms(PowerCutDisk& disk) : files_(dos::makeDosFileSystem(disk.host())) {}

  dos::ProgramRun run(const std::string& program, const std::vector<std::string>& arguments) override {
    if (program.size() >= 12 && program.compare(program.size() - 12, 12, "pictview.exe") == 0) convert(arguments);
    return dos::ProgramRun::Ran;
  }
  [[noreturn]] void replaceWith(const std::string&, const std::string&) override { throw HandedOver{}; }

  static std::string bmpOf(const std::string& drawing) {
    const uint32_t size = static_cast<uint32_t>(14 + drawing.size());
    std::string bmp = "BM";
    for (int i = 0; i < 4; ++i) bmp += static_cast<char>(size >> (8 * i) & 0xFF);
    bmp += std::string("\0\0\0\0\x0E\0\0\0", 8);
    return bmp + drawing;
  }

 private:
  // pictview.exe <folder><pattern> -w --o <tmpDir>
  void convert(const std::vector<std::string>& arguments) {
    const std::string& source = arguments.at(0);
    const std::string folder = source.substr(0, source.rfind('\\') + 1);
    const std::string pattern = source.substr(folder.size());
    for (const dos::DirEntry& entry : files_->list(folder)) {
      if (entry.isDirectory || !dos::matchesPattern(pattern, entry.shortName)) continue;
      std::unique_ptr<dos::InputFile> in = files_->openInput(folder + entry.hostName);
      std::string bytes;
      char buffer[4096];
      while (size_t got = in->read(buffer, sizeof buffer)) bytes.append(buffer, got);
      const std::string base = entry.hostName.substr(0, entry.hostName.rfind('.'));
      std::unique_ptr<dos::OutputFile> out = files_->openOutput(arguments.at(3) + base + ".bmp", dos::OpenMode::Output);
      out->write(bmpOf(bytes));
      out->close();
    }
  }

  std::unique_ptr<dos::FileSystem> files_;
};

// How a run ended.
struct RunEnd {
  enum class Kind { HandedOver, Cut, Stopped } kind;
  std::string error;  // for Stopped
};

RunEnd runImport(PowerCutDisk& disk) {
  std::unique_ptr<dos::FileSystem> files = dos::makeDosFileSystem(disk.host());
  RecordingScreen screen;
  TickingClock clock;
  SuitePrograms programs(disk);
  std::unique_ptr<dos::CommandInterpreter> shell = dos::makeCommandInterpreter(*files, screen, programs);
  dos::System system{*files, screen, clock, *shell, programs};
  try {
    kestul::runImport(system);
  } catch (const SuitePrograms::HandedOver&) {
    return {RunEnd::Kind::HandedOver, ""};
  } catch (const PowerCut&) {
    return {RunEnd::Kind::Cut, ""};
  } catch (const dos::Error& error) {
    return {RunEnd::Kind::Stopped, error.what()};
  }
  return {RunEnd::Kind::Stopped, "returned without starting vardo.exe"};
}

// What of the unflushed survives a cut: the table's rows.
struct CutKind {
  const char* name;
  Survival survival;
};
const CutKind kCutKinds[] = {
    {"nothing unflushed survives", {{}, {}}},
    {"the stick's changes survive, the disk's unflushed ones are lost", {{"stick"}, {"stick"}}},
    {"every name survives, no unflushed contents", {{"stick", "disk"}, {}}},
    {"all unflushed contents survive (a write the cut came in torn in half), no unflushed name",
     {{}, {"stick", "disk"}, true}},
};

// The flushes of the programs, each site by what it flushes and when.
struct FlushSite {
  const char* name;
  std::function<bool(const FlushCall&)> matches;
};

bool endsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
bool isOpenFile(const FlushCall& call, std::string_view name) {
  return call.kind == FlushCall::Kind::OpenFile && endsWith(call.path, name);
}

const FlushSite kFlushSites[] = {
    {"replace: the moved file, before the move (parambas.dat, the journal, every copy)",
     [](const FlushCall& c) { return c.kind == FlushCall::Kind::ClosedFile; }},
    {"replace: the destination's folder, after the move",
     [](const FlushCall& c) { return c.kind == FlushCall::Kind::Folder && c.afterReplacingMove; }},
    {"replace between two file systems: the copy beside the destination",
     [](const FlushCall& c) { return isOpenFile(c, "~"); }},
    {"append: the records, before the journal is marked done",
     [](const FlushCall& c) { return isOpenFile(c, "/alakopa.dat") && !c.afterTruncate; }},
    {"start: the archive cut back, before the journal goes",
     [](const FlushCall& c) { return isOpenFile(c, "/alakopa.dat") && c.afterTruncate; }},
    {"log: each line", [](const FlushCall& c) { return isOpenFile(c, "/kestul.log"); }},
};

using Record = std::vector<std::string>;
using Optimization = std::vector<Record>;

// An installation on drive C with its stick on drive A, on one disk in memory: first the imports of
// earlier days (eleven exports of 20 cuts and a drawing, so that the archive has some size, 220 records,
// and the history is full), then the stick of the day: three exports of 60, 14 and 14 cuts, and two
// drawings, one of them a new version of one the drawing folder holds.
class Day {
 public:
  explicit Day(bool tmpOnItsOwnDevice) {
    const std::string c = (base_.path() / "c").generic_string();
    const std::string a = (base_.path() / "a").generic_string();
    install_ = c + "/INST";
    stick_ = a;
    fs::create_directories(base_.path() / "c" / "INST" / "_dat");  // the lock file is the host's own
    disk.mapDrive('C', c);
    disk.mapDrive('A', a);
    disk.setCurrentFolder(c + "/WORK");
    disk.addDevice("disk", c);
    disk.addDevice("stick", a);
    if (tmpOnItsOwnDevice) disk.addDevice("ram", install_ + "/_tmp", true);
    for (const std::string& folder : {c, c + "/WORK", install_, install_ + "/_dat", install_ + "/_tmp",
                                      install_ + "/_dwg", install_ + "/_vel", a})
      disk.addFolder(folder);
    disk.setFile(c + "/WORK/path.dat", record({kInstall}));
    std::string params;
    for (auto [key, value] : installTemplateParams()) {
      if (key == "diefth") value = "A:\\";
      if (key == "prokop") value = "3";
      params += record({key, value, ""});
      keys_.push_back(key);
    }
    disk.setFile(install_ + "/_dat/parambas.dat", params);
    for (const char* program : {"plimso.exe", "pictview.exe", "vardo.exe"}) disk.setFile(install_ + "/" + program, "stand-in");

    sample_export::ExportOptions first;
    first.seed = 7;
    first.lines = 20;
    for (int i = 1; i <= 11; ++i) {
      std::string name = std::string("OLD") + (i < 10 ? "0" : "") + std::to_string(i) + ".TXT";
      addExport(name, sample_export::generateExport(sample_export::seriesMember(first, i)), false);
    }
    disk.setFile(stick_ + "/DOOR.PNG", "an old door");
    RunEnd earlier = runImport(disk);
    if (earlier.kind != RunEnd::Kind::HandedOver) throw std::runtime_error("the earlier days' import: " + earlier.error);

    sample_export::ExportOptions today;
    today.seed = 1234;
    today.lines = 60;
    addExport("OPT1.TXT", sample_export::generateExport(today), true);
    today.lines = 14;
    addExport("OPT2.TXT", sample_export::generateExport(sample_export::seriesMember(today, 2)), true);
    addExport("OPT3.TXT", sample_export::generateExport(sample_export::seriesMember(today, 3)), true);
    disk.setFile(stick_ + "/DOOR.PNG", "the door as drawn today");
    disk.setFile(stick_ + "/WIN1.PNG", "a window");
    start = disk.state();

    // The run without a cut: what every cut run must come to after a normal run.
    disk.restore(start);
    disk.record(true);
    RunEnd clean = runImport(disk);
    if (clean.kind != RunEnd::Kind::HandedOver) throw std::runtime_error("the day's import: " + clean.error);
    operations = disk.operations();
    described = disk.described();
    flushes = disk.flushes();
    disk.record(false);
    complete_ = optimizations(archiveFields());
    drawings_ = filesIn(install_ + "/_dwg");
    if (complete_.size() != 14 || drawings_.size() != 2) throw std::runtime_error("the day's import took too little");
  }

  // What is wrong with the installation now, after a cut and a normal run; nothing when all is well.
  std::vector<std::string> damage() {
    const ArchiveLook& archive = archiveLook();
    std::vector<std::string> found = archive.problems;
    const double highestCut = archive.highestCut, highestOptimization = archive.highestOptimization;
    std::map<std::string, std::string> params;
    if (std::optional<std::string> problem = readParameters(params)) {
      found.push_back(*problem);
    } else {
      if (suite::numericValue(params["kodtem"]) < highestCut) found.push_back("kodtem is behind the archive's cut codes");
      if (suite::numericValue(params["veltis"]) < highestOptimization)
        found.push_back("veltis is behind the archive's optimization codes");
    }
    if (!disk.fileNames(stick_).empty()) found.push_back("the stick still holds " + disk.fileNames(stick_).front());
    if (filesIn(install_ + "/_dwg") != drawings_) found.push_back("_dwg does not hold the day's drawings whole");
    std::map<std::string, std::string> history = filesIn(install_ + "/_vel");
    for (const auto& [name, bytes] : history)
      if (exports_.count(bytes) == 0) found.push_back("_vel/" + name + " is no copy of an export");
    for (const std::string& bytes : today_) {
      bool kept = false;
      for (const auto& [name, held] : history) kept = kept || held == bytes;
      if (!kept) found.push_back("the history lost an export of the day");
    }
    if (history["10.vel"] != today_.back()) found.push_back("10.vel is not the day's last export");
    const std::string log = disk.file(install_ + "/_dat/kestul.log").value_or("");
    for (const char* name : {"A:\\OPT1.txt", "A:\\OPT2.txt", "A:\\OPT3.txt"})
      if (log.find(std::string("optimization ") + name) == std::string::npos)
        found.push_back(std::string("the log does not name ") + name);
    for (const char* left : {"/_dat/alakopa.jnl", "/_dat/alakopa.jnt"})
      if (disk.file(install_ + left)) found.push_back(std::string(left + 6) + " is left");
    return found;
  }

  // The disk's fingerprint, the log's lines without their date and time.
  uint64_t fingerprint() const {
    return disk.fingerprint([](const std::string& path, const std::string& bytes) {
      if (!endsWith(path, "/kestul.log")) return bytes;
      std::string lines;
      for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        end = end == std::string::npos ? bytes.size() : end + 1;
        lines += bytes.substr(std::min(at + kLogTimeWidth, end), end - std::min(at + kLogTimeWidth, end));
        at = end;
      }
      return lines;
    });
  }

  // Whether the next start finds the journal open over a longer archive, and so cuts the archive back.
  bool startCutsBack() {
    std::unique_ptr<dos::FileSystem> files = dos::makeDosFileSystem(disk.host());
    suite::Installation site{*files, suite::foldersUnder(kInstall)};
    const kestul::JournalFinding finding = kestul::inspectArchiveJournal(site);
    return finding.state == kestul::JournalState::Open &&
           disk.file(install_ + "/_dat/alakopa.dat").value_or("").size() > finding.note.length;
  }

  PowerCutDisk disk;
  PowerCutDisk::State start;
  uint64_t operations = 0;
  std::vector<std::string> described;
  std::vector<FlushCall> flushes;

 private:
  // What is wrong with the archive, and its highest codes; looked at once for each archive met.
  struct ArchiveLook {
    std::vector<std::string> problems;
    double highestCut = 0;
    double highestOptimization = 0;
  };
  const ArchiveLook& archiveLook() {
    const std::string bytes = disk.file(install_ + "/_dat/alakopa.dat").value_or("");
    ArchiveLook& look = looks_[std::hash<std::string>{}(bytes)];
    if (look.problems.empty() && look.highestCut == 0) look = lookAtArchive();
    return look;
  }
  ArchiveLook lookAtArchive() {
    ArchiveLook look;
    const std::vector<std::string> fields = archiveFields();
    if (fields.size() % kFields != 0) look.problems.push_back("the archive holds a partial record");
    const std::vector<Optimization> archived = optimizations(fields);
    if (blanked(archived) != blanked(complete_)) {
      look.problems.push_back("the archive holds " + std::to_string(archived.size()) + " optimizations, not the " +
                              std::to_string(complete_.size()) + " each once and whole");
    }
    std::set<std::string> cutCodes, optimizationCodes;
    for (const Optimization& optimization : archived) {
      const std::string& code = optimization.front()[kOptimizationCode];
      if (!optimizationCodes.insert(code).second) look.problems.push_back("optimization code \"" + code + "\" twice");
      look.highestOptimization = std::max(look.highestOptimization, suite::numericValue(code));
      for (const Record& cut : optimization) {
        if (!cutCodes.insert(cut[kCutCode]).second) look.problems.push_back("cut code \"" + cut[kCutCode] + "\" twice");
        look.highestCut = std::max(look.highestCut, suite::numericValue(cut[kCutCode]));
      }
    }
    return look;
  }

  void addExport(const std::string& name, std::string bytes, bool ofToday) {
    disk.setFile(stick_ + "/" + name, bytes);
    if (ofToday) today_.push_back(bytes);
    exports_.insert(std::move(bytes));
  }

  std::vector<std::string> archiveFields() {
    std::vector<std::string> fields;
    std::unique_ptr<dos::FileSystem> files = dos::makeDosFileSystem(disk.host());
    const std::string archive = std::string(kInstall) + "_dat\\alakopa.dat";
    if (!files->exists(archive)) return fields;
    suite::TextReader in = suite::TextReader::open(*files, archive);
    while (!in.atEnd()) fields.push_back(in.readField());
    return fields;
  }

  // Runs of records with one optimization code.
  static std::vector<Optimization> optimizations(const std::vector<std::string>& fields) {
    std::vector<Optimization> result;
    for (size_t at = 0; at + kFields <= fields.size(); at += kFields) {
      Record record(fields.begin() + static_cast<long>(at), fields.begin() + static_cast<long>(at + kFields));
      if (result.empty() || record[kOptimizationCode] != result.back().back()[kOptimizationCode]) result.emplace_back();
      result.back().push_back(std::move(record));
    }
    return result;
  }
  // The same without their codes, which a cut may move on (never back).
  static std::vector<Optimization> blanked(std::vector<Optimization> all) {
    for (Optimization& optimization : all)
      for (Record& record : optimization) record[kCutCode].clear(), record[kOptimizationCode].clear();
    return all;
  }

  // parambas.dat read as the programs read it: why it is not whole, or nothing.
  std::optional<std::string> readParameters(std::map<std::string, std::string>& values) {
    std::unique_ptr<dos::FileSystem> files = dos::makeDosFileSystem(disk.host());
    std::vector<std::string> keys;
    try {
      suite::TextReader in = suite::TextReader::open(*files, std::string(kInstall) + "_dat\\parambas.dat");
      std::array<std::string, 3> record;
      while (!in.atEnd()) {
        in.readFields(record);
        keys.push_back(record[0]);
        values[record[0]] = record[1];
      }
    } catch (const dos::Error& error) {
      return std::string("parambas.dat: ") + error.what();
    }
    if (keys != keys_) return std::string("parambas.dat does not hold its records");
    return std::nullopt;
  }

  std::map<std::string, std::string> filesIn(const std::string& folder) const {
    std::map<std::string, std::string> files;
    for (const std::string& name : disk.fileNames(folder)) files[name] = *disk.file(folder + "/" + name);
    return files;
  }

  TempDir base_;
  std::string install_;
  std::string stick_;
  std::vector<std::string> keys_;
  std::set<std::string> exports_;
  std::vector<std::string> today_;
  std::vector<Optimization> complete_;
  std::map<std::string, std::string> drawings_;
  std::map<size_t, ArchiveLook> looks_;
};

// A cut that left something wrong, and what.
struct Finding {
  std::string where;
  std::vector<std::string> damage;
};

struct Figures {
  uint64_t firstCuts = 0;   // cut points of the day's run, over every row
  uint64_t secondCuts = 0;  // cut points of the starts that cut the archive back
  uint64_t states = 0;      // different disks that cuts left, each run again normally and looked over
  uint64_t runs = 0;        // runs of the import, cut or whole
};

// Cuts the day's import after each of its operations in each way of the table, then runs it normally
// and looks the installation over; where the next start cuts the archive back, that start is cut too
// at each of its operations before it lists the stick. With `firstOnly`, stops at the first finding.
std::vector<Finding> cutEverywhere(Day& day, bool firstOnly, Figures& figures) {
  std::vector<Finding> findings;
  // A normal run is a function of the disk it starts from: a disk that an earlier cut left already has
  // its answer.
  std::set<uint64_t> seen;
  auto finish = [&](const std::string& where) {
    if (!seen.insert(day.fingerprint()).second) return false;
    ++figures.states;
    day.disk.powerOn();
    RunEnd again = runImport(day.disk);
    ++figures.runs;
    std::vector<std::string> damage;
    if (again.kind != RunEnd::Kind::HandedOver) damage.push_back("the normal run after the cut stopped: " + again.error);
    else damage = day.damage();
    if (!damage.empty()) findings.push_back({where, damage});
    return !damage.empty() && firstOnly;
  };
  for (uint64_t n = 1; n <= day.operations; ++n) {
    for (const CutKind& kind : kCutKinds) {
      day.disk.restore(day.start);
      day.disk.cutAfter(n, kind.survival);
      RunEnd cut = runImport(day.disk);
      ++figures.runs;
      ++figures.firstCuts;
      const std::string where = "cut after operation " + std::to_string(n) + " of " + std::to_string(day.operations) +
                                " (" + day.described[n - 1] + "), " + kind.name;
      if (cut.kind != RunEnd::Kind::Cut) {
        findings.push_back({where, {"the run ended before the cut: " + cut.error}});
        if (firstOnly) return findings;
        continue;
      }
      if (seen.count(day.fingerprint()) == 0 && day.startCutsBack()) {
        // The start that cuts the archive back, itself cut at each of its operations up to its listing.
        const PowerCutDisk::State afterCut = day.disk.state();
        day.disk.restore(afterCut);
        day.disk.record(true);
        runImport(day.disk);
        ++figures.runs;
        const std::vector<std::string> steps = day.disk.described();
        day.disk.record(false);
        uint64_t startSteps = 0;
        while (startSteps < steps.size() && steps[startSteps].find("lista.dat") == std::string::npos) ++startSteps;
        for (const CutKind& second : kCutKinds) {
          for (uint64_t m = 1; m <= startSteps; ++m) {
            day.disk.restore(afterCut);
            day.disk.cutAfter(m, second.survival);
            runImport(day.disk);
            ++figures.runs;
            ++figures.secondCuts;
            if (finish(where + "; the next start cut after its operation " + std::to_string(m) + " (" + steps[m - 1] +
                       "), " + second.name))
              return findings;
          }
        }
        day.disk.restore(afterCut);
      }
      if (finish(where)) return findings;
    }
  }
  return findings;
}

std::string describe(const std::vector<Finding>& findings, size_t most = 5) {
  std::string text;
  for (size_t i = 0; i < findings.size() && i < most; ++i) {
    text += findings[i].where + ":";
    const std::vector<std::string>& damage = findings[i].damage;
    for (size_t d = 0; d < damage.size() && d < 4; ++d) text += "\n    " + damage[d];
    if (damage.size() > 4) text += "\n    ... and " + std::to_string(damage.size() - 4) + " more";
    text += "\n";
  }
  if (findings.size() > most) text += "... and " + std::to_string(findings.size() - most) + " more\n";
  return text;
}

class PowerCuts : public ::testing::TestWithParam<bool> {
 protected:
  static std::string variant(bool tmpOnItsOwnDevice) {
    return tmpOnItsOwnDevice ? "_tmp on a RAM disk of its own" : "_tmp on the installation's disk";
  }
};

TEST_P(PowerCuts, ACutAfterAnyOperationLosesNothingAndRegistersNothingTwice) {
  const auto began = std::chrono::steady_clock::now();
  Day day(GetParam());
  Figures figures;
  const std::vector<Finding> findings = cutEverywhere(day, false, figures);
  EXPECT_TRUE(findings.empty()) << describe(findings);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("power cuts, %s: %llu operations; %llu cuts of the day's run (%zu ways), %llu of the starts that cut "
              "the archive back; %llu different disks left, each run again; %llu runs in %.1f s\n",
              variant(GetParam()).c_str(), static_cast<unsigned long long>(day.operations),
              static_cast<unsigned long long>(figures.firstCuts), std::size(kCutKinds),
              static_cast<unsigned long long>(figures.secondCuts), static_cast<unsigned long long>(figures.states),
              static_cast<unsigned long long>(figures.runs), seconds);
}

// Every flush the day's import makes belongs to one site, and each site's flushes, left out, let some
// cut lose or double something: on the installation with _tmp on its disk, and the copy beside the
// destination, made only between two file systems, with _tmp on a RAM disk.
TEST(PowerCutFlushes, EveryFlushIsNeeded) {
  Day onTheDisk(false);
  Day onARamDisk(true);
  for (Day* day : {&onTheDisk, &onARamDisk})
    for (const FlushCall& call : day->flushes) {
      int sites = 0;
      for (const FlushSite& site : kFlushSites) sites += site.matches(call) ? 1 : 0;
      EXPECT_EQ(sites, 1) << "a flush of " << call.path << " belongs to " << sites << " sites";
    }
  for (const FlushSite& site : kFlushSites) {
    const bool betweenFileSystems = std::string_view(site.name).find("two file systems") != std::string_view::npos;
    const bool cutBack = std::string_view(site.name).find("cut back") != std::string_view::npos;
    Day& day = betweenFileSystems ? onARamDisk : onTheDisk;
    // The cut-back is made only by a start after a cut.
    EXPECT_TRUE(cutBack || std::any_of(day.flushes.begin(), day.flushes.end(), site.matches)) << site.name << ": never made";
    day.disk.ignoreFlushes(site.matches);
    Figures figures;
    const std::vector<Finding> findings = cutEverywhere(day, true, figures);
    day.disk.ignoreFlushes(nullptr);
    EXPECT_FALSE(findings.empty()) << site.name << ": left out, no cut of " << figures.runs << " runs loses anything";
    if (!findings.empty())
      std::printf("needed: %s\n  left out, after %llu runs: %s", site.name, static_cast<unsigned long long>(figures.runs),
                  describe(findings, 1).c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Installations, PowerCuts, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("TmpOnARamDisk") : std::string("TmpOnTheDisk");
                         });

}  // namespace
