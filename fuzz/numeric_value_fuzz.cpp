// numericValue on any text, and the number texts of what it gives: no undefined behaviour (a huge
// exponent, a long run of digits), and the text of a value reads back as a value near it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/number_text.h"
#include "platform/dos/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  double value = 0;
  try {
    value = suite::numericValue(text);
  } catch (const dos::Error& error) {
    if (error.code() != dos::ErrorCode::Overflow) std::abort();
    return 0;
  }
  if (std::isnan(value)) std::abort();
  if (std::isfinite(value)) {
    std::string shown = suite::numberText(value);
    double back = suite::numericValue(shown);
    if (std::fabs(back - value) > std::fabs(value) * 1e-14 + 1e-300) std::abort();
    if (std::fabs(value) < 3.0e38) (void)suite::numberText(static_cast<float>(value));
  }
  return 0;
}
