// The upgrade program's body: installs a new release of the import program from tmpDir, records its
// version under "ekdosi", clears the stick's short-named archives and the working folder's "sorpa"
// files, and starts the suite's program galdrimo.exe in its place.
#pragma once

#include <string>

#include "common/folders.h"
#include "platform/dos/system.h"

namespace sorpa {

// Copies tmpDir + programName + ".exe" and ".obj" into installDir (given without its trailing
// backslash), then deletes both from tmpDir; a release that also holds tmpDir + "kestul" (the import
// program of a POSIX host, programName in lower case) gets it copied and deleted the same way. The
// commands' outcomes are not examined.
void replaceProgramFiles(dos::System& system, const suite::Folders& folders, const std::string& programName);

// Records the version (the first field of tmpDir + "sorpathm.tmp"), deletes the stick's "???.zip"
// archives (skipped when "diefth" is empty or missing: the command would address the working
// folder), shows the closing message, fades out, deletes "sorpa*.*" in the working folder and starts
// installDir + "galdrimo.exe" in place of the program, releasing the installation's lock just before.
void finishUpgrade(dos::System& system, const suite::Installation& site, dos::InstallationLock& lock);

void runUpgrade(dos::System& system);

}  // namespace sorpa
