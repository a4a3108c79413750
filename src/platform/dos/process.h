// Starting other programs: as a command that the caller waits for, or in place of the running program.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace dos {

// What became of a program that `run` was to start.
enum class ProgramRun {
  NotStarted,    // the host could not start it at all
  Ran,           // it ran as a program of the host, on this program's screen
  RanInEmulator  // an MS-DOS program that ran in the DOS emulator, whose own window showed it
};

class Processes {
 public:
  virtual ~Processes() = default;

  // Runs the host program with the arguments exactly as given (no shell) and waits for its end; its
  // exit status means nothing to the caller. A program that the start plan refuses (dos_program.h: a
  // text file, a script whose interpreter is missing, an MS-DOS program with no emulator to run it,
  // ...) is that plan's error, thrown with its cause; one that the host then fails to start is
  // NotStarted. An MS-DOS program runs in the DOS emulator.
  virtual ProgramRun run(const std::string& hostProgram, const std::vector<std::string>& arguments) = 0;

  // Ends the running program and starts the host program in its place, without arguments. Control
  // never comes back: the exit status is the program's (an MS-DOS program's errorlevel). A program that
  // cannot be started is thrown for main to report: the plan's refusal, or "File not found" /
  // "Permission denied" naming `dosPath`.
  [[noreturn]] virtual void replaceWith(const std::string& hostProgram, const std::string& dosPath) = 0;
};

std::unique_ptr<Processes> makeHostProcesses();

}  // namespace dos
