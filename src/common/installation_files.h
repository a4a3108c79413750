// The installation's own files, each named once, and the folder each stands in (folders.h). The
// temporary files of the processing stages are named in import/stages/stage_files.h.
#pragma once

#include <string>
#include <string_view>

#include "common/folders.h"

namespace suite {

namespace file {
inline constexpr std::string_view kPathFile = "path.dat";              // the working folder: names the installation
inline constexpr std::string_view kParameters = "parambas.dat";        // datDir
inline constexpr std::string_view kParametersDraft = "parambas.tmp";   // tmpDir: parambas.dat being rewritten
inline constexpr std::string_view kArchive = "alakopa.dat";            // datDir: the cut archive
inline constexpr std::string_view kArchiveJournal = "alakopa.jnl";     // datDir: the archive's rollback journal
inline constexpr std::string_view kArchiveJournalDraft = "alakopa.jnt";  // datDir: the journal being written
inline constexpr std::string_view kListing = "lista.dat";              // datDir: the last folder listing
inline constexpr std::string_view kLock = "kleidoma.lck";             // datDir: locked while a program runs
inline constexpr std::string_view kImportLog = "kestul.log";           // datDir: the import log
inline constexpr std::string_view kImportLogOld = "kestul.old";        // datDir: the one older import log kept
inline constexpr std::string_view kReleaseVersion = "sorpathm.tmp";   // tmpDir: the version of a release to install
inline constexpr std::string_view kApplication = "vardo.exe";       // installDir: started in the import's place
inline constexpr std::string_view kMatcher = "plimso.exe";          // installDir: run before each append
inline constexpr std::string_view kConverter = "pictview.exe";      // installDir: converts the drawings
inline constexpr std::string_view kUpgradeFollowUp = "galdrimo.exe";  // installDir: started in the upgrade's place
inline constexpr int kHistoryLength = 10;                              // velDir: "01.vel" (oldest) to "10.vel"
}  // namespace file

inline std::string parameterFile(const Folders& folders) { return folders.datDir + std::string(file::kParameters); }
inline std::string parameterDraft(const Folders& folders) {
  return folders.tmpDir + std::string(file::kParametersDraft);
}
inline std::string archiveFile(const Folders& folders) { return folders.datDir + std::string(file::kArchive); }
inline std::string archiveJournal(const Folders& folders) {
  return folders.datDir + std::string(file::kArchiveJournal);
}
inline std::string archiveJournalDraft(const Folders& folders) {
  return folders.datDir + std::string(file::kArchiveJournalDraft);
}
inline std::string listingFile(const Folders& folders) { return folders.datDir + std::string(file::kListing); }
inline std::string lockFile(const Folders& folders) { return folders.datDir + std::string(file::kLock); }
inline std::string importLogFile(const Folders& folders) { return folders.datDir + std::string(file::kImportLog); }
inline std::string oldImportLogFile(const Folders& folders) {
  return folders.datDir + std::string(file::kImportLogOld);
}

// The history file of `number`, 1 to file::kHistoryLength, without a folder: "01.vel" to "10.vel".
inline std::string historyName(int number) { return (number < 10 ? "0" : "") + std::to_string(number) + ".vel"; }

}  // namespace suite
