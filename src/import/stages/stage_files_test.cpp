// Which files each stage opens, in what order, and that it touches nothing else: the stages share
// nothing but the fixed-name files in tmpDir and the parameter file.
#include <gtest/gtest.h>

#include "import/stages/stage_chain.h"
#include "support/stage_site.h"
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
  // The calls of each stage, in the chain's order.
  const std::vector<std::string> calls[kStageChain.size()] = {
      {"in simia00.tmp", "out simia01.tmp"},
      {"in simia01.tmp", "out simia02.tmp"},
      {"in simia02.tmp", "out simia03.tmp"},
      {"in simia03.tmp", "out simia05.tmp"},
      plus({"in parambas.dat", "in simia05.tmp", "out simia06.tmp"}, setParam),
      {"in simia06.tmp", "out simia07.tmp", "remove simia06.tmp", "rename simia07.tmp simia06.tmp"},
      // Once to see whether the records are of more than one job, once to write them.
      plus(plus({"in parambas.dat"}, setParam), {"in simia06.tmp", "in simia06.tmp", "out simia07.tmp"}),
  };
  for (size_t i = 0; i < kStageChain.size(); ++i) {
    recorder.calls.clear();
    kStageChain[i].run(site);
    EXPECT_EQ(recorder.calls, calls[i]) << kStageChain[i].input << " -> " << kStageChain[i].output;
  }
}

}  // namespace
}  // namespace kestul
