/*
 * Feeds short lists of cut records through the stage and compares the group texts that come out.
 * The cases cover numbering within a run, restarts, counts without a number, and numbers wider
 * than the field. A last case checks that the other fields pass through.
 */
#include "import/stages/cut_grouping.h"

#include <gtest/gtest.h>

#include "support/stage_site.h"

namespace kestul {
namespace {

namespace field = suite::field;
using stage_test::cutRecord;
using stage_test::StageSite;

suite::CutRecord cut(std::string_view bar, std::string_view profile, std::string_view colour, std::string_view count) {
  return cutRecord({{field::kGroup, bar}, {field::kProfile, profile}, {field::kColour, colour}, {field::kCount, count}});
}

// Each call has a site of its own, so no numbering or file carries over between cases.
std::vector<std::string> groupTexts(const std::vector<suite::CutRecord>& records) {
  StageSite s;
  s.writeRecords("simia03.tmp", records);
  groupCuts(s.site());
  return s.column("simia05.tmp", field::kGroup);
}

using Texts = std::vector<std::string>;

// Bar 4 gets 1 + 3 = 4: the count of the second record of bar 1 is not added, or it would be 7.
// Profile B starts at 1 again, and bar 7 gets 1 + 1 = 2.
TEST(GroupCuts, NumbersGroupsWithinRunsOfProfileAndColour) {
  EXPECT_EQ(groupTexts({cut("1", "A", "W", "   3"), cut("1", "A", "W", "   3"), cut("4", "A", "W", "   2"),
                        cut("6", "B", "W", "   1"), cut("7", "B", "W", "   5")}),
            (Texts{"   1", "   1", "   4", "   1", "   2"}));
}

// The bar number stays "1" in the first two cases, so profile or colour alone must start the
// group.
TEST(GroupCuts, ProfileOrColourChangeRestartsAtOne) {
  EXPECT_EQ(groupTexts({cut("1", "A", "W", "5"), cut("1", "B", "W", "5")}), (Texts{"   1", "   1"}));
  EXPECT_EQ(groupTexts({cut("1", "A", "W", "5"), cut("1", "A", "X", "5")}), (Texts{"   1", "   1"}));
  // Back to an earlier combination: numbered from 1 again.
  EXPECT_EQ(groupTexts({cut("1", "A", "W", "5"), cut("2", "A", "W", "5"), cut("3", "B", "W", "5"),
                        cut("4", "A", "W", "5"), cut("5", "A", "W", "5")}),
            (Texts{"   1", "   6", "   1", "   1", "   6"}));
}

// Blanks and "x" count as 0, so three different bars share number 1; "  2 " then gives 1 + 2 = 3.
TEST(GroupCuts, CountsThatAreNoNumberAddNothing) {
  EXPECT_EQ(groupTexts({cut("1", "A", "W", "    "), cut("2", "A", "W", "x"), cut("3", "A", "W", "  2 "),
                        cut("4", "A", "W", "1")}),
            (Texts{"   1", "   1", "   1", "   3"}));
}

// 1 + 1233 = 1234, and 1234 + 8767 = 10001, which loses its first digit.
TEST(GroupCuts, KeepsOnlyTheLastFourCharacters) {
  EXPECT_EQ(groupTexts({cut("1", "A", "W", "1233"), cut("2", "A", "W", "8767"), cut("3", "A", "W", "1")}),
            (Texts{"   1", "1234", "0001"}));
}

TEST(GroupCuts, KeepsEveryOtherField) {
  StageSite s;
  suite::CutRecord record = cut("9", "A", "W", "   3");
  // The texts are appended, so the count becomes "   3f29"; it could only affect a second group,
  // and there is none.
  for (int number = 1; number <= suite::kCutRecordFields; ++number)
    if (number != field::kGroup) record[number] += "f" + std::to_string(number);
  s.writeRecords("simia03.tmp", {record});
  groupCuts(s.site());
  std::vector<suite::CutRecord> out = s.readRecords("simia05.tmp");
  ASSERT_EQ(out.size(), 1u);
  record[field::kGroup] = "   1";
  EXPECT_EQ(out[0].fields(), record.fields());
}

}  // namespace
}  // namespace kestul
