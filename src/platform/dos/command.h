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
  // Whether what the command writes is flushed to the disk itself before it ends, as a copy must be
  // when its original is deleted afterwards. A working copy that nothing but the running program
  // reads, made again from an original left in place should a stop come, need not wait for the disk.
  bool flushed = true;

  // The command line as DOS would show it: the words joined by single blanks.
  std::string text() const;
};

}  // namespace dos
