// A command line for the command interpreter, kept as separate words from the start.
//
// The words are never joined and split again: a folder with a blank in its name stays one word, and
// no text from a stick can change what a command does. The joined line is only for showing.
#pragma once

#include <string>
#include <vector>

namespace dos {

struct Command {
  std::vector<std::string> words;

  // The command line as DOS would show it: the words joined by single blanks.
  std::string text() const;
};

}  // namespace dos
