// sorpa043: installs a new release of the import program left in the installation's temporary
// folder, then starts the suite's program galdrimo.exe in its place. It takes no arguments.
#include "platform/run_program.h"
#include "upgrade/upgrade_run.h"

int main() { return dos::runProgram(sorpa::runUpgrade); }
