// The small text operations the stages use on field contents. Texts are byte strings; nothing here
// knows a character set. A negative count, or a start below 1, is "Illegal function call".
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/short_name.h"

namespace suite {

std::string trimLeft(std::string_view text);   // blanks (20h) only; tabs stay
std::string trimRight(std::string_view text);
std::string trim(std::string_view text);       // both ends
using dos::upperCase;                          // a-z only; Greek letters stay (platform/short_name.h)
std::string leftPart(std::string_view text, long count);
std::string rightPart(std::string_view text, long count);
std::string midPart(std::string_view text, long start, long count);  // start counted from 1

// The text with `width` blanks put in front, of which the last `width` bytes remain: a shorter text
// gets leading blanks, a longer one loses its leading bytes.
std::string rightAligned(std::string_view text, long width);

}  // namespace suite
