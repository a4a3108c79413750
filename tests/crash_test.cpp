// The import stopped dead, and failing on a full disk, at every operation that changes the disk, one
// run for each: the parameter file and the archive must come through whole, and a normal run
// afterwards must finish the job as if nothing had happened.
//
// Needs a build with SUITE_FAULT_INJECTION (scripts/test.sh and scripts/test-windows.sh make one);
// skipped otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/folders.h"
#include "common/text_record.h"
#include "import/archive/archive_journal.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

constexpr int kStopped = 99;
constexpr size_t kFields = 33;
constexpr size_t kCutCode = 31 - 1;
constexpr size_t kOptimizationCode = 33 - 1;

using Record = std::vector<std::string>;
using Optimization = std::vector<Record>;  // its records, cut and optimization codes blanked

// The stick every run starts from: three small optimizations and a drawing, made once.
class StickTemplate {
 public:
  StickTemplate() {
    const std::string tools = TOOLS_BINARY_DIR;
    RunResult exports = runBinary(tools + "/sample_export/sample_export",
                                  {"--seed", "11", "--lines", "3", "--count", "3", "--dir", dir_.path().string()},
                                  dir_.path());
    if (exports.exitStatus != 0) throw std::runtime_error("sample_export: " + exports.err);
    RunResult drawings = runBinary(tools + "/sample_drawings/sample_drawings",
                                   {"--dir", dir_.path().string(), "--count", "1", "--format", "png"}, dir_.path());
    if (drawings.exitStatus != 0) throw std::runtime_error("sample_drawings: " + drawings.err);
    for (const auto& entry : fs::directory_iterator(dir_.path())) names_.push_back(entry.path().filename().string());
    std::sort(names_.begin(), names_.end());
  }
  // Copies the files onto a stick in one fixed order, so that every stick lists them alike.
  void layOut(const fs::path& stick) const {
    for (const std::string& name : names_) fs::copy_file(dir_.path() / name, stick / name);
  }

 private:
  TempDir dir_;
  std::vector<std::string> names_;
};

// An installation with the suite's programs, prokop 3 (the .png drawings are converted), and the stick.
class Site {
 public:
  explicit Site(const StickTemplate& stick) {
    stick.layOut(inst.stick());
    writeScript(inst.install() / "plimso.exe", "exit 0\n");
    writeScript(inst.install() / "vardo.exe", "exit 0\n");
    fs::copy_file(std::string(TOOLS_BINARY_DIR) + "/pictview/pictview.exe", inst.install() / "pictview.exe");
    inst.writeParams(inst.defaultParamsWith({{"prokop", "3"}}));
  }

  RunResult run(std::map<std::string, std::string> env = {}) const {
    env.emplace("DOS_SCREEN", "plain");
    env.emplace("DOS_DELAYS", "0");
    return runBinary(KESTUL_BINARY, {}, inst.work(), env);
  }

  suite::Folders folders(const fs::path& dat) const {
    const std::string root = inst.installText();
    return {root, dat.string() + "/", root + "_tmp/", root + "_dwg/", root + "_vel/"};
  }

  TempInstallation inst;
};

dos::FileSystem& hostFiles() {
  static std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  return *files;
}

// Every field of the archive, read as the programs read it.
std::vector<std::string> archiveFields(const fs::path& archive) {
  std::vector<std::string> fields;
  if (!fs::exists(archive)) return fields;
  suite::TextReader in = suite::TextReader::open(hostFiles(), archive.string());
  while (!in.atEnd()) fields.push_back(in.readField());
  return fields;
}

// The archive's optimizations in order: runs of records with one optimization code.
std::vector<Optimization> optimizations(const std::vector<std::string>& fields) {
  std::vector<Optimization> result;
  std::string code;
  for (size_t at = 0; at + kFields <= fields.size(); at += kFields) {
    Record record(fields.begin() + static_cast<long>(at), fields.begin() + static_cast<long>(at + kFields));
    if (result.empty() || record[kOptimizationCode] != code) result.emplace_back();
    code = record[kOptimizationCode];
    record[kCutCode].clear();
    record[kOptimizationCode].clear();
    result.back().push_back(std::move(record));
  }
  return result;
}

// parambas.dat is there and reads as whole records of three fields, every key in its place.
void expectParametersWhole(const Site& site) {
  const fs::path file = site.inst.dat() / "parambas.dat";
  ASSERT_TRUE(fs::exists(file));
  std::vector<std::string> keys;
  try {
    suite::TextReader in = suite::TextReader::open(hostFiles(), file.string());
    std::array<std::string, 3> record;
    while (!in.atEnd()) {
      in.readFields(record);
      keys.push_back(record[0]);
    }
  } catch (const dos::Error& error) {
    FAIL() << "parambas.dat: " << error.what();
  }
  std::vector<std::string> expected;
  for (const auto& [key, value] : site.inst.defaultParams()) expected.push_back(key);
  EXPECT_EQ(keys, expected);
}

// The archive as the next start finds it, once it has undone a stop inside an append (on a copy of
// _dat, so that the next run does its own recovery): whole records, and the first optimizations of
// the stick each once, in order.
void expectArchiveWhole(const Site& site, const std::vector<Optimization>& complete) {
  TempDir scratch;
  // File by file: _dat holds only files, and a recursive copy onto an existing folder fails with
  // MinGW's library.
  for (const auto& entry : fs::directory_iterator(site.inst.dat()))
    fs::copy_file(entry.path(), scratch.path() / entry.path().filename());
  suite::Installation copy{hostFiles(), site.folders(scratch.path())};
  try {
    kestul::recoverArchive(copy);
  } catch (const dos::Error& error) {
    FAIL() << "recovery: " << error.what();
  }
  EXPECT_FALSE(fs::exists(scratch.path() / "alakopa.jnl"));
  std::vector<std::string> fields = archiveFields(scratch.path() / "alakopa.dat");
  ASSERT_EQ(fields.size() % kFields, 0u) << "the archive holds a partial record";
  std::vector<Optimization> found = optimizations(fields);
  ASSERT_LE(found.size(), complete.size()) << "an optimization is in the archive twice";
  for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], complete[i]) << "optimization " << i + 1;
}

// A normal run after the fault ends with the job done: every optimization once, the stick empty,
// the drawing in place, no journal left.
void expectRerunFinishes(const Site& site, const std::vector<Optimization>& complete, const std::string& drawing) {
  RunResult again = site.run();
  ASSERT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_EQ(optimizations(archiveFields(site.inst.dat() / "alakopa.dat")), complete);
  EXPECT_TRUE(fs::is_empty(site.inst.stick()));
  EXPECT_TRUE(fs::exists(site.inst.dwg() / drawing));
  EXPECT_FALSE(fs::exists(site.inst.dat() / "alakopa.jnl"));
  expectParametersWhole(site);
}

class FaultRuns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { stick_ = new StickTemplate(); }
  static void TearDownTestSuite() {
    delete stick_;
    stick_ = nullptr;
  }

  void SetUp() override {
#ifndef SUITE_FAULT_INJECTION
    GTEST_SKIP() << "built without SUITE_FAULT_INJECTION";
#endif
    // A run without a fault: what every faulted run must end in, and how many operations it takes.
    Site site(*stick_);
    TempDir counts;
    const fs::path countFile = counts.path() / "count";
    RunResult clean = site.run({{"DOS_FAULT_COUNT_FILE", countFile.string()}});
    ASSERT_EQ(clean.exitStatus, 0) << clean.err;
    std::istringstream numbers(readFile(countFile));
    numbers >> operations_ >> writes_;
    complete_ = optimizations(archiveFields(site.inst.dat() / "alakopa.dat"));
    ASSERT_EQ(complete_.size(), 3u);
    for (const auto& entry : fs::directory_iterator(site.inst.dwg())) drawing_ = entry.path().filename().string();
    ASSERT_FALSE(drawing_.empty());
  }

  static StickTemplate* stick_;
  uint64_t operations_ = 0;
  uint64_t writes_ = 0;
  std::vector<Optimization> complete_;
  std::string drawing_;
};

StickTemplate* FaultRuns::stick_ = nullptr;

TEST_F(FaultRuns, AStopAtAnyOperationLosesNothingAndRegistersNothingTwice) {
  ASSERT_GT(operations_, 100u);
  for (uint64_t n = 1; n <= operations_ && !HasFailure(); ++n) {
    SCOPED_TRACE("stopped at operation " + std::to_string(n) + " of " + std::to_string(operations_));
    Site site(*stick_);
    RunResult stopped = site.run({{"DOS_FAULT_STOP_AT", std::to_string(n)}});
    ASSERT_EQ(stopped.exitStatus, kStopped) << stopped.err;
    expectParametersWhole(site);
    expectArchiveWhole(site, complete_);
    expectRerunFinishes(site, complete_, drawing_);
  }
  RecordProperty("operations", static_cast<int>(operations_));
  std::printf("crash test: stopped at each of %llu operations\n", static_cast<unsigned long long>(operations_));
}

TEST_F(FaultRuns, AFullDiskAtAnyWriteNamesTheFileAndLosesNothing) {
  ASSERT_GT(writes_, 20u);
  for (uint64_t n = 1; n <= writes_ && !HasFailure(); ++n) {
    SCOPED_TRACE("disk full from write " + std::to_string(n) + " of " + std::to_string(writes_));
    Site site(*stick_);
    RunResult full = site.run({{"DOS_FAULT_DISK_FULL_AT", std::to_string(n)}});
    // A write inside a command (a listing, a copy) only complains on the screen and the run goes on;
    // otherwise the run stops with one line naming the error and the file.
    if (full.exitStatus != 0) {
      EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << full.err;
      EXPECT_NE(full.err.find(": " + site.inst.root().string()), std::string::npos) << full.err;
      EXPECT_LT(full.exitStatus, 128) << full.err;
    }
    expectParametersWhole(site);
    expectArchiveWhole(site, complete_);
    expectRerunFinishes(site, complete_, drawing_);
  }
  std::printf("disk-full test: the disk filled at each of %llu writes\n", static_cast<unsigned long long>(writes_));
}

}  // namespace
