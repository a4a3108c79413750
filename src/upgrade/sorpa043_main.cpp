// sorpa043: installs a new release of the import program left in the installation's temporary
// folder, then starts the suite's program galdrimo.exe in its place. Started without arguments it
// asks nothing.
#include "common/program_arguments.h"
#include "platform/services/run_program.h"
#include "upgrade/upgrade_run.h"

namespace {

// The patterns named here repeat those that finishUpgrade passes to its delete commands, so a
// change there needs one here.
constexpr std::string_view kHelp = R"(
Installs a new release of the import program into the installation: the release's files, left in
the installation's _tmp folder, are copied into the installation folder and deleted from _tmp, and
the release's version is recorded under the parameter ekdosi. Then it deletes the stick's
short-named archives (???.zip) and every sorpa* file of the working folder, itself included, and
starts the suite's program galdrimo.exe in its place. It is started without arguments, in the
working folder that holds path.dat, and asks nothing.

  -h, --help   show this help
  --version    show the version
)";

// A raw string: the backslashes in the paths stand for themselves and must not be doubled.
constexpr std::string_view kFiles = R"(
Files (folders of the installation that path.dat names):
  reads     path.dat (working folder), _tmp\sorpathm.tmp (the release's version), _dat\parambas.dat
  writes    the import program's files in the installation folder (from _tmp), _dat\parambas.dat
            (through _tmp\parambas.tmp), _dat\kleidoma.lck (the installation's lock)
  deletes   the release's files in _tmp, the stick's ???.zip, the working folder's sorpa*.*
  runs      galdrimo.exe in its place
)";

// The last text describes the exit status of a normal run, which belongs to the program started at
// the end.
constexpr suite::ProgramText kText{"sorpa043", kHelp, kFiles,
                                   "a normal run: the exit status of galdrimo.exe, started in its place"};

// Gives the upgrade the parameterless form handed to runWithArguments; a dos::Error thrown inside
// comes back as its exit status.
int runUpgrade() { return dos::runProgram(sorpa::runUpgrade); }

}  // namespace

// The upgrade is passed as a function, not called here, so the arguments are looked at before any
// of its work begins.
int main(int argc, char** argv) { return suite::runWithArguments(argc, argv, kText, runUpgrade); }
