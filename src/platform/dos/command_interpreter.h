// The command interpreter, standing in for DOS's.
//
// It carries out itself, never through a shell:
//   dir <folder+pattern> > <file>   the listing in MS-DOS's layout, written into the file (created or
//                                   replaced); nothing on the screen
//   copy <source> <destination>     source one file or a wildcard pattern; destination a file, or a
//                                   folder given without its trailing backslash; replaces without asking
//   del <file or pattern>           deletes every match; no match leaves "File not found" on the screen
//   ren <path> <new name>           renames within the file's folder; onto an existing name it does
//                                   nothing but complain
// Any other first word names a program, run with the other words as its arguments; the interpreter
// waits for its end. Whatever fails leaves only a complaint on the screen, as DOS's does: the caller
// is never stopped and never told.
#pragma once

#include <memory>

#include "platform/dos/command.h"

namespace dos {

class FileSystem;
class Processes;
class Screen;

class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  virtual void run(const Command& command) = 0;
};

std::unique_ptr<CommandInterpreter> makeCommandInterpreter(FileSystem& files, Screen& screen, Processes& processes);

}  // namespace dos
