// The sample generator's exports give every stage of the import work to do.
#include <gtest/gtest.h>

#include <set>

#include "common/cut_record.h"
#include "import/stages/stage_chain.h"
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

}  // namespace
}  // namespace kestul
