/*
 * Builds the host's services, runs a program's body on them and turns the outcome into an exit
 * status: 0, or that of a caught Error.
 */
#include "platform/run_program.h"

#include <cstdio>

#include "platform/error.h"

namespace dos {

int runProgram(void (*body)(System& system)) {
  std::unique_ptr<FileSystem> files = makeHostFileSystem();
  std::unique_ptr<Screen> screen = makeScreen();
  std::unique_ptr<Clock> clock = makeHostClock();
  std::unique_ptr<Processes> processes = makeHostProcesses();
  std::unique_ptr<CommandInterpreter> shell = makeCommandInterpreter(*files, *screen, *processes);
  System system{*files, *screen, *clock, *shell, *processes};
  try {
    body(system);
    screen->flush();
    screen->restore();
    return 0;
  } catch (const Error& error) {
    // The screen is given back first, so that the message follows the program's own output.
    screen->flush();
    screen->restore();
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", error.what());
    return error.exitStatus();
  }
}

}  // namespace dos
