// The import program's body: start-up, the import cycle for every optimization on the stick, and the
// hand-over to the suite's main application.
#pragma once

#include "platform/dos/system.h"

namespace kestul {

// Runs the whole program. It ends by starting installDir + "vardo.exe" in its place and so never
// returns normally; every failure is a dos::Error for main to report.
void runImport(dos::System& system);

}  // namespace kestul
