/*
 * Checks which fields start a new bar code, that codes count up along the file, and that the stage
 * leaves its result under the input's name. The cases build records from one base, run the stage
 * in a StageSite of their own and compare the bar code column or whole records.
 */
#include "import/stages/bar_codes.h"

#include <gtest/gtest.h>

#include "support/stage_site.h"

namespace kestul {
namespace {

namespace field = suite::field;
using stage_test::StageSite;
using Texts = std::vector<std::string>;

suite::CutRecord base() {
  suite::CutRecord record;
  // A distinct text in each field makes a change or mix-up of fields visible.
  for (int number = 1; number <= suite::kCutRecordFields; ++number) record[number] = "f" + std::to_string(number);
  return record;
}

suite::CutRecord changed(int number, std::string_view text) {
  suite::CutRecord record = base();
  record[number] = std::string(text);
  return record;
}

Texts barCodes(const std::vector<suite::CutRecord>& records) {
  StageSite s;
  s.writeRecords("simia06.tmp", records);
  codeBars(s.site());
  EXPECT_FALSE(s.exists("simia07.tmp"));
  return s.column("simia06.tmp", field::kBarCode);
}

TEST(CodeBars, EachKeyFieldAloneChangesTheBar) {
  // The third record repeats the changed key, so it must stay in bar 2.
  for (int number : {field::kGroup, field::kProfile, field::kStock, field::kColour, field::kColourName,
                     field::kBarLength})
    EXPECT_EQ(barCodes({base(), changed(number, "other"), changed(number, "other")}), (Texts{"1", "2", "2"}))
        << "field " << number;
}

TEST(CodeBars, OtherFieldsKeepTheBar) {
  for (int number : {field::kCutCode, field::kProfileName, field::kCount, field::kJob, field::kCutLength})
    EXPECT_EQ(barCodes({base(), changed(number, "other")}), (Texts{"1", "1"})) << "field " << number;
}

TEST(CodeBars, ComparesWithTheRecordBeforeOnly) {
  // S2 opens bar 2 and the return to the base key opens bar 3, not bar 1 again. The fourth record
  // equals the third and stays in 3.
  EXPECT_EQ(barCodes({base(), changed(field::kStock, "S2"), base(), base()}), (Texts{"1", "2", "3", "3"}));
  EXPECT_EQ(barCodes({base()}), (Texts{"1"}));
}

TEST(CodeBars, RewritesSimia06InPlaceKeepingEveryOtherField) {
  StageSite s;
  suite::CutRecord record = base();
  s.writeRecords("simia06.tmp", {record});
  codeBars(s.site());
  std::vector<suite::CutRecord> out = s.readRecords("simia06.tmp");
  ASSERT_EQ(out.size(), 1u);
  record[field::kBarCode] = "1";
  EXPECT_EQ(out[0].fields(), record.fields());
  EXPECT_FALSE(s.exists("simia07.tmp"));
}

}  // namespace
}  // namespace kestul
