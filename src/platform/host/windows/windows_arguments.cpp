/*
 * Builds a command line for CreateProcessW: joinedWindowsArguments puts the program path first and
 * passes each argument through quotedWindowsArgument.
 */
#include "platform/host/windows/windows_arguments.h"

namespace dos {

std::string quotedWindowsArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  // Backslashes are held back until the next character shows whether they need doubling: in a\"b
  // the one held becomes 1 * 2 + 1 = 3, the last of them escaping the quote.
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');  // they stand before the closing quote
  quoted += '"';
  return quoted;
}

std::string joinedWindowsArguments(const std::string& program, const std::vector<std::string>& arguments) {
  std::string line = program.find_first_of(" \t") == std::string::npos ? program : "\"" + program + "\"";
  for (const std::string& argument : arguments) line += " " + quotedWindowsArgument(argument);
  return line;
}

}  // namespace dos
