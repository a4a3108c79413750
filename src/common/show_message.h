// Operator messages are written in the source as UTF-8, readable, and turned into the code page 737
// bytes that the screen shows once, where they are defined. Each begins with a blank.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/codepage737.h"
#include "platform/dos/screen.h"

namespace suite {

inline std::string cp737(std::string_view utf8) { return dos::utf8ToCp737(utf8); }

// The message on the next line, then one empty line: how the import shows its messages.
inline void showMessageThenBlank(dos::Screen& screen, const std::string& text) {
  screen.printLine(text);
  screen.printLine("");
}

// One empty line, then the message: how the upgrade shows its messages.
inline void showBlankThenMessage(dos::Screen& screen, const std::string& text) {
  screen.printLine("");
  screen.printLine(text);
}

}  // namespace suite
