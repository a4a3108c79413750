// The one place that builds the host's platform objects and turns a fatal error into its message
// and exit status: each program's main is a call of runProgram with the program's body.
#pragma once

#include "platform/dos/system.h"

namespace dos {

// Builds the host file services, screen (chosen by DOS_SCREEN), clock, program starter and command
// interpreter, and runs `body` with them. A dos::Error ends the program: the screen is given back to
// the host, one line on standard error names the error and the file
// ("File not found: C:\ABC\_dat\parambas.dat"), and the error's number is the exit status. Nothing is
// cleaned up.
int runProgram(void (*body)(System& system));

}  // namespace dos
