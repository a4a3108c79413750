// What every stage of the chain does when the file it reads is missing or empty.
#include "import/stages/stage_chain.h"

#include <gtest/gtest.h>

#include "support/stage_site.h"

namespace kestul {
namespace {

using stage_test::StageSite;

void setCounters(StageSite& s) {
  s.installation.writeParams(s.installation.defaultParamsWith({{"kodtem", "41"}, {"veltis", " 005"}}));
}

std::pair<std::string, std::string> countersOf(const StageSite& s) {
  return {s.installation.param("kodtem"), s.installation.param("veltis")};
}

TEST(StageChain, AMissingOrEmptyInput) {
  // Each stage in the chain's order: the error an empty input gives (none: an empty output), and the
  // counters as either case leaves them (from "kodtem" 41 and "veltis" 005): the cut codes keep
  // theirs, the optimization code is used up before its input is opened.
  struct Case {
    std::optional<dos::ErrorCode> emptyError;
    std::pair<std::string, std::string> countersAfter;  // "kodtem", "veltis"
  };
  const Case cases[kStageChain.size()] = {
      {std::nullopt, {"41", " 005"}},                          // character conversion
      {std::nullopt, {"41", " 005"}},                          // field normalisation
      {dos::ErrorCode::InputPastEndOfFile, {"41", " 005"}},    // bar grouping
      {std::nullopt, {"41", " 005"}},                          // cut grouping
      {std::nullopt, {"41", " 005"}},                          // cut codes
      {dos::ErrorCode::InputPastEndOfFile, {"41", " 005"}},    // bar codes
      {dos::ErrorCode::InputPastEndOfFile, {"41", " 006"}},    // optimization code
  };
  for (size_t i = 0; i < kStageChain.size(); ++i) {
    const Stage& stage = kStageChain[i];
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(stage.input) + " -> " + std::string(stage.output));
    {
      StageSite s;
      setCounters(s);
      EXPECT_EQ(stage_test::errorOf([&] { stage.run(s.site()); }), dos::ErrorCode::FileNotFound);
      EXPECT_FALSE(s.exists(stage.output));
      EXPECT_EQ(countersOf(s), c.countersAfter);
    }
    StageSite s;
    setCounters(s);
    s.write(stage.input, "");
    if (stage.output != stage.input) s.write(stage.output, "old\r\n");
    EXPECT_EQ(stage_test::errorOf([&] { stage.run(s.site()); }), c.emptyError);
    if (!c.emptyError) {
      EXPECT_EQ(s.read(stage.output), "");  // created or emptied
    } else if (stage.output == stage.input) {
      EXPECT_EQ(s.read(stage.input), "");  // left as it was, nothing written beside it
      EXPECT_FALSE(s.exists(kArchiveRecords));
    } else {
      EXPECT_EQ(s.read(stage.output), "old\r\n");  // never opened
    }
    EXPECT_EQ(countersOf(s), c.countersAfter);
  }
}

}  // namespace
}  // namespace kestul
