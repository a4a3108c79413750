// Which files each stage opens, in what order, and that it touches nothing else: the stages share
// nothing but the fixed-name files in tmpDir and the parameter file.
#include <gtest/gtest.h>

#include "import/stages/bar_codes.h"
#include "import/stages/bar_grouping.h"
#include "import/stages/character_conversion.h"
#include "import/stages/cut_codes.h"
#include "import/stages/cut_grouping.h"
#include "import/stages/field_normalisation.h"
#include "import/stages/optimization_code.h"
#include "import/stages/stage_test_support.h"
#include "support/fakes.h"

namespace kestul {
namespace {

using testing_support::RecordingFileSystem;

TEST(StageFiles, EachStageReadsAndWritesOnlyItsOwnFiles) {
  stage_test::StageSite fixture;
  std::string line(296, ' ');
  line.replace(0, 3, "JOB");
  line.replace(110, 4, "   1");
  line.replace(292, 4, "   1");
  fixture.write("simia00.tmp", line + "\r\n" + line + "\r\n");

  std::unique_ptr<dos::FileSystem> host = dos::makeHostFileSystem();
  RecordingFileSystem recorder(*host);
  const suite::Installation site{recorder, fixture.site().folders};
  const std::vector<std::string> setParam = {"in parambas.dat", "out parambas.tmp", "replace parambas.tmp parambas.dat"};
  auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Stage {
    const char* name;
    void (*run)(const suite::Installation&);
    std::vector<std::string> calls;
  } stages[] = {
      {"convertOptimizationFile", convertOptimizationFile, {"in simia00.tmp", "out simia01.tmp"}},
      {"normaliseFields", normaliseFields, {"in simia01.tmp", "out simia02.tmp"}},
      {"groupBars", groupBars, {"in simia02.tmp", "in simia02.tmp", "out simia03.tmp"}},
      {"groupCuts", groupCuts, {"in simia03.tmp", "out simia05.tmp"}},
      {"codeCuts", codeCuts, plus({"in parambas.dat", "in simia05.tmp", "out simia06.tmp"}, setParam)},
      {"codeBars", codeBars,
       {"in simia06.tmp", "in simia06.tmp", "out simia07.tmp", "remove simia06.tmp", "rename simia07.tmp simia06.tmp"}},
      {"codeOptimization", codeOptimization,
       plus(plus({"in parambas.dat"}, setParam), {"in simia06.tmp", "in simia06.tmp", "in simia06.tmp", "out simia07.tmp"})},
  };
  for (const Stage& stage : stages) {
    recorder.calls.clear();
    stage.run(site);
    EXPECT_EQ(recorder.calls, stage.calls) << stage.name;
  }
}

}  // namespace
}  // namespace kestul
