// The import log _dat/kestul.log as the built program writes it: what each run appends, the bound,
// a line left cut short by a stop, and a log that cannot be written, which never stops an import.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/program_arguments.h"
#include "import/import_log.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

class ImportLogRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    writeScript(inst.install() / "plimso.exe", "exit 0\n");
    writeScript(inst.install() / "vardo.exe", "exit 0\n");
  }
  // Two exports of three cuts each, a third that repeats the first, and a drawing.
  void layOutStick() {
    RunResult exports = runBinary(std::string(TOOLS_BINARY_DIR) + "/sample_export/sample_export",
                                   {"--seed", "5", "--lines", "3", "--count", "2", "--dir", inst.stick().string()},
                                   inst.root());
    ASSERT_EQ(exports.exitStatus, 0) << exports.err;
    std::vector<fs::path> made;
    for (const auto& entry : fs::directory_iterator(inst.stick())) made.push_back(entry.path());
    ASSERT_EQ(made.size(), 2u);
    fs::copy_file(made[0], inst.stick() / "AGAIN.TXT");
    // A drawing of the kind "prokop" 1 selects, which stays on the stick: there is no converter.
    writeFile(inst.stick() / "WIN1.BMP", "not converted");
  }
  RunResult run() {
    return runBinary(KESTUL_BINARY, {}, inst.work(), {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}});
  }
  fs::path log() const { return inst.dat() / "kestul.log"; }
  // The log's lines without their date and time, each of which must be there.
  std::vector<std::string> events() const {
    std::vector<std::string> result;
    std::istringstream in(readFile(log()));
    const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");
    for (std::string line; std::getline(in, line);) {
      EXPECT_TRUE(std::regex_search(line, stamp)) << line;
      result.push_back(line.size() > 20 ? line.substr(20) : line);
    }
    return result;
  }
  TempInstallation inst;
};

TEST_F(ImportLogRuns, EachRunLogsItsStartEveryOptimizationTheDrawingsAndTheEnd) {
  layOutStick();
  RunResult result = run();
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::vector<std::string> lines = events();
  ASSERT_EQ(lines.size(), 6u) << readFile(log());
  EXPECT_EQ(lines[0].rfind("start: kestul " + std::string(suite::suiteVersion()) + ", installation " + inst.installText(), 0), 0u)
      << lines[0];
  EXPECT_NE(lines[0].find(", user "), std::string::npos);
  // The stick's own order decides which comes first; the codes and cut codes follow one another.
  int refused = 0;
  for (int i = 1; i <= 3; ++i) {
    const std::string cuts = "3 cuts, cut codes " + std::to_string(3 * i - 2) + " to " + std::to_string(3 * i);
    EXPECT_EQ(lines[i].rfind("optimization " + inst.stickText(), 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find(": code \" 00" + std::to_string(i) + "\", " + cuts + ", "), std::string::npos) << lines[i];
    if (lines[i].ends_with(", refused: registered before")) ++refused;
    else EXPECT_TRUE(lines[i].ends_with(", registered")) << lines[i];
  }
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(lines[4], "drawings: 0 taken over into _dwg, 1 kept on the stick (WIN1.BMP)");
  EXPECT_EQ(lines[5], "end: starting " + inst.installText() + "vardo.exe");

  // The next run appends.
  ASSERT_EQ(run().exitStatus, 0);
  lines = events();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[6].rfind("start: ", 0), 0u);
  EXPECT_EQ(lines[7], "drawings: " + lines[4].substr(10));
}

// A plimso.exe that could not be started: the optimization is appended unmatched, and the log says
// so with the complaint the screen showed.
TEST_F(ImportLogRuns, AMatchingProgramThatCouldNotStartIsLogged) {
  const struct {
    const char* what;
    std::optional<std::string> plimso;  // nothing: no plimso.exe at all
    std::string complaint;
  } cases[] = {
      {"missing", std::nullopt, "Bad command or file name"},
      {"a text file", "hello, world\n",
       "Permission denied: " + inst.installText() + "plimso.exe (a text file of 13 bytes, not a program"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(log());
    fs::remove(inst.install() / "plimso.exe");
    if (c.plimso) writeFile(inst.install() / "plimso.exe", *c.plimso);
    RunResult exports = runBinary(std::string(TOOLS_BINARY_DIR) + "/sample_export/sample_export",
                                   {"--seed", c.plimso ? "6" : "7", "--lines", "3", "--out",
                                    (inst.stick() / "JOB.TXT").string()},
                                   inst.root());
    ASSERT_EQ(exports.exitStatus, 0) << exports.err;
    RunResult result = run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find(c.complaint), std::string::npos) << result.out;
    const std::vector<std::string> lines = events();
    ASSERT_EQ(lines.size(), 4u) << readFile(log());
    const std::string unmatched = ", registered unmatched: plimso.exe could not be started (" + c.complaint;
    EXPECT_NE(lines[1].find(unmatched), std::string::npos) << lines[1];
    EXPECT_FALSE(fs::exists(inst.stick() / "JOB.TXT")) << "taken, registered";
  }
}

TEST_F(ImportLogRuns, AFatalErrorIsLoggedWithItsFile) {
  fs::remove(inst.install() / "vardo.exe");
  RunResult result = run();
  EXPECT_EQ(result.exitStatus, 53);
  const std::vector<std::string> lines = events();
  ASSERT_EQ(lines.size(), 4u);
  const std::string vardo = inst.installText() + "vardo.exe";
  EXPECT_EQ(lines[2], "end: starting " + vardo);
  EXPECT_EQ(lines[3], "end: stopped by File not found: " + vardo + " (exit status 53)");
}

TEST_F(ImportLogRuns, AFullLogMovesOverTheOldOneAndALineCutShortIsEnded) {
  const std::string full = std::string(kestul::kLogBound - 1, 'x') + "\n";
  writeFile(log(), full);
  writeFile(inst.dat() / "kestul.old", "older");
  ASSERT_EQ(run().exitStatus, 0);
  EXPECT_EQ(readFile(inst.dat() / "kestul.old"), full);
  EXPECT_EQ(events().size(), 3u);

  writeFile(log(), "2026-12-24 10:00:00 optimization A:\\JOB.TX");
  ASSERT_EQ(run().exitStatus, 0);
  const std::string bytes = readFile(log());
  EXPECT_EQ(bytes.rfind("2026-12-24 10:00:00 optimization A:\\JOB.TX\n", 0), 0u) << bytes;
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 4);
}

TEST_F(ImportLogRuns, ALogThatCannotBeWrittenLosesNoImport) {
  layOutStick();
  fs::create_directories(log());  // a folder where the log should be
  RunResult result = run();
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(entryNames(inst.stick()), std::vector<std::string>{"WIN1.BMP"});  // every export taken
  EXPECT_TRUE(fs::exists(inst.dat() / "alakopa.dat"));
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(result.err.rfind("kestul: the import log could not be written (", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("kestul.log"), std::string::npos) << result.err;
}

// The log tells what was appended as the records hold it, whatever parambas.dat lacks.
TEST_F(ImportLogRuns, TheLogTellsWhatTheRecordsHoldWhateverParambasLacks) {
  for (const char* key : {"kodtem", "veltis"}) {
    SCOPED_TRACE(key);
    TempInstallation site;
    writeScript(site.install() / "plimso.exe", "exit 0\n");
    writeScript(site.install() / "vardo.exe", "exit 0\n");
    RunResult made = runBinary(std::string(TOOLS_BINARY_DIR) + "/sample_export/sample_export",
                               {"--seed", "5", "--lines", "3", "--count", "1", "--dir", site.stick().string()},
                               site.root());
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    site.writeParams(site.defaultParamsWith({{key, std::nullopt}}));
    RunResult result = runBinary(KESTUL_BINARY, {}, site.work(), {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::string> lines;
    std::istringstream in(readFile(site.dat() / "kestul.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(20));
    ASSERT_EQ(lines.size(), 4u) << readFile(site.dat() / "kestul.log");
    EXPECT_EQ(lines[1], "optimization " + site.stickText() + "OPT1.txt: code \" 001\", 3 cuts, cut codes 1 to 3, registered; \"" +
                            key + "\" is missing from parambas.dat, so the codes given are not kept for the next optimization");
  }
}

}  // namespace
