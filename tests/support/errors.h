// Catching the platform's one error type in tests.
//
//   const auto error = errorOf([&] { loadFolders(files); });
//   ASSERT_EQ(error, dos::ErrorCode::FileNotFound);   // thrown, and with that code
//   EXPECT_EQ(error->path(), "path.dat");
#pragma once

#include <optional>
#include <ostream>

#include "platform/dos/error.h"

namespace dos {

// A caught error equals the code it carries, so that a test can compare errorOf(...) with a code.
inline bool operator==(const Error& error, ErrorCode code) { return error.code() == code; }
// Two errors are the same when their code, path and detail are.
inline bool operator==(const Error& a, const Error& b) {
  return a.code() == b.code() && a.path() == b.path() && a.detail() == b.detail();
}

// How a failing expectation shows an error: "Disk full: C:\ABC\_dat\alakopa.dat (61)".
inline void PrintTo(const Error& error, std::ostream* out) { *out << error.what() << " (" << error.exitStatus() << ")"; }
inline void PrintTo(ErrorCode code, std::ostream* out) { *out << errorName(code) << " (" << static_cast<int>(code) << ")"; }

}  // namespace dos

namespace testing_support {

// The dos::Error that `run` throws, whole (code, path, detail), or nothing when it returns.
template <typename Run>
std::optional<dos::Error> errorOf(Run&& run) {
  try {
    run();
  } catch (const dos::Error& error) {
    return error;
  }
  return std::nullopt;
}

}  // namespace testing_support
