/*
 * Compares number texts byte for byte in both directions: tables give a value with its exact text,
 * or a text with its value. The type of a table's value field picks the numberText overload, and
 * with it 7 or 15 significant digits. Reading is also checked on random texts, each read twice and
 * compared with itself. Values out of range must arrive as dos::Error exceptions.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "platform/dos/error.h"

namespace suite {
namespace {

TEST(NumberText, Integers) {
  // The lowest value is spelled -2147483647 - 1 because a minus is not part of a literal, and
  // 2147483648 alone does not fit in 32 signed bits.
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {{0, " 0"}, {7, " 7"}, {-42, "-42"}, {1236, " 1236"},
               {2147483647, " 2147483647"}, {-2147483647 - 1, "-2147483648"}};
  for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumberText, SinglePrecision) {
  // Rounding comes before the choice of form: 9999999.5 rounds up to 10000000, which has eight
  // digits, and so becomes 1E+07. Places behind the point count too: .0000001 fills exactly seven,
  // while 0.00000001 would need eight and turns into 1E-08.
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, " 0"},           {-0.0f, " 0"},          {1.0f, " 1"},
      {12.34f, " 12.34"},     {0.45f, " .45"},        {-0.05f, "-.05"},
      {123.4f, " 123.4"},     {1234567.0f, " 1234567"}, {12345678.0f, " 1.234568E+07"},
      {10000000.0f, " 1E+07"}, {0.0000001f, " .0000001"}, {0.00000001f, " 1E-08"},
      {1.99999988f, " 2"},    {25.0f, " 25"},         {9999999.0f, " 9999999"},
      {0.000123456f, " 1.23456E-04"}, {-1.5f, "-1.5"}, {1e20f, " 1E+20"},
      {15000000.0f, " 1.5E+07"}, {650.0f, " 650"},     {0.29f, " .29"},
      {9999999.5f, " 1E+07"},    {650.5f, " 650.5"},    {1.23456789e-5f, " 1.234568E-05"},
      // Halves of the 7th digit, the ends of 7 digits and of the quick way's range.
      {1234567.5f, " 1234568"}, {8388607.5f, " 8388608"}, {16777215.0f, " 1.677722E+07"},
      {2.5e-7f, " 2.5E-07"},    {1e-15f, " 1E-15"},       {9.9999992e+14f, " 9.999999E+14"},
      {1e15f, " 1E+15"},        {0.015625f, " .015625"},  {3.00000048f, " 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumberText, DoublePrecision) {
  // A double passes through 16 digits first: 0.30000000000000004 is 0.3000000000000000 there, and
  // dropping the zeros leaves .3. The form depends on the places needed, not on the size:
  // 123.456e-10 takes 13 places, fits in 15 and gets no exponent.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {12345678.0, " 12345678"}, {1.0 / 3.0, " .333333333333333"}, {1e15, " 1D+15"},
      {12.34, " 12.34"},         {-0.5, "-.5"},                    {0.0, " 0"},
      {123456789012345.0, " 123456789012345"}, {1e-16, " 1D-16"}, {2.5e-300, " 2.5D-300"},
      {0.15, " .15"},            {1e100, " 1D+100"},
      // Around the short-decimal shortcut: whole numbers of up to 15 digits times a power of ten, and
      // values a hair away from them, which must come out as the 16-digit expansion rounds them.
      {650.5, " 650.5"},         {0.1, " .1"},                     {1234567890123456.0, " 1.23456789012346D+15"},
      {999999999999999.0, " 999999999999999"}, {0.30000000000000004, " .3"}, {6.5049999999999999, " 6.505"},
      {1e22, " 1D+22"},          {123.456e-10, " .0000000123456"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumericValue, Table) {
  // The exponent has to be weighed together with the digits: 0.0000000001 with exponent 315 is
  // 1E-10 times 1E315, so 1E305, although 315 alone is beyond a double. Zero digits stay 0
  // whatever the exponent, without an overflow.
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"  000123", 123},  {"12.34x", 12.34}, {"", 0},        {"-", 0},       {"abc", 0},
      {" 1 2", 12},       {"12,5", 12},      {"-00150", -150}, {"1.5E2", 150}, {"1.5d2", 150},
      {"2e-1", 0.2},      {"+7", 7},         {"\t\r\n9", 9}, {".5", 0.5},    {"1.2.3", 1.2},
      {"1e", 1},          {"1e+", 1},        {"  2 ", 2},    {"- 5", -5},    {"1E 2", 100},
      {" 0", 0},          {".", 0},          {"0045", 45},
      // Every exponent digit counts, however many zeros lead.
      {"1E0000000000005", 100000}, {"1E-0000000000002", 0.01}, {"1e000", 1},
      {"1E 0000000000000000000000000000000000000000000000000000000000000003", 1000},
      {"0.0000000001E0000000000000000000315", 1e305}, {"0E99999999999", 0}, {"1E-99999999999", 0},
      {"1E-0000000000000000000000000000000000000000400", 0},
  };
  // EXPECT_DOUBLE_EQ accepts a distance of up to 4 units in the last place and takes -0 as equal
  // to 0, so this table does not settle the sign of a zero.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(numericValue(c.text), c.value) << '"' << c.text << '"';
}

// Texts of digits, points, blanks and signs, which have a quicker way in, give exactly what the same text
// with an exponent of 0 behind it gives, sign of a zero included.
TEST(NumericValue, DigitTextsReadAsWithAnExponent) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(16);
  const char alphabet[] = "0123456789         \t+-..";
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    // The length is drawn once, from 0 to 21, so empty texts occur as well. The 1 taken off sizeof
    // keeps the terminating zero byte out of the draw.
    for (size_t length = random() % 22; length > 0; --length) text += alphabet[random() % (sizeof alphabet - 1)];
    const double quick = numericValue(text);
    // Where the number ends early, as in "1.2.3", the added E0 is not reached, and both results
    // must still agree.
    const double general = numericValue(text + "E0");
    // EXPECT_EQ holds -0.0 and 0.0 for equal, so the sign is compared separately.
    EXPECT_EQ(std::signbit(quick), std::signbit(general)) << '"' << text << '"';
    EXPECT_EQ(quick, general) << '"' << text << '"';
  }
}

TEST(NumericValue, BeyondDoubleIsOverflow) {
  for (const char* text : {"1E999", "-1D400", "1E0000000000000999", "1E99999999999999999999", "1E+00000000000000309"}) {
    try {
      numericValue(text);
      // Reached only when no error was thrown; it records the failure and lets the loop go on with
      // the next text.
      ADD_FAILURE() << text;
    } catch (const dos::Error& e) {
      EXPECT_EQ(e.code(), dos::ErrorCode::Overflow) << text;
    }
  }
}

// 2.5 and 3.5 lie halfway and go to the even neighbours 2 and 4. NaN compares false with both
// bounds, so it has to be rejected even though it is neither too large nor too small.
TEST(ToInt32, RoundsHalvesToEvenAndRejectsOutOfRange) {
  EXPECT_EQ(toInt32(41.0), 41);
  EXPECT_EQ(toInt32(2.5), 2);
  EXPECT_EQ(toInt32(3.5), 4);
  EXPECT_EQ(toInt32(-1.4), -1);
  EXPECT_EQ(toInt32(2147483647.0), 2147483647);
  EXPECT_THROW(toInt32(2147483648.0), dos::Error);
  EXPECT_THROW(toInt32(std::numeric_limits<double>::quiet_NaN()), dos::Error);
}

}  // namespace
}  // namespace suite
