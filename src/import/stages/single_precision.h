// The stages' counters are single-precision numbers: a double result is rounded to the nearest float
// when it is stored, as the runtime does. A value beyond the range of a float is the fatal error
// "Overflow" (never an infinity, which no number text can show).
#pragma once

#include <cmath>
#include <limits>

#include "platform/dos/error.h"

namespace kestul {

inline float toSingle(double value) {
  if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
    throw dos::Error(dos::ErrorCode::Overflow, "");
  return static_cast<float>(value);
}

}  // namespace kestul
