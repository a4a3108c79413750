// The sample generator's exports give every stage of the import work to do.
#include <gtest/gtest.h>

#include <set>

#include "common/cut_record.h"
#include "import/stages/stage_chain.h"
#include "sample_export/generator.h"
#include "support/errors.h"
#include "support/fakes.h"
#include "support/stage_site.h"

namespace kestul {
namespace {

using namespace testing_support;

TEST(SampleExport, EveryStageHasWorkToDo) {
  for (const char* seed : {"1", "7", "2026"}) {
    SCOPED_TRACE(std::string("seed ") + seed);
    stage_test::StageSite fixture;
    RunResult made = runBinary(std::string(TOOLS_BINARY_DIR) + "/sample_export/sample_export",
                               {"--seed", seed, "--lines", "60", "--out", fixture.tmpPath("simia00.tmp").string()},
                               fixture.installation.root());
    ASSERT_EQ(made.exitStatus, 0) << made.err;

    // Field 10 holds the bar numbers after the bar grouping, the cut groups after the cut grouping.
    std::set<std::string> barNumbers, cutGroups;
    for (const Stage& stage : kStageChain) {
      stage.run(fixture.site());
      std::set<std::string>* numbers =
          stage.output == kBarsGrouped ? &barNumbers : stage.output == kCutsGrouped ? &cutGroups : nullptr;
      if (numbers == nullptr) continue;
      for (const std::string& text : fixture.column(stage.output, suite::field::kGroup))
        numbers->insert(text);
    }
    std::vector<suite::CutRecord> records = fixture.readRecords(kArchiveRecords);

    ASSERT_EQ(records.size(), 60u);
    std::set<std::string> barCodes, orientations, cutCodes;
    for (const suite::CutRecord& record : records) {
      barCodes.insert(record[suite::field::kBarCode]);
      orientations.insert(record[suite::field::kOrientation]);
      cutCodes.insert(record[suite::field::kCutCode]);
      EXPECT_EQ(record[suite::field::kLengthCopy], record[suite::field::kCutLength]);
    }
    EXPECT_GT(barNumbers.size(), 1u);
    EXPECT_GT(cutGroups.size(), 1u);
    EXPECT_GT(barCodes.size(), 1u);
    EXPECT_EQ(cutCodes.size(), 60u);
    EXPECT_EQ(orientations, (std::set<std::string>{horizontalWord(), verticalWord()}));
  }
}

// Files of several pieces, which a stage writes behind its work, and the stage files of the import
// before, which the stages write over where they stand.
class SampleExportInPieces : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sample_export::ExportOptions options;
    options.lines = 12000;  // stage files of 3.5 to 4.5 MiB
    stage_test::StageSite whole;
    whole.write(kExportCopy, sample_export::generateExport(options));
    for (const Stage& stage : kStageChain) {
      inputs_.push_back(whole.read(stage.input));
      stage.run(whole.site());
      outputs_.push_back(whole.read(stage.output));
    }
  }
  // The bar codes are written to simia07.tmp, which then takes the place of simia06.tmp.
  static std::string_view writtenBy(const Stage& stage) { return stage.run == codeBars ? kArchiveRecords : stage.output; }

  static inline std::vector<std::string> inputs_, outputs_;  // each stage's, as it read and wrote them
};

// The files the import before left, longer or shorter than this one's or of other bytes, change
// nothing in what the stages write.
TEST_F(SampleExportInPieces, TheStageFilesOfTheImportBeforeLeaveNothingBehind) {
  const std::string shortOld = "\"old\",\"record\"\r\n";
  for (const size_t longer : {size_t{0}, size_t{1} << 20}) {
    SCOPED_TRACE(longer == 0 ? "shorter files before" : "longer files before");
    stage_test::StageSite s;
    s.write(kExportCopy, inputs_[0]);
    for (size_t i = 0; i < kStageChain.size(); ++i)
      s.write(writtenBy(kStageChain[i]), longer == 0 ? shortOld : std::string(outputs_[i].size() + longer, '\x1A'));
    for (size_t i = 0; i < kStageChain.size(); ++i) {
      const Stage& stage = kStageChain[i];
      SCOPED_TRACE(std::string(stage.input) + " -> " + std::string(stage.output));
      stage.run(s.site());
      EXPECT_TRUE(s.read(stage.output) == outputs_[i]) << s.read(stage.output).size() << " bytes, not " << outputs_[i].size();
    }
  }
}

// A disk that fills while a stage writes stops it with "Disk full" naming its file, which holds the
// bytes that fit and no others, also where the file before was longer.
TEST_F(SampleExportInPieces, ADiskThatFillsWhileAStageWritesNamesItsFile) {
  for (size_t i = 0; i < kStageChain.size(); ++i) {
    for (const bool before : {false, true}) {
      const Stage& stage = kStageChain[i];
      const std::string_view output = writtenBy(stage);
      const std::string& full = outputs_[i];
      SCOPED_TRACE(std::string(stage.input) + " -> " + std::string(output) + (before ? ", a longer file before" : ""));
      stage_test::StageSite s;
      s.write(stage.input, inputs_[i]);
      if (before) s.write(output, std::string(full.size() + 1000, 'x'));
      const uint64_t fits = full.size() * 2 / 3;
      DiskFullFileSystem disk(s.site().files, std::string(output), fits);
      const suite::Installation site{disk, s.site().folders};
      const std::optional<dos::Error> error = errorOf([&] { stage.run(site); });
      ASSERT_EQ(error, dos::ErrorCode::DiskFull);
      EXPECT_EQ(error->path(), s.site().folders.tmpDir + std::string(output));
      EXPECT_TRUE(s.read(output) == full.substr(0, fits)) << s.read(output).size() << " bytes, not " << fits;
    }
  }
}

}  // namespace
}  // namespace kestul
