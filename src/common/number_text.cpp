#include "common/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/dos/error.h"

namespace suite {

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Decimal digits d1 d2 ... dn, the last not 0 (but for 0 itself).
struct Digits {
  char d[24];
  int n = 0;
  void dropTrailingZeros() {
    while (n > 1 && d[n - 1] == '0') --n;
  }
};

// The digits of a value that is a whole number m of at most `precision` digits times 10^-k, the
// common case of the stages' hundredths. Then the rounding below gives m's digits whatever the
// 16-digit expansion's last digit: one multiplication by an exact power of ten is off from m by at
// most one unit in the 16th digit, which the rounding to `precision` digits takes back to m.
bool shortDecimal(double magnitude, int precision, Digits& digits, int& exponent) {
  const double limit = kPowersOfTen[precision];
  for (int k = 0; k < 23; ++k) {
    const double scaled = magnitude * kPowersOfTen[k];
    if (scaled >= limit) return false;
    if (scaled >= 1 && scaled == std::floor(scaled)) {
      digits.n = static_cast<int>(std::to_chars(digits.d, digits.d + sizeof digits.d, static_cast<uint64_t>(scaled)).ptr - digits.d);
      exponent = digits.n - 1 - k;
      digits.dropTrailingZeros();
      return true;
    }
  }
  return false;
}

// Single precision's digits, the common case of a float that is no short decimal: the value scaled
// to 7 digits in front of the point, rounded to the nearest whole number. The scaling is off by at
// most 1.2e-9 and the 16-digit expansion by at most 0.5e-9 (in units of the 7th digit), so where the
// scaled value is not within 1e-6 of a half, both round the same way. Otherwise, or when the scaled
// value falls outside 7 digits, false: the general way decides.
bool nearestSingleDigits(double magnitude, Digits& digits, int& exponent) {
  constexpr int kSingle = 7;
  if (!(magnitude >= 1e-15 && magnitude < 1e15)) return false;
  int e = 0;  // 10^e <= magnitude, roughly
  if (magnitude >= 1) {
    while (magnitude >= kPowersOfTen[e + 1]) ++e;
  } else {
    while (magnitude * kPowersOfTen[-e] < 1) --e;
  }
  const int scale = kSingle - 1 - e;
  const double scaled = scale >= 0 ? magnitude * kPowersOfTen[scale] : magnitude / kPowersOfTen[-scale];
  if (!(scaled >= kPowersOfTen[kSingle - 1] && scaled < kPowersOfTen[kSingle] - 1)) return false;
  const double below = std::floor(scaled);
  if (std::fabs(scaled - below - 0.5) < 1e-6) return false;
  const uint64_t whole = static_cast<uint64_t>(scaled - below > 0.5 ? below + 1 : below);
  digits.n = static_cast<int>(std::to_chars(digits.d, digits.d + sizeof digits.d, whole).ptr - digits.d);
  exponent = e;
  digits.dropTrailingZeros();
  return true;
}

// The general way: 16 significant digits, correctly rounded, then rounded to `precision` digits.
void expandAndRound(double magnitude, int precision, Digits& digits, int& exponent) {
  // d.ddddddddddddddde±XX
  char expanded[64];
  char* end = std::to_chars(expanded, expanded + sizeof expanded, magnitude, std::chars_format::scientific, 15).ptr;
  *end = '\0';
  digits.n = 0;
  const char* mark = expanded;
  for (; *mark && *mark != 'e'; ++mark)
    if (*mark >= '0' && *mark <= '9') digits.d[digits.n++] = *mark;
  exponent = std::atoi(mark + 1);

  // Round to `precision` digits, a dropped part from 5 up rounding up; the carry may run through.
  const bool roundUp = digits.d[precision] >= '5';
  digits.n = precision;
  if (roundUp) {
    int i = precision - 1;
    for (; i >= 0; --i) {
      if (digits.d[i] == '9') {
        digits.d[i] = '0';
      } else {
        ++digits.d[i];
        break;
      }
    }
    if (i < 0) {
      // All nines: 1 and zeros, one place up.
      digits.d[0] = '1';
      ++exponent;
    }
  }
  digits.dropTrailingZeros();
}

// The number text of `digits` with the first digit at 10^exponent.
std::string formatted(bool negative, const Digits& digits, int exponent, int precision, char exponentLetter) {
  const int n = digits.n;
  const int e = exponent - (n - 1);  // value = digits x 10^e
  const int p = n + e;               // digits in front of the point
  char text[64];
  char* to = text;
  auto put = [&](const char* from, int count) {
    std::memcpy(to, from, static_cast<size_t>(count));
    to += count;
  };
  auto zeros = [&](int count) {
    std::memset(to, '0', static_cast<size_t>(count));
    to += count;
  };
  *to++ = negative ? '-' : ' ';
  if (std::abs(e) > precision || p > precision) {
    *to++ = digits.d[0];
    if (n > 1) {
      *to++ = '.';
      put(digits.d + 1, n - 1);
    }
    const int shown = p - 1;
    *to++ = exponentLetter;
    *to++ = shown < 0 ? '-' : '+';
    if (std::abs(shown) < 10) *to++ = '0';
    to = std::to_chars(to, text + sizeof text, std::abs(shown)).ptr;
  } else if (p <= 0) {
    *to++ = '.';
    zeros(-p);
    put(digits.d, n);
  } else if (p >= n) {
    put(digits.d, n);
    zeros(p - n);
  } else {
    put(digits.d, p);
    *to++ = '.';
    put(digits.d + p, n - p);
  }
  return std::string(text, static_cast<size_t>(to - text));
}

std::string floatingText(double value, int precision, char exponentLetter) {
  if (value == 0.0) return " 0";
  const bool negative = value < 0;
  Digits digits;
  int exponent = 0;  // value = d.ddd x 10^exponent
  const double magnitude = std::fabs(value);
  // Each quick way gives what the general way gives, where it gives anything.
  if (!(precision == 7 && nearestSingleDigits(magnitude, digits, exponent)) &&
      !shortDecimal(magnitude, precision, digits, exponent))
    expandAndRound(magnitude, precision, digits, exponent);
  return formatted(negative, digits, exponent, precision, exponentLetter);
}

bool isIgnored(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string numberText(int32_t value) {
  std::string digits = std::to_string(static_cast<int64_t>(value) < 0 ? -static_cast<int64_t>(value)
                                                                      : static_cast<int64_t>(value));
  return (value < 0 ? "-" : " ") + digits;
}

std::string numberText(float value) { return floatingText(static_cast<double>(value), 7, 'E'); }

std::string numberText(double value) { return floatingText(value, 15, 'D'); }

double numericValue(std::string_view text) {
  // Digits with at most one point among them, at most 15 digits in all, blanks and a sign before:
  // their whole number w is exact in a double and so is 10^k for the k digits behind the point, and
  // one division of the two is correctly rounded, the very value that reading the decimal text gives.
  {
    uint64_t whole = 0;
    int digits = 0;
    int behindPoint = 0;
    bool point = false;
    bool negative = false;
    bool plain = true;
    size_t at = 0;
    while (at < text.size() && isIgnored(text[at])) ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    for (; at < text.size() && plain; ++at) {
      const char c = text[at];
      if (isDigit(c)) {
        whole = whole * 10 + static_cast<uint64_t>(c - '0');
        ++digits;
        if (point) ++behindPoint;
      } else if (c == '.' && !point) {
        point = true;
      } else if (!isIgnored(c)) {
        plain = false;
      }
    }
    if (plain && digits <= 15) {
      if (digits == 0) return 0.0;
      const double value = static_cast<double>(whole) / kPowersOfTen[behindPoint];
      return negative ? -value : value;
    }
  }
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && isIgnored(text[i])) ++i;
  };
  std::string number;
  skip();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  bool anyDigit = false;
  bool point = false;
  for (;; ++i) {
    skip();
    if (i >= text.size()) break;
    char c = text[i];
    if (isDigit(c)) {
      number += c;
      anyDigit = true;
    } else if (c == '.' && !point) {
      number += c;
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return 0.0;
  skip();
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t save = i;
    std::string exponent = "e";
    ++i;
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
    // Every digit counts, leading zeros however many. An exponent of more than six significant digits
    // is beyond any double whatever the digits before it (a text holds at most 32767 of them), so it
    // is read as 999999: zero stays zero, anything else overflows or comes to zero.
    bool expDigits = false;
    std::string significant;
    for (;; ++i) {
      skip();
      if (i >= text.size() || !isDigit(text[i])) break;
      expDigits = true;
      if (significant.empty() && text[i] == '0') continue;
      if (significant.size() < 7) significant += text[i];
    }
    if (significant.size() > 6) significant = "999999";
    if (expDigits) number += exponent + (significant.empty() ? "0" : significant);
    else i = save;
  }
  double value = 0;
  std::from_chars_result parsed = std::from_chars(number.data(), number.data() + number.size(), value);
  // Out of range is a value beyond double precision either way, or one below its smallest, which
  // strtod takes to the nearest (a denormal or zero).
  if (parsed.ec == std::errc::result_out_of_range) value = std::strtod(number.c_str(), nullptr);
  if (std::isinf(value)) throw dos::Error(dos::ErrorCode::Overflow, "");
  return value;
}

int32_t toInt32(double value) {
  double rounded = std::nearbyint(value);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) throw dos::Error(dos::ErrorCode::Overflow, "");
  return static_cast<int32_t>(rounded);
}

}  // namespace suite
