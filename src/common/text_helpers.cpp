/*
 * Trims, cuts and pads byte strings, each time returning a new string that does not depend on the
 * argument's memory. Counts are signed so that checkCount can refuse a negative one before the
 * cast to size_t would turn it into a huge length. A count past the end of the text is no error
 * and yields what is there.
 */
#include "common/text_helpers.h"

#include "platform/dos/error.h"

namespace suite {

namespace {
void checkCount(long count) {
  if (count < 0) throw dos::Error(dos::ErrorCode::IllegalFunctionCall, "");
}
}  // namespace

std::string trimLeft(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string trimRight(std::string_view text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string trim(std::string_view text) { return trimLeft(trimRight(text)); }

std::string leftPart(std::string_view text, long count) {
  checkCount(count);
  return std::string(text.substr(0, static_cast<size_t>(count)));
}

std::string rightPart(std::string_view text, long count) {
  checkCount(count);
  size_t n = static_cast<size_t>(count);
  // Compared first, because text.size() - n would wrap around for a larger n.
  return n >= text.size() ? std::string(text) : std::string(text.substr(text.size() - n));
}

std::string midPart(std::string_view text, long start, long count) {
  checkCount(count);
  if (start < 1) throw dos::Error(dos::ErrorCode::IllegalFunctionCall, "");
  size_t from = static_cast<size_t>(start - 1);
  // substr throws for a position beyond the size; a start of 5 in "abc" gives an empty text here
  // instead.
  if (from >= text.size()) return {};
  return std::string(text.substr(from, static_cast<size_t>(count)));
}

std::string rightAligned(std::string_view text, long width) {
  return rightPart(std::string(static_cast<size_t>(width), ' ') + std::string(text), width);
}

}  // namespace suite
