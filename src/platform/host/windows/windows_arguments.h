// The words of a Windows program joined into the one text CreateProcessW takes, so that the program's C
// runtime splits it back into exactly the words given (the rules of the Microsoft C runtime's argument parsing).
//
// The program path is put in double quotes when it holds a blank or a tab (argv[0] knows no escapes;
// a path never holds a double quote). Every argument that is empty or holds a blank, a tab or a double
// quote is put in double quotes; inside them a double quote becomes \" and the backslashes before a
// double quote, or before the closing one, are doubled. Other arguments stand as they are.
#pragma once

#include <string>
#include <vector>

namespace dos {

std::string quotedWindowsArgument(const std::string& argument);

std::string joinedWindowsArguments(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace dos
