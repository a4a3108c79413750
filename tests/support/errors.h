// Catching the platform's one error type in tests.
#pragma once

#include <optional>

#include "platform/dos/error.h"

namespace testing_support {

// The code of the dos::Error that `run` throws, or nothing when it returns.
template <typename Run>
std::optional<dos::ErrorCode> errorOf(Run&& run) {
  try {
    run();
  } catch (const dos::Error& error) {
    return error.code();
  }
  return std::nullopt;
}

}  // namespace testing_support
