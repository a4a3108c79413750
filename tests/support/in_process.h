// A program's body run in-process: the given file layer, a recording screen, a clock that never
// waits, the real command interpreter over them, and process starts that are only recorded.
#pragma once

#include <memory>
#include <string>

#include "platform/dos/command_interpreter.h"
#include "platform/dos/system.h"
#include "support/fakes.h"

namespace testing_support {

class InProcessSystem {
 public:
  explicit InProcessSystem(dos::FileSystem& files)
      : shell_(dos::makeCommandInterpreter(files, screen, processes)), system{files, screen, clock, *shell_, processes} {}

  // Runs the body to its hand-over and gives the program it handed over to ("" when it returned
  // without one). A dos::Error goes on to the caller, as it would to the program's main.
  std::string runToHandOver(void (*body)(dos::System&)) {
    try {
      body(system);
    } catch (const RecordingProcesses::ReplacedWith& replaced) {
      return replaced.program;
    }
    return "";
  }

  RecordingScreen screen;
  TickingClock clock;
  RecordingProcesses processes;

 private:
  std::unique_ptr<dos::CommandInterpreter> shell_;

 public:
  dos::System system;
};

}  // namespace testing_support
