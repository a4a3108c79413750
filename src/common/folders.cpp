/*
 * Builds the installation's folder names from the first field of path.dat and guards the
 * installation with a lock file in its _dat folder. A program calls loadFolders first, because the
 * lock's path comes from the names it gives; lockInstallation then takes the lock, and
 * requireLockInPlace tests that same lock again before later writes.
 */
#include "common/folders.h"

#include "common/installation_files.h"
#include "common/text_record.h"
#include "platform/dos/error.h"

namespace suite {

Folders foldersUnder(const std::string& installDir) {
  Folders folders;
  folders.installDir = installDir;
  folders.datDir = installDir + "_dat\\";
  folders.tmpDir = installDir + "_tmp\\";
  folders.dwgDir = installDir + "_dwg\\";
  folders.velDir = installDir + "_vel\\";
  return folders;
}

std::string withoutTrailingSeparator(const std::string& folder) {
  return folder.empty() ? folder : folder.substr(0, folder.size() - 1);
}

Folders loadFolders(dos::FileSystem& files) {
  TextReader pathFile = TextReader::open(files, file::kPathFile);
  return foldersUnder(pathFile.readField());
}

std::unique_ptr<dos::InstallationLock> lockInstallation(const Installation& site, dos::Clock& clock) {
  const std::string installation = dos::displayPath(site.folders.installDir);
  try {
    return dos::lockInstallation(site.files, clock, lockFile(site.folders),
                                 "another kestul or sorpa043 is running on the installation " + installation +
                                     "; start it again when that has ended");
  } catch (const dos::Error& error) {
    // Only a path that was not found, reported without a detail, is reworded to point at path.dat;
    // any other error goes on unchanged, so its own detail is kept.
    if (error.code() != dos::ErrorCode::PathNotFound || !error.detail().empty()) throw;
    throw dos::Error(error.code(), error.path(), "path.dat names the installation " + installation + ", which has no _dat folder");
  }
}

void requireLockInPlace(const Installation& site, dos::InstallationLock& lock) {
  if (lock.stillInPlace()) return;
  throw dos::Error(dos::ErrorCode::PathFileAccessError, lockFile(site.folders),
                   "the installation's lock file was deleted or replaced while this run held it, so another kestul "
                   "or sorpa043 may be running alongside; this run stops here, before it writes. Let the other run "
                   "end, then start this one again (never delete the lock file)");
}

}  // namespace suite
