// The installation folders, found through path.dat in the current folder.
//
// path.dat's first field is the installation folder, a path ending with a backslash (C:\ABC\). Every
// other folder is that text followed directly by a fixed suffix, nothing inserted: a value without
// the closing backslash gives C:\ABC_dat\ and so on. Nothing is checked: a wrong folder shows when a
// file in it is first opened.
#pragma once

#include <memory>
#include <string>

#include "platform/dos/files.h"
#include "platform/services/installation_lock.h"

namespace suite {

struct Folders {
  std::string installDir;  // the suite's programs
  std::string datDir;      // parambas.dat, alakopa.dat, lista.dat
  std::string tmpDir;      // the temporary files
  std::string dwgDir;      // the drawings
  std::string velDir;      // the history of the last ten optimizations
};

// The folder names under an installation folder, suffixes appended directly.
Folders foldersUnder(const std::string& installDir);

// A folder without its last byte, the trailing backslash, as the copy command wants a destination
// folder ("C:\ABC\_dwg"); an empty text stays empty.
std::string withoutTrailingSeparator(const std::string& folder);

// Reads path.dat from the current folder. A missing file is "File not found", an empty one "Input
// past end of file".
Folders loadFolders(dos::FileSystem& files);

// What every stage and the parameter file need: the file services and the folder names.
struct Installation {
  dos::FileSystem& files;
  Folders folders;
};

// One run at a time: locks the installation (platform/installation_lock.h) on datDir + "kleidoma.lck".
// Both programs take it right after path.dat is read, before anything is changed, and release it just
// before they start the next program in their place. While another kestul or sorpa043 holds it, the
// start waits five seconds on `clock`, then stops with "Permission denied" naming the lock file and the
// installation, having changed nothing.
std::unique_ptr<dos::InstallationLock> lockInstallation(const Installation& site, dos::Clock& clock);

// Stops with "Path/File access error" naming the lock file when the file `lock` is held on is no
// longer the one at its path (deleted or replaced during the run: a second run may have started
// alongside on a new lock file). Called before each step that writes what another run would write too.
void requireLockInPlace(const Installation& site, dos::InstallationLock& lock);

}  // namespace suite
