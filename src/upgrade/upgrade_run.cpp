/*
 * Performs the upgrade in one pass: fade in, take the lock, replace the program files, record the
 * version, clean up and hand over to the next program. Copies and deletions are command lines run
 * by the interpreter, while the version goes through the parameter functions. The lock taken in
 * runUpgrade covers both later stages and is given up only just before the hand-over.
 */
#include "upgrade/upgrade_run.h"

#include <cctype>

#include "common/dos_command_lines.h"
#include "common/background_fade.h"
#include "common/installation_files.h"
#include "common/installation_twins.h"
#include "common/show_message.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "common/text_record.h"

namespace sorpa {

namespace {

// Converted to code page 737 because the screen's printLine expects its text in it.
const std::string kStart = suite::cp737(" Αρχή αναβάθμισης");
const std::string kEnd = suite::cp737(" Τέλος αναβάθμισης");

// The upgrade's own colours: red v, green and blue the integer part of 0.6 x v.
dos::Rgb6 upgradeColour(int level) {
  // Multiplying before dividing keeps the arithmetic in integers: level 63 gives 189 / 5 = 37,
  // level 5 gives 3 and level 1 gives 0.
  uint8_t greenBlue = static_cast<uint8_t>(level * 3 / 5);
  return {static_cast<uint8_t>(level), greenBlue, greenBlue};
}

}  // namespace

void replaceProgramFiles(dos::System& system, const suite::Folders& folders, const std::string& programName) {
  const std::string program = folders.tmpDir + programName + ".exe";
  const std::string companion = folders.tmpDir + programName + ".obj";
  const std::string destination = suite::withoutTrailingSeparator(folders.installDir);
  suite::runCommand(system.shell, suite::copyCommand(program, destination));
  suite::runCommand(system.shell, suite::copyCommand(companion, destination));
  suite::runCommand(system.shell, suite::deleteCommand(program));
  suite::runCommand(system.shell, suite::deleteCommand(companion));
  // A release for a POSIX host carries the import program under the name it has there, "kestul"
  // without extension; when the release holds it, it is installed and cleared the same way.
  std::string hostName = programName;
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF. "Kestul" becomes "kestul".
  for (char& c : hostName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string hostProgram = folders.tmpDir + hostName;
  if (system.files.exists(hostProgram)) {
    suite::runCommand(system.shell, suite::copyCommand(hostProgram, destination));
    suite::runCommand(system.shell, suite::deleteCommand(hostProgram));
  }
}

void finishUpgrade(dos::System& system, const suite::Installation& site, dos::InstallationLock& lock) {
  // Comes before the version is recorded, so that the parameters are not changed under a lock that
  // no longer protects the installation.
  suite::requireLockInPlace(site, lock);
  std::string version;
  {
    suite::TextReader versionFile = suite::TextReader::open(site.files, site.folders.tmpDir + std::string(suite::file::kReleaseVersion));
    // The enclosing block destroys the reader before the parameter is written and the later
    // commands run.
    version = versionFile.readField();
  }
  suite::setParam(site, suite::param::kVersion, version);
  const std::string stickDir = suite::getParam(site, suite::param::kStickFolder).value_or("");
  if (!stickDir.empty()) suite::runCommand(system.shell, suite::deleteCommand(stickDir + "???.zip"));
  suite::showBlankThenMessage(system.screen, kEnd);
  suite::fade(system.screen, system.clock, suite::FadeDirection::Out, upgradeColour);
  // The pattern has no folder, so it applies to the working folder.
  suite::runCommand(system.shell, suite::deleteCommand("sorpa*.*"));
  const std::string next = site.folders.installDir + std::string(suite::file::kUpgradeFollowUp);
  // Done here because the program is about to be replaced, without relying on the restore in
  // runProgram that follows a normal return.
  system.screen.restore();
  lock.release();
  system.processes.replaceWith(system.files.hostPath(next), next);
}

// The folders must be loaded before the twin check and the lock, which both depend on them, and
// the lock must be held before any program file is replaced. If a step throws, the unique_ptr
// destroys the lock on the way out.
void runUpgrade(dos::System& system) {
  system.screen.setGraphicsMode();
  suite::fade(system.screen, system.clock, suite::FadeDirection::In, upgradeColour);
  suite::showBlankThenMessage(system.screen, kStart);
  suite::Installation site{system.files, suite::loadFolders(system.files)};
  suite::refuseLetterCaseTwins(system.files, site.folders);
  std::unique_ptr<dos::InstallationLock> lock = suite::lockInstallation(site, system.clock);
  replaceProgramFiles(system, site.folders, "Kestul");
  finishUpgrade(system, site, *lock);
}

}  // namespace sorpa
