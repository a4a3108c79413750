/*
 * Runs the stage on a small site and checks both of its results: the codes in simia06.tmp and the
 * value "kodtem" has afterwards. The two must agree on success, with the parameter equal to the
 * last code written. On an error the parameter must still hold its old text, since a later run
 * counts on from it.
 */
#include "import/stages/cut_codes.h"

#include <gtest/gtest.h>

#include "support/stage_site.h"

namespace kestul {
namespace {

namespace field = suite::field;
using stage_test::cutRecord;
using stage_test::StageSite;
using Texts = std::vector<std::string>;

// A site whose parambas.dat has "kodtem" = `stored` (or no "kodtem" when `stored` is null), and
// `count` records in simia05.tmp.
void prepare(StageSite& s, const char* stored, int count) {
  s.installation.writeParams(s.installation.defaultParamsWith(
      {{"kodtem", stored ? std::optional<std::string>(stored) : std::nullopt}}));
  std::vector<suite::CutRecord> records;
  for (int i = 0; i < count; ++i) records.push_back(cutRecord({{field::kJob, "J" + std::to_string(i)}, {field::kCount, "   9"}}));
  s.writeRecords("simia05.tmp", records);
}

// From "-2" the codes pass through zero, which shows that 0 and 1 carry no leading blank; from
// "99" they grow by a digit.
TEST(CodeCuts, CodesRunOnFromTheStoredValue) {
  struct Case {
    const char* stored;
    Texts codes;
  };
  for (const Case& c : {Case{"41", {"42", "43", "44"}}, Case{"-2", {"-1", "0", "1"}}, Case{"99", {"100", "101", "102"}}}) {
    StageSite s;
    prepare(s, c.stored, 3);
    codeCuts(s.site());
    EXPECT_EQ(s.column("simia06.tmp", field::kCutCode), c.codes) << c.stored;
    EXPECT_EQ(s.installation.param("kodtem"), c.codes.back()) << c.stored;
  }
}

TEST(CodeCuts, EmptyOrNonNumericValueStartsAtOne) {
  for (const char* stored : {"", "abc", "0"}) {
    StageSite s;
    prepare(s, stored, 2);
    codeCuts(s.site());
    EXPECT_EQ(s.column("simia06.tmp", field::kCutCode), (Texts{"1", "2"})) << stored;
    EXPECT_EQ(s.installation.param("kodtem"), "2") << stored;
  }
}

// The whole parameter file is compared, so a "kodtem" added at the end of the run would show.
TEST(CodeCuts, MissingKeyStartsAtOneAndStaysMissing) {
  StageSite s;
  prepare(s, nullptr, 2);
  std::string before = s.parameterFile();
  codeCuts(s.site());
  EXPECT_EQ(s.column("simia06.tmp", field::kCutCode), (Texts{"1", "2"}));
  EXPECT_EQ(s.parameterFile(), before);
}

// prepare() only sets the parameter here; its empty simia05.tmp is replaced. Each field has a text
// of its own, so exchanged fields would show as well. The code is 7 + 1.
TEST(CodeCuts, KeepsEveryOtherField) {
  StageSite s;
  prepare(s, "7", 0);
  suite::CutRecord record;
  for (int number = 1; number <= suite::kCutRecordFields; ++number) record[number] = "f" + std::to_string(number);
  s.writeRecords("simia05.tmp", {record});
  codeCuts(s.site());
  std::vector<suite::CutRecord> out = s.readRecords("simia06.tmp");
  ASSERT_EQ(out.size(), 1u);
  record[field::kCutCode] = "8";
  EXPECT_EQ(out[0].fields(), record.fields());
}

// The first record still gets 2147483647, the largest code; the second has none left, and the
// error comes before the counter is stored.
TEST(CodeCuts, CodeBeyondTheLargestIntegerIsOverflowAndKeepsTheCounter) {
  StageSite s;
  prepare(s, "2147483646", 2);
  EXPECT_EQ(stage_test::errorOf([&] { codeCuts(s.site()); }), dos::ErrorCode::Overflow);
  EXPECT_EQ(s.installation.param("kodtem"), "2147483646");
}

// The stored text itself does not fit, so converting it fails before a record is read.
TEST(CodeCuts, StoredValueBeyondTheLargestIntegerIsOverflow) {
  StageSite s;
  prepare(s, "2147483648", 1);
  EXPECT_EQ(stage_test::errorOf([&] { codeCuts(s.site()); }), dos::ErrorCode::Overflow);
  EXPECT_EQ(s.installation.param("kodtem"), "2147483648");
}

// The stray line is the start of a second record. The first has been coded 42 by then, but the
// parameter stays at 41.
TEST(CodeCuts, InputEndingInsideARecordKeepsTheCounter) {
  StageSite s;
  prepare(s, "41", 1);
  s.write("simia05.tmp", s.read("simia05.tmp") + "\"stray\"\r\n");
  EXPECT_EQ(stage_test::errorOf([&] { codeCuts(s.site()); }), dos::ErrorCode::InputPastEndOfFile);
  EXPECT_EQ(s.installation.param("kodtem"), "41");
}

}  // namespace
}  // namespace kestul
