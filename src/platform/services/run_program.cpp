/*
 * Owns the host objects for the whole run and lends them to the body by reference through System.
 */
#include "platform/services/run_program.h"

#include <cstdio>

#include "platform/dos/error.h"
#include "platform/dos/screen.h"
#ifdef SUITE_FAULT_INJECTION
#include "platform/services/fault_injection.h"
#endif

namespace dos {

int runProgram(void (*body)(System& system)) {
#ifdef SUITE_FAULT_INJECTION
  // Test builds only: the crash and disk-full tests choose their fault through the environment.
  FaultCounter faults(FaultPlan::fromEnvironment());
#endif
  std::unique_ptr<FileSystem> files = makeHostFileSystem();
#ifdef SUITE_FAULT_INJECTION
  // Wrapped before the interpreter is built, so that the interpreter receives the counting file
  // services too.
  files = withFaults(std::move(files), faults);
#endif
  std::unique_ptr<Screen> screen = makeScreen();
  std::unique_ptr<Clock> clock = makeHostClock();
  std::unique_ptr<Processes> processes = makeHostProcesses();
  std::unique_ptr<CommandInterpreter> shell = makeCommandInterpreter(*files, *screen, *processes);
#ifdef SUITE_FAULT_INJECTION
  shell = withFaults(std::move(shell), faults);
#endif
  System system{*files, *screen, *clock, *shell, *processes};
  try {
    body(system);
    screen->flush();
    screen->restore();
    return 0;
  } catch (const Error& error) {
    // The screen is restored and standard output flushed before the error line is written, so the
    // message follows the program's own output. Only dos::Error is handled here.
    screen->flush();
    screen->restore();
    std::fflush(stdout);
    writeErrorLine(error.what());
    return error.exitStatus();
  }
}

}  // namespace dos
