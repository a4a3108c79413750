// Starting other programs: as a command that the caller waits for, or in place of the running program.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace dos {

class Processes {
 public:
  virtual ~Processes() = default;

  // Runs the host program with the arguments exactly as given (no shell) and waits for its end.
  // Returns false when it could not be started at all. An MS-DOS program (dos_program.h) runs in the
  // DOS emulator; with none to be found it is "Permission denied" (thrown) with a detail saying so.
  virtual bool run(const std::string& hostProgram, const std::vector<std::string>& arguments) = 0;

  // Ends the running program and starts the host program in its place, without arguments. Control
  // never comes back; a program that cannot be started is "File not found" (thrown, for main to report),
  // an MS-DOS program runs in the DOS emulator as `run` has it.
  [[noreturn]] virtual void replaceWith(const std::string& hostProgram, const std::string& dosPath) = 0;
};

std::unique_ptr<Processes> makeHostProcesses();

}  // namespace dos
