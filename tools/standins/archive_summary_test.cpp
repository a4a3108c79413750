#include "standins/archive_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/codepage737.h"
#include "platform/dos/files.h"
#include "support/test_support.h"

namespace standins {
namespace {

using testing_support::record;
using testing_support::runBinary;
using testing_support::TempDir;
using testing_support::TempInstallation;
using testing_support::writeFile;

// The few fields a test chooses; archiveOf leaves the others as a new CutRecord has them.
struct Cut {
  const char* code;
  const char* job;  // UTF-8
  const char* bar;
  const char* length;
};

// The cuts as archive records, one field per line as the registration appends them.
std::string archiveOf(const std::vector<Cut>& cuts) {
  std::string bytes;
  for (const Cut& cut : cuts) {
    suite::CutRecord fields;
    // The literals here are UTF-8 but the archive holds code page 737, so the job is converted;
    // the other texts are plain ASCII in these tests and need no conversion.
    fields[suite::field::kJob] = dos::utf8ToCp737(cut.job);
    fields[suite::field::kBarCode] = cut.bar;
    fields[suite::field::kCutLength] = cut.length;
    fields[suite::field::kLengthCopy] = cut.length;
    fields[suite::field::kOptimizationCode] = cut.code;
    for (const std::string& text : fields.fields()) bytes += record({text});
  }
  return bytes;
}

// The rows cover padded lengths, one without a leading zero, a zero length, a job name that
// changes within one code, and a code that returns after another. Tests rely on the counts: seven
// rows, five of " 001" and two of "+002".
const std::vector<Cut> kCuts = {
    {" 001", "ΚΑΤΟΙΚΙΑ ΚΗΦΙΣΙΑΣ", "1", " 12.34"},
    {" 001", "ΚΑΤΟΙΚΙΑ ΚΗΦΙΣΙΑΣ", "1", "   .45"},
    {" 001", "ΚΑΤΟΙΚΙΑ ΚΗΦΙΣΙΑΣ", "2", "650.00"},
    {" 001", "ΚΑΤΟΙΚΙΑ ΚΗΦΙΣΙΑΣ", "3", "  0.00"},
    {"+002", "Μονοκατοικία Ύδρας", "1", "100.00"},
    {"+002", "ΑΠΟΘΗΚΗ", "1", "  1.50"},
    {" 001", "Ξενοδοχείο", "1", " 10.00"},  // the code again, once the counter went round
};

class ArchiveSummaryTest : public ::testing::Test {
 protected:
  // The file system object is declared before the reader and so outlives it. The summary is
  // returned by value and can be used after both are gone.
  ArchiveSummary summarize(const std::string& bytes) {
    writeFile(dir_.path() / "alakopa.dat", bytes);
    std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
    archive_tools::ArchiveReader archive(suite::TextReader::open(*files, dir_.prefix() + "alakopa.dat"));
    return summarizeArchive(archive);
  }
  TempDir dir_;
};

TEST_F(ArchiveSummaryTest, CountsCutsBarsAndLengthPerOptimization) {
  ArchiveSummary summary = summarize(archiveOf(kCuts));
  EXPECT_EQ(summary.records, 7);
  EXPECT_EQ(summary.ending, archive_tools::RecordRead::End);
  ASSERT_EQ(summary.optimizations.size(), 2u);
  const OptimizationSummary& first = summary.optimizations[0];
  EXPECT_EQ(first.code, " 001");
  EXPECT_EQ(first.job, dos::utf8ToCp737("ΚΑΤΟΙΚΙΑ ΚΗΦΙΣΙΑΣ"));
  EXPECT_EQ(first.cuts, 5);
  EXPECT_EQ(first.bars, 4) << "bars 1, 2 and 3, and bar 1 of the later run";
  // The sum is 672.79. EXPECT_DOUBLE_EQ allows for the rounding in the last bits that repeated
  // addition brings.
  EXPECT_DOUBLE_EQ(first.cutLength, 12.34 + 0.45 + 650 + 0 + 10);
  const OptimizationSummary& second = summary.optimizations[1];
  EXPECT_EQ(second.code, "+002");
  EXPECT_EQ(second.cuts, 2);
  // Both rows have bar 1 and follow each other under one code, so they are one bar although their
  // jobs differ.
  EXPECT_EQ(second.bars, 1);
  EXPECT_DOUBLE_EQ(second.cutLength, 101.5);
}

TEST_F(ArchiveSummaryTest, LinesShowTheTextsInUtf8) {
  std::vector<std::string> lines = summaryLines(summarize(archiveOf(kCuts)));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "optimization \" 001\", job ΚΑΤΟΙΚΙΑ ΚΗΦΙΣΙΑΣ: 5 cuts, 4 bars, total cut length 672.79");
  // The job is that of the code's first record; the second row's name does not appear. The words
  // "cuts" and "bars" stay plural for a count of one.
  EXPECT_EQ(lines[1], "optimization \"+002\", job Μονοκατοικία Ύδρας: 2 cuts, 1 bars, total cut length 101.50");
  EXPECT_EQ(lines[2], "2 optimizations, 7 cuts");
}

TEST_F(ArchiveSummaryTest, AnEmptyArchiveSaysSo) {
  ArchiveSummary summary = summarize("");
  EXPECT_EQ(summary.records, 0);
  EXPECT_EQ(summaryLines(summary), std::vector<std::string>{"the archive is empty"});
}

TEST_F(ArchiveSummaryTest, StopsAtARecordTheDataEndsInside) {
  // Two whole cuts are followed by two single fields, so the data ends inside record 3 with 2 of
  // its fields read.
  std::string bytes = archiveOf({kCuts[0], kCuts[1]}) + record({"ΚΑΤΟΙΚΙΑ"}) + record({"x"});
  ArchiveSummary summary = summarize(bytes);
  EXPECT_EQ(summary.records, 2);
  EXPECT_EQ(summary.ending, archive_tools::RecordRead::Incomplete);
  EXPECT_EQ(summary.brokenRecord, 3);
  EXPECT_EQ(summary.fieldsRead, 2);
  ASSERT_EQ(summary.optimizations.size(), 1u);
  EXPECT_EQ(summary.optimizations[0].cuts, 2);
}

TEST(VardoProgram, ShowsTheArchiveOfTheInstallationInPathDat) {
  TempInstallation installation;
  // Run before the test writes an archive: having no cuts to show is not an error, so the status
  // is 0.
  auto empty = runBinary(VARDO_BINARY, {}, installation.work());
  EXPECT_EQ(empty.exitStatus, 0) << empty.err;
  EXPECT_NE(empty.out.find("stand-in"), std::string::npos);
  EXPECT_NE(empty.out.find("the archive is empty"), std::string::npos) << empty.out;

  writeFile(installation.dat() / "alakopa.dat", archiveOf(kCuts));
  auto full = runBinary(VARDO_BINARY, {}, installation.work());
  EXPECT_EQ(full.exitStatus, 0) << full.err;
  // The two leading spaces are put there by the program, not by summaryLines.
  EXPECT_NE(full.out.find("  optimization \"+002\", job Μονοκατοικία Ύδρας: 2 cuts"), std::string::npos) << full.out;

  // kCuts gives seven whole records, so the single field added here begins record 8, and the
  // message must say that the data ends after field 1.
  writeFile(installation.dat() / "alakopa.dat", archiveOf(kCuts) + record({"x"}));
  auto broken = runBinary(VARDO_BINARY, {}, installation.work());
  EXPECT_EQ(broken.exitStatus, 1);
  EXPECT_NE(broken.err.find("alakopa.dat: record 8 is incomplete: the data ends after field 1"), std::string::npos)
      << broken.err;
}

TEST(VardoProgram, WithoutPathDatItIsFileNotFound) {
  TempDir dir;
  auto result = runBinary(VARDO_BINARY, {}, dir.path());
  // This status comes from the dos::Error itself, unlike the 1 returned for an incomplete archive.
  EXPECT_EQ(result.exitStatus, 53);
  EXPECT_NE(result.err.find("File not found"), std::string::npos) << result.err;
}

TEST(StandIns, SayWhatTheyStandInForAndEnd) {
  TempDir dir;
  // These two read no installation, so an empty folder is enough to run them in; vardo.exe would
  // fail there.
  for (const char* program : {PLIMSO_BINARY, GALDRIMO_BINARY}) {
    auto result = runBinary(program, {}, dir.path());
    EXPECT_EQ(result.exitStatus, 0) << program;
    EXPECT_NE(result.out.find("stand-in for the suite's"), std::string::npos) << result.out;
    // One line break means that the program prints its single line and nothing more.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
  }
  // The installation looks for the programs under these names, so the built files have to carry
  // them, extension included, on every platform this test runs on.
  EXPECT_TRUE(std::string(PLIMSO_BINARY).ends_with("/plimso.exe"));
  EXPECT_TRUE(std::string(VARDO_BINARY).ends_with("/vardo.exe"));
  EXPECT_TRUE(std::string(GALDRIMO_BINARY).ends_with("/galdrimo.exe"));
}

}  // namespace
}  // namespace standins
