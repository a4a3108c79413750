// kestul-setup: lays out a new installation in the folder named, or adopts the one that is there.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "common/program_arguments.h"
#include "platform/dos/error.h"
#include "setup/installation_layout.h"

namespace {

namespace fs = std::filesystem;

// Printed to standard output as the head of the help and to standard error after a wrong argument.
constexpr std::string_view kUsage = "usage: kestul-setup [--replace-standins] [--from FOLDER] INSTALLATION\n";

// The raw string starts with the line break after the parenthesis, which leaves an empty line
// below the usage line. Being raw, it can hold the backslash of _DAT\PARAMBAS.DAT unescaped.
constexpr std::string_view kHelp = R"(
Lays out a new installation of kestul in the folder INSTALLATION (made when missing), or adopts the
installation that is there already, whatever the letter case of its folders and files: one copied
from MS-DOS in capitals (_DAT\PARAMBAS.DAT) is used as it is and never gets a second folder or file
beside it that differs only in letter case.

  - the folders _dat, _tmp, _dwg and _vel, each made only where the installation has none
  - _dat/parambas.dat with every key, made only where there is none; an existing one is never
    changed, and the archive _dat/alakopa.dat is never touched
  - path.dat naming the installation, made only where there is none, so that the installation
    folder is also a working folder: cd INSTALLATION && ./kestul
  - the import program kestul, always; an older one is replaced in one step
  - the stand-ins plimso.exe, vardo.exe, galdrimo.exe and the drawing converter pictview.exe, each
    only where the installation holds no program of that name

It changes nothing and stops when the installation holds a folder or file twice under names that
differ only in letter case, or holds an archive, or _tmp/parambas.tmp, but no parambas.dat. Run it
again after installing a newer package: it replaces kestul and keeps everything else. Run as root,
it leaves what it makes to root: give the installation to the account that runs kestul afterwards
(chown -R USER: INSTALLATION).

  --replace-standins  the stand-ins replace the suite's own programs too; each program replaced is
                      kept in the installation's _orig folder under its own name
  --from FOLDER       where the programs and the parameter template parambas.dat are taken from
                      (default: the folder of kestul-setup itself)
  -h, --help          show this help
  --version           show the version

Exit status:
  0    done: one line for each folder and file made, kept, installed or moved
  1    the installation could not be laid out: one line on standard error says why; what was done
       before stays done
  2    a wrong argument
)";

// Returns the exit status so that main can write "return usageError(...)". The texts are printed
// with an explicit length because a string_view need not end in a null character; printf takes
// that length as an int.
int usageError(std::string_view problem) {
  std::fprintf(stderr, "kestul-setup: %.*s\n%.*s", static_cast<int>(problem.size()), problem.data(),
               static_cast<int>(kUsage.size()), kUsage.data());
  return 2;
}

// The folder this program was started from, which the package fills with what an installation gets.
fs::path ownFolder() {
#ifdef _WIN32
  wchar_t path[MAX_PATH * 4];
  // On success the returned length leaves out the closing null, so the string is built from
  // pointer and length.
  DWORD length = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  return fs::path(std::wstring(path, length)).parent_path();
#else
  // Linux keeps this link pointing at the running executable, so the result depends neither on the
  // current folder nor on argv[0]. A failure throws, and main calls this inside its try block.
  return fs::read_symlink("/proc/self/exe").parent_path();
#endif
}

bool runAsRoot() {
#ifdef _WIN32
  return false;
#else
  // The effective user counts, since new files belong to it.
  return ::geteuid() == 0;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  setup::LayoutOptions options;
  options.version = std::string(suite::suiteVersion());
  std::string installation;
  // Arguments take effect in order: "shop --help" shows the help, while "shop other --help"
  // already ends at "other" with status 2.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs((std::string(kUsage) + std::string(kHelp)).c_str(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("kestul-setup %s\n", options.version.c_str());
      return 0;
    }
    if (arg == "--replace-standins") {
      options.replaceStandIns = true;
    } else if (arg == "--from") {
      // The next argument is taken as the folder whatever it looks like, so "--from --version"
      // names a folder called "--version". When --from is repeated, the last one counts.
      if (++i >= argc) return usageError("--from needs a folder");
      options.from = argv[i];
    } else if (arg.starts_with("-") || !installation.empty()) {
      // Reached by an unknown option and by a second folder. A folder whose name starts with a
      // hyphen can be given as "./-name".
      return usageError("unexpected argument: " + std::string(arg));
    } else {
      installation = arg;
    }
  }
  // An empty argument ends up here too, because it leaves the string empty.
  if (installation.empty()) return usageError("name the installation folder");
  try {
    if (options.from.empty()) options.from = ownFolder();
    options.installation = installation;
    // Each line is printed as it is reported, so after a failure the output still shows the steps
    // done before it.
    setup::layOutInstallation(options, [](const std::string& line) { std::printf("%s\n", line.c_str()); });
    // The command names the absolute path, so it also works from another folder.
    if (runAsRoot())
      std::printf("Note: what was made belongs to root; give the installation to the account that runs kestul: "
                  "chown -R USER: %s\n", fs::absolute(installation).string().c_str());
    return 0;
  } catch (const dos::Error& error) {
    // Standard output may be buffered; flushing it first keeps the progress lines ahead of the
    // error when both go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "kestul-setup: %s\n", error.what());
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "kestul-setup: %s\n", error.what());
  }
  return 1;
}
