/*
 * Checks the field kinds, the number parsing with its decimal-comma form, and the date parsing
 * against lists of inputs with their expected results. The cases are independent of one another,
 * and each failure message shows the field number or the quoted text, so that blanks can be seen.
 */
#include "archive_csv/archive_columns.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace archive_tools {
namespace {

TEST(ArchiveColumns, KindsFollowTheFormatNote) {
  namespace field = suite::field;
  // The lists here repeat the cases of columnKind by hand, so a field moved to another kind there
  // has to move here as well.
  for (int number : {field::kHundredths16, field::kCutLength, field::kHundredths19, field::kBarLength,
                     field::kLengthCopy}) {
    EXPECT_EQ(columnKind(number), ColumnKind::Length) << number;
  }
  for (int number : {field::kCountCopy, field::kNumber20, field::kNumber21, field::kCount}) {
    EXPECT_EQ(columnKind(number), ColumnKind::Whole) << number;
  }
  EXPECT_EQ(columnKind(field::kColumns53To60), ColumnKind::Date);
  // The codes stay text: the job number, the group, the bar and cut codes, the optimization code.
  for (int number : {field::kJobNumber, field::kColumns61To66, field::kBarCode, field::kGroup, field::kColumns201To203,
                     field::kZero, field::kCutCode, field::kOptimizationCode}) {
    EXPECT_EQ(columnKind(number), ColumnKind::Text) << number;
  }
}

// Each row goes through both functions, which must agree on what a number is: where numberOf gives
// nothing, withDecimalComma has to return the text with its blanks untouched.
TEST(ArchiveColumns, NumbersAndTheDecimalComma) {
  struct Case {
    const char* text;
    std::optional<double> number;
    const char* withComma;
  } cases[] = {
      {"  1.50", 1.5, "1,50"},
      {"   .45", 0.45, "0,45"},
      {"  0.00", 0.0, "0,00"},
      {"   2", 2.0, "2"},
      {"45", 45.0, "45"},
      {"-.45", -0.45, "-0,45"},
      {"12.", 12.0, "12,"},
      {" 001", 1.0, "001"},
      // No numbers: given back as they are.
      {"", std::nullopt, ""},
      {"   ", std::nullopt, "   "},
      {".", std::nullopt, "."},
      {"-", std::nullopt, "-"},
      {"1,5", std::nullopt, "1,5"},
      {"1.2.3", std::nullopt, "1.2.3"},
      {"1e3", std::nullopt, "1e3"},
      {"1 2", std::nullopt, "1 2"},
      {"0x1A", std::nullopt, "0x1A"},
      {"inf", std::nullopt, "inf"},
      {" r1f17", std::nullopt, " r1f17"},
  };
  for (const Case& c : cases) {
    // The doubles are compared exactly. That works because the literal and the text stand for the
    // same decimal value and round to the same double.
    EXPECT_EQ(numberOf(c.text), c.number) << '"' << c.text << '"';
    EXPECT_EQ(withDecimalComma(c.text), c.withComma) << '"' << c.text << '"';
  }
}

// "11/01/22" would be a valid date in either order, so its expected day 11 and month 1 are what
// fix the order. The refused rows cover separate rules: 1900 is no leap year, April has 30 days,
// the separators must match, and nothing may follow the year.
TEST(ArchiveColumns, DatesAreDayMonthYear) {
  struct Case {
    const char* text;
    std::optional<CalendarDate> date;
  } cases[] = {
      {"11/01/22", CalendarDate{2022, 1, 11}},
      {"  1/2/22", CalendarDate{2022, 2, 1}},
      {"31.12.99", CalendarDate{1999, 12, 31}},
      {"01-03-80", CalendarDate{1980, 3, 1}},
      {"01/03/79", CalendarDate{2079, 3, 1}},
      {"29/02/24", CalendarDate{2024, 2, 29}},
      {"1/1/2022", CalendarDate{2022, 1, 1}},
      {"29/02/2000", CalendarDate{2000, 2, 29}},
      {"29/02/23", std::nullopt},
      {"29/02/1900", std::nullopt},
      {"31/04/22", std::nullopt},
      {"00/01/22", std::nullopt},
      {"11/13/22", std::nullopt},
      {"11/00/22", std::nullopt},
      {"11/01-22", std::nullopt},
      {"11/01/022", std::nullopt},
      {"111/01/22", std::nullopt},
      {"11/01/", std::nullopt},
      {"11/01", std::nullopt},
      {"/01/22", std::nullopt},
      {"11/01/22/", std::nullopt},
      {"1a/01/22", std::nullopt},
      {"11/01/1899", std::nullopt},
      {"", std::nullopt},
      {"20220111", std::nullopt},
  };
  // The defaulted equality of CalendarDate is what lets the optionals be compared, an empty one
  // being equal only to another empty one.
  for (const Case& c : cases) EXPECT_EQ(dateOf(c.text), c.date) << '"' << c.text << '"';
}

}  // namespace
}  // namespace archive_tools
