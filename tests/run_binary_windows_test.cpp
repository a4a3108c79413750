// The Windows test runner's retry of a start that Wine refuses with its internal error: kept, and
// every retry counted and printed, so that a Wine that refuses more often is seen.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace testing_support;

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(RunBinaryRetries, EachRetryOnWinesInternalErrorIsCountedAndPrinted) {
  const struct {
    const char* what;
    std::vector<unsigned long> errors;  // what each attempt gives, the last one repeated
    unsigned long result;
    unsigned retries;
  } cases[] = {
      {"started at once", {0}, 0, 0},
      {"refused twice, then started", {ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR, 0}, 0, 2},
      {"another error: the answer at once", {ERROR_FILE_NOT_FOUND}, ERROR_FILE_NOT_FOUND, 0},
      {"refused every time", {ERROR_INTERNAL_ERROR}, ERROR_INTERNAL_ERROR, kStartAttempts - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    size_t attempt = 0;
    const unsigned before = internalErrorRetries();
    ::testing::internal::CaptureStderr();
    const unsigned long result = startRetryingInternalErrors("prog.exe", [&] {
      return c.errors[std::min(attempt++, c.errors.size() - 1)];
    });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(internalErrorRetries() - before, c.retries);
    EXPECT_EQ(countOf(said, "runBinary: Wine refused to start prog.exe with its internal error; tried again (retry "),
              c.retries)
        << said;
    if (c.retries > 0) {
      EXPECT_NE(said.find("(retry 1 of 4, " + std::to_string(before + 1) + " in this test program so far)"),
                std::string::npos)
          << said;
    }
  }
}

}  // namespace
