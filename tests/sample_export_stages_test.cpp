// The sample generator's exports give every stage of the import work to do.
#include <gtest/gtest.h>

#include <set>

#include "common/cut_record.h"
#include "import/stages/bar_codes.h"
#include "import/stages/bar_grouping.h"
#include "import/stages/character_conversion.h"
#include "import/stages/cut_codes.h"
#include "import/stages/cut_grouping.h"
#include "import/stages/field_normalisation.h"
#include "import/stages/optimization_code.h"
#include "import/stages/stage_test_support.h"

namespace kestul {
namespace {

using namespace testing_support;

TEST(SampleExport, EveryStageHasWorkToDo) {
  for (const char* seed : {"1", "7", "2026"}) {
    SCOPED_TRACE(std::string("seed ") + seed);
    stage_test::StageSite fixture;
    RunResult made = runProgram(std::string(TOOLS_BINARY_DIR) + "/sample_export/sample_export",
                                {"--seed", seed, "--lines", "60", "--out", fixture.tmpPath("simia00.tmp").string()},
                                fixture.installation.root());
    ASSERT_EQ(made.exitStatus, 0) << made.err;

    convertOptimizationFile(fixture.site());
    normaliseFields(fixture.site());
    groupBars(fixture.site());
    std::set<std::string> barNumbers;
    for (const std::string& text : fixture.column("simia03.tmp", suite::field::kGroup)) barNumbers.insert(text);
    groupCuts(fixture.site());
    std::set<std::string> cutGroups;
    for (const std::string& text : fixture.column("simia05.tmp", suite::field::kGroup)) cutGroups.insert(text);
    codeCuts(fixture.site());
    codeBars(fixture.site());
    codeOptimization(fixture.site());
    std::vector<suite::CutRecord> records = fixture.readRecords("simia07.tmp");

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
