// kestul: imports the cut optimizations from the stick into the cut archive, then starts the suite's
// main application in its place. Started without arguments it asks nothing; --check looks the
// installation over instead and changes nothing.
#include <memory>

#include "common/program_arguments.h"
#include "import/check/health_check.h"
#include "import/import_cycle.h"
#include "platform/services/run_program.h"

namespace {

// The raw string keeps the line break after its opening bracket, so the text begins with an empty
// line. Spaces and line ends stand as typed.
constexpr std::string_view kHelp = R"(
Imports the cutting optimizations from the stick into the installation's cut archive, one after
another, then takes the stick's drawings over and starts the suite's main application vardo.exe in
its place. It is started without arguments, in the working folder that holds path.dat, and asks
nothing. Each optimization (an export file *.txt) is converted to code page 737, cut into records of
33 fields, given its cut, bar and optimization codes, checked against the archive, matched by
plimso.exe, appended to the archive, and deleted from the stick.

  --check      look the installation over from this working folder, one line per item, and change
               nothing; exit status 0 when all is well, 1 otherwise
  -h, --help   show this help
  --version    show the version
)";

// Plain text, not built from the file names the code uses: a file the import newly reads, writes
// or deletes has to be added here by hand.
constexpr std::string_view kFiles = R"(
Files (folders of the installation that path.dat names):
  reads     path.dat (working folder), _dat\parambas.dat, _dat\alakopa.dat, the stick's *.txt and
            drawings (*.bmp, *.png) in the folder of the parameter diefth
  writes    _dat\parambas.dat (through _tmp\parambas.tmp), _dat\alakopa.dat (appended; its journal
            _dat\alakopa.jnl while an append is under way), _dat\lista.dat, _dat\kestul.log (the
            import log), _dat\kleidoma.lck (the installation's lock), _tmp\simia00.tmp to
            simia07.tmp, _vel\01.vel to 10.vel, the drawings in _dwg\
  deletes   each export file once imported, each drawing once taken over, from the stick
  runs      plimso.exe, pictview.exe, and at the end vardo.exe in its place
)";

// The last text describes the exit status of a normal run, which is that of vardo.exe because it
// takes this program's place.
constexpr suite::ProgramText kText{"kestul", kHelp, kFiles, "a normal run: the exit status of vardo.exe, started in its place"};

// Wraps the import, which needs a dos::System, in the argument-free form that runWithArguments is
// given.
int runImport() { return dos::runProgram(kestul::runImport); }

// Works without a dos::System, so the graphics mode is not set and the lines go to standard
// output. Both objects are owned here and live until the check has returned its exit status.
int runCheck() {
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  std::unique_ptr<kestul::CheckHost> host = kestul::makeHostCheckHost();
  return kestul::runHealthCheck(*files, *host, stdout);
}

// Ties an argument to the function that runs for it and gives the exit status. A new word needs a
// row here and a line in kHelp; --help and --version have no row and are left to runWithArguments.
constexpr suite::ProgramWord kWords[] = {{"--check", runCheck}};

}  // namespace

int main(int argc, char** argv) { return suite::runWithArguments(argc, argv, kText, runImport, kWords); }
