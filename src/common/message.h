// Operator messages are written in the source as UTF-8, readable, and turned into the code page 737
// bytes that the screen shows once, where they are defined.
#pragma once

#include <string>
#include <string_view>

#include "platform/codepage737.h"

namespace suite {

inline std::string cp737(std::string_view utf8) { return dos::utf8ToCp737(utf8); }

}  // namespace suite
