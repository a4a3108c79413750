/*
 * Builds a command's display line word by word; no words give an empty one.
 */
#include "platform/dos/command.h"

namespace dos {

std::string Command::text() const {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line;
}

}  // namespace dos
