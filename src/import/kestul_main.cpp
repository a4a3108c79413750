// kestul: imports the cut optimizations from the stick into the cut archive, then starts the suite's
// main application in its place. It takes no arguments and asks nothing.
#include "import/import_cycle.h"
#include "platform/run_program.h"

int main() { return dos::runProgram(kestul::runImport); }
