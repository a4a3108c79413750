/*
 * Checks how an optimization draws its code from the stored counter and how that code reaches the
 * records. The counter step is tested on its own; the other tests run the whole stage, each on its
 * own site. There prepare has to come first, since it writes both the parameter file and
 * simia06.tmp, and the results are then read back from simia07.tmp and the stored "veltis" value.
 */
#include "import/stages/optimization_code.h"

#include <gtest/gtest.h>

#include "support/stage_site.h"

namespace kestul {
namespace {

namespace field = suite::field;
using stage_test::cutRecord;
using stage_test::StageSite;
using Texts = std::vector<std::string>;

TEST(NextOptimizationCode, RunsThroughACycleOf998) {
  // Padding comes before the cut to three digits: "1233" counts on to 1234, is padded to "001234"
  // and keeps "234". Text that holds no number counts as 0, so "abc" gives " 001".
  const std::pair<const char*, const char*> cases[] = {
      {" 005", " 006"}, {" 041", " 042"}, {" 997", " 998"}, {" 998", " 001"}, {" 999", " 000"},
      {" 000", " 001"}, {"", " 001"},     {"abc", " 001"},  {"1233", " 234"},
  };
  for (const auto& [stored, expected] : cases) EXPECT_EQ(nextOptimizationCode(stored), expected) << stored;
}

suite::CutRecord cut(std::string_view job, std::string_view reference, std::string_view number,
                     std::string_view length = " 12.34") {
  return cutRecord({{field::kJob, job},
                    {field::kJobReference, reference},
                    {field::kJobNumber, number},
                    {field::kCutLength, length},
                    {field::kCutCode, "7"}});
}

// A null `stored` leaves "veltis" out of the parameter file, which is a different case from a key
// with an empty value.
void prepare(StageSite& s, const char* stored, const std::vector<suite::CutRecord>& records) {
  s.installation.writeParams(s.installation.defaultParamsWith(
      {{"veltis", stored ? std::optional<std::string>(stored) : std::nullopt}}));
  s.writeRecords("simia06.tmp", records);
}

TEST(CodeOptimization, StoresTheNextCodeAndWritesItIntoEveryRecord) {
  StageSite s;
  prepare(s, " 005", {cut("J", "R", "     1"), cut("J", "R", "     1")});
  codeOptimization(s.site());
  EXPECT_EQ(s.column("simia07.tmp", field::kOptimizationCode), (Texts{" 006", " 006"}));
  EXPECT_EQ(s.installation.param("veltis"), " 006");
}

TEST(CodeOptimization, WrapsAfter998) {
  StageSite s;
  prepare(s, " 998", {cut("J", "R", "1")});
  codeOptimization(s.site());
  EXPECT_EQ(s.column("simia07.tmp", field::kOptimizationCode), (Texts{" 001"}));
  EXPECT_EQ(s.installation.param("veltis"), " 001");
}

TEST(CodeOptimization, MissingKeyGivesTheFirstCodeAndStaysMissing) {
  StageSite s;
  prepare(s, nullptr, {cut("J", "R", "1")});
  std::string before = s.parameterFile();
  codeOptimization(s.site());
  EXPECT_EQ(s.column("simia07.tmp", field::kOptimizationCode), (Texts{" 001"}));
  // Comparing the whole file also catches a key that the stage would have added.
  EXPECT_EQ(s.parameterFile(), before);
}

TEST(CodeOptimization, ARecordDifferingInJobFieldsMarksEveryCodeMixed) {
  const std::vector<suite::CutRecord> differing = {cut("K", "R", "1"), cut("J", "S", "1"), cut("J", "R", " 1"),
                                                   cut("j", "R", "1")};
  // The odd record stands third, so two records already carry " 006" when it is read; "+006" in
  // all four shows that the output was written again from the first. The fields are compared byte
  // by byte: a leading blank or another letter case is enough to differ.
  for (const suite::CutRecord& odd : differing) {
    StageSite s;
    prepare(s, " 005", {cut("J", "R", "1"), cut("J", "R", "1"), odd, cut("J", "R", "1")});
    codeOptimization(s.site());
    EXPECT_EQ(s.column("simia07.tmp", field::kOptimizationCode), (Texts{"+006", "+006", "+006", "+006"}))
        << odd[field::kJob] << odd[field::kJobReference] << odd[field::kJobNumber];
    EXPECT_EQ(s.installation.param("veltis"), " 006");
  }
}

TEST(CodeOptimization, OtherFieldsDoNotMakeItMixed) {
  StageSite s;
  suite::CutRecord other = cut("J", "R", "1", " 99.00");
  other[field::kPiece] = "P2";
  other[field::kProfile] = "X";
  prepare(s, " 005", {cut("J", "R", "1"), other});
  codeOptimization(s.site());
  EXPECT_EQ(s.column("simia07.tmp", field::kOptimizationCode), (Texts{" 006", " 006"}));
}

TEST(CodeOptimization, CopiesTheCutLengthAndKeepsEveryOtherField) {
  StageSite s;
  suite::CutRecord first;
  for (int number = 1; number <= suite::kCutRecordFields; ++number) first[number] = "f" + std::to_string(number);
  suite::CutRecord second = first;
  // Field 32 still holds "f32" here, so the empty length has to replace it.
  second[field::kCutLength] = "";
  prepare(s, " 041", {first, second});
  codeOptimization(s.site());
  std::vector<suite::CutRecord> out = s.readRecords("simia07.tmp");
  ASSERT_EQ(out.size(), 2u);
  first[field::kLengthCopy] = "f17";
  first[field::kOptimizationCode] = " 042";
  second[field::kLengthCopy] = "";
  second[field::kOptimizationCode] = " 042";
  EXPECT_EQ(out[0].fields(), first.fields());
  EXPECT_EQ(out[1].fields(), second.fields());
  EXPECT_TRUE(s.exists("simia06.tmp"));
}

}  // namespace
}  // namespace kestul
