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
// is never stopped. Of a program it is told whether it ran, and where it showed (its own output on
// this screen, or the DOS emulator's window), so that the import can log a matching program that
// never ran and knows what the screen holds.
#pragma once

#include <memory>
#include <string>

#include "platform/command.h"

namespace dos {

class FileSystem;
class Processes;
class Screen;

struct CommandOutcome {
  enum class Program {
    None,           // the command was no program (or the interpreter does not tell)
    NotStarted,     // a program that did not run: `complaint` is the line it left on the screen
    Ran,            // a program that ran, writing on this screen
    RanInEmulator,  // an MS-DOS program that ran in the DOS emulator's own window
  };
  Program program = Program::None;
  std::string complaint;
};

class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  virtual CommandOutcome run(const Command& command) = 0;
};

std::unique_ptr<CommandInterpreter> makeCommandInterpreter(FileSystem& files, Screen& screen, Processes& processes);

}  // namespace dos
