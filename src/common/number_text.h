// Number text and numeric value: how numbers become field texts and texts become numbers.
//
// A number text always begins with one sign position: a blank for zero or a positive value, "-" for a
// negative one. Integers: the decimal digits ("0" for zero). Floating point, with P = 7 significant
// digits for single and 15 for double precision: the value is taken to 16 significant digits, rounded
// to P, trailing zeros dropped; then written without exponent when it fits in P digits ("12.34",
// ".45", "1234567") and otherwise in exponent form with "E" (single) or "D" (double): "1.234568E+07",
// "1D+15". No zero is put in front of the point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace suite {

std::string numberText(int32_t value);
std::string numberText(float value);
std::string numberText(double value);

// The number a text stands for. Blanks, tabs, CR and LF are ignored anywhere in it (" 1 2" is 12);
// an optional sign, digits with at most one point, an optional exponent (E or D, either case, with an
// optional sign); the number ends at the first byte that cannot continue it ("12,5" is 12). A text
// without digits is 0. A value beyond double precision is "Overflow".
double numericValue(std::string_view text);

// A double rounded to a signed 32-bit integer as BASIC assigns it (halves to even); out of range is
// "Overflow".
int32_t toInt32(double value);

}  // namespace suite
