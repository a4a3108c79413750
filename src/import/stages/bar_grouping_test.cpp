/*
 * Checks where a new bar begins, how far its number moves on, and that the rest of a record passes
 * through untouched. Most cases build records with bar(), run the stage through barNumbers() and
 * compare the resulting group column; the last two write raw text to check the record form and a
 * broken input.
 */
#include "import/stages/bar_grouping.h"

#include <gtest/gtest.h>

#include "support/stage_site.h"

namespace kestul {
namespace {

namespace field = suite::field;
using stage_test::cutRecord;
using stage_test::StageSite;

// Fields 10, 11, 13 and 29 of a record; field 12 and 14 given so that they can be seen not to count.
suite::CutRecord bar(std::string_view group, std::string_view profile, std::string_view colour,
                     std::string_view count, std::string_view name = "N", std::string_view colourName = "C") {
  return cutRecord({{field::kGroup, group},
                    {field::kProfile, profile},
                    {field::kProfileName, name},
                    {field::kColour, colour},
                    {field::kColourName, colourName},
                    {field::kCount, count},
                    {field::kCountCopy, count},
                    {field::kZero, " 0"}});
}

std::vector<std::string> barNumbers(const std::vector<suite::CutRecord>& records) {
  StageSite s;
  s.writeRecords("simia02.tmp", records);
  groupBars(s.site());
  return s.column("simia03.tmp", field::kGroup);
}

using Texts = std::vector<std::string>;

TEST(GroupBars, NumbersRunsOfEqualKeysByTheCountOfEachNewBar) {
  // The first bar is 1 whatever its count. Group 12 adds 3 and gives 4, profile B adds 1 and gives
  // 5, and the return to group 11 adds 2 and gives 7 instead of going back to 1.
  EXPECT_EQ(barNumbers({bar("  11", "A", "W", "   2"), bar("  11", "A", "W", "   2"), bar("  12", "A", "W", "   3"),
                        bar("  12", "A", "W", "   3"), bar("  12", "B", "W", "   1"), bar("  11", "A", "W", "   2")}),
            (Texts{"1", "1", "4", "4", "5", "7"}));
}

TEST(GroupBars, EachKeyFieldAloneOpensABar) {
  EXPECT_EQ(barNumbers({bar("1", "A", "W", "2"), bar("2", "A", "W", "2")}), (Texts{"1", "3"}));
  EXPECT_EQ(barNumbers({bar("1", "A", "W", "2"), bar("1", "B", "W", "2")}), (Texts{"1", "3"}));
  EXPECT_EQ(barNumbers({bar("1", "A", "W", "2"), bar("1", "A", "X", "2")}), (Texts{"1", "3"}));
  // Keys are compared exactly: a different letter case opens a bar, and so does the trailing blank
  // in the next case.
  EXPECT_EQ(barNumbers({bar("1", "A", "W", "2"), bar("1", "a", "W", "2")}), (Texts{"1", "3"}));
  EXPECT_EQ(barNumbers({bar("1", "A", "W", "2"), bar("1", "A ", "W", "2")}), (Texts{"1", "3"}));
}

TEST(GroupBars, OtherFieldsNeverOpenABar) {
  // The count of 5 would show a wrongly opened bar as 6.
  suite::CutRecord other = bar("1", "A", "W", "5", "OTHER NAME", "OTHER COLOUR");
  other[field::kStock] = "S2";
  other[field::kBarLength] = "650.00";
  EXPECT_EQ(barNumbers({bar("1", "A", "W", "2"), other}), (Texts{"1", "1"}));
}

TEST(GroupBars, CountsThatAreNoNumberAddNothing) {
  // Each record opens a bar, but blanks, 0 and "x" add nothing, so neighbouring bars can share a
  // number: 1, 1, 1, then 1 + 2 = 3, and 3 again.
  EXPECT_EQ(barNumbers({bar("1", "A", "W", "2"), bar("2", "A", "W", "    "), bar("3", "A", "W", "   0"),
                        bar("4", "A", "W", "  2 "), bar("5", "A", "W", "x")}),
            (Texts{"1", "1", "1", "3", "3"}));
}

TEST(GroupBars, LargeNumbersTakeTheExponentForm) {
  // 1 + 9999998 gives 9999999, still written in plain digits; one more gives 10000000, which takes
  // the exponent. Single precision holds both exactly.
  EXPECT_EQ(barNumbers({bar("1", "A", "W", "1"), bar("2", "A", "W", "9999998"), bar("3", "A", "W", "1")}),
            (Texts{"1", "9999999", "1E+07"}));
}

TEST(GroupBars, KeepsEveryOtherFieldAndTheRecordForm) {
  StageSite s;
  // One record of 33 fields on lines of 7, 7, 7, 7 and 5. Field 10 is the third on the second
  // line, and it alone changes, from "  11" to "1"; blanks and empty fields must survive.
  s.write("simia02.tmp",
          "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\"\r\n"
          "\"   2\",\"\",\"  11\",\"PR\",\"NAME\",\"W\",\"WHITE\"\r\n"
          "\"H\",\"  1.50\",\" 12.34\",\" 45\",\"   .45\",\"45\",\"90\"\r\n"
          "\"\",\"650.00\",\"\",\"\",\"P\",\"N\",\"S\"\r\n"
          "\"   2\",\" 0\",\"\",\"\",\"\"\r\n");
  groupBars(s.site());
  EXPECT_EQ(s.read("simia03.tmp"),
            "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\"\r\n"
            "\"   2\",\"\",\"1\",\"PR\",\"NAME\",\"W\",\"WHITE\"\r\n"
            "\"H\",\"  1.50\",\" 12.34\",\" 45\",\"   .45\",\"45\",\"90\"\r\n"
            "\"\",\"650.00\",\"\",\"\",\"P\",\"N\",\"S\"\r\n"
            "\"   2\",\" 0\",\"\",\"\",\"\"\r\n");
}

TEST(GroupBars, InputEndingInsideARecordIsInputPastEnd) {
  StageSite s;
  // Two fields of the 33 are there, so the very first read runs out of data.
  s.write("simia02.tmp", "\"a\",\"b\"\r\n");
  EXPECT_EQ(stage_test::errorOf([&] { groupBars(s.site()); }), dos::ErrorCode::InputPastEndOfFile);
}

}  // namespace
}  // namespace kestul
