// The command interpreter, standing in for DOS's.
//
// It carries out the command lines the programs hand over, kept as separate words from the start and
// never through a shell; a table maps each command word (any letter case) to its handler (command/),
// and any other first word names a program. Everything goes through the file services. Whatever fails
// leaves only a complaint on the screen, as DOS's does: `run` never throws. Of a program it tells the
// caller whether it ran and where it showed (CommandOutcome), so that the import can log a matching
// program that never ran and knows what the screen holds; of the other commands nothing.
//
//   dir <folder+pattern> > <file>   the listing in MS-DOS's layout (command/dir.cpp), written into the
//                                   file, created or replaced even when the folder cannot be listed;
//                                   without ">" the same lines go to the screen. Shows nothing.
//   copy <source> <destination>     source one file or a pattern in its last component; destination an
//                                   existing folder (with or without its trailing backslash) or a file
//                                   name. Every match is copied byte for byte; a file of the same name
//                                   is replaced without a question and in one step (written beside it
//                                   as NAME.$$$ and moved over it), the source's permission bits kept
//                                   on POSIX; each copy is on the disk itself (flushed) when the
//                                   command ends, except a working copy (Command::flushed false) that
//                                   replaces nothing. Into a folder the copy takes the source's host
//                                   name when that fits 8.3, else its alias. Shows, for a pattern, each
//                                   copied file's name, then "        1 file(s) copied". Complaints:
//                                   "File not found - SOURCE" and "        0 file(s) copied"; "File
//                                   cannot be copied onto itself"; a failing write removes the partial
//                                   copy and names the file ("Insufficient disk space - FILE", "Access
//                                   denied - FILE"), and the other files are still copied.
//   del <file or pattern>           deletes every matching file, read-only ones too (the programs delete
//                                   only files they are done with), never a folder, never a question.
//                                   "File not found" when nothing matches; "Access denied - NAME" for a
//                                   file that cannot be deleted, the others are still deleted.
//   ren <path> <new name>           the file gets the new name in its own folder; "Duplicate file name
//                                   or file not found" when the file is missing or the name is taken,
//                                   and nothing changes.
//   <program> <words...>            the program of that DOS path runs with the other words exactly as
//                                   given (an MS-DOS program in the DOS emulator, each word that is a
//                                   path handed over as a DOS path on a drive it mounts: dos_program.h),
//                                   and the interpreter waits for its end; its exit status is ignored.
//                                   "Bad command or file name" when the path names no file or the host
//                                   fails to start it; a file the start plan refuses (dos_program.h)
//                                   leaves its error line with the cause ("Permission denied:
//                                   C:\ABC\plimso.exe (a text file of 13 bytes, not a program: ...)").
//
// Other failures show as DOS names them ("Path not found - PATH", "Required parameter missing"). A path
// in a complaint, as in the programs' error line, is shown with the host's separators (displayPath,
// error.h).
#pragma once

#include <memory>
#include <string>

#include "platform/dos/command.h"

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
