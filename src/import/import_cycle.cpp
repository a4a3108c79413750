#include "import/import_cycle.h"

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/dos_command_lines.h"
#include "common/cut_record.h"
#include "common/installation_files.h"
#include "common/installation_twins.h"
#include "common/number_text.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "common/text_record.h"
#include "import/archive/archive_journal.h"
#include "import/archive/archive_session.h"
#include "import/context.h"
#include "import/import_fades.h"
#include "import/import_log.h"
#include "import/message_texts.h"
#include "import/registration.h"
#include "import/stages/stage_chain.h"
#include "import/stages/stage_files.h"
#include "import/stages/stage_record.h"
#include "import/transfer/drawings.h"
#include "import/transfer/stick_files.h"
#include "import/transfer/stick_import.h"
#include "platform/dos/error.h"
#include "platform/services/host_probe.h"
#include "platform/services/processors.h"

namespace kestul {

namespace {

constexpr int kTextColour = 9;

// The stick file being imported: "diefth" + "arxnam".
std::string stickFilePath(const suite::Installation& site) {
  std::string name = suite::getParam(site, suite::param::kStickFile).value_or("");
  return suite::getParam(site, suite::param::kStickFolder).value_or("") + name;
}

// What the log tells of an optimization: what its records hold, which are what was appended or found
// registered before, whatever the counters in parambas.dat say (a missing key gives no count).
OptimizationLogEntry logEntryOf(const suite::Installation& site, Registration registration) {
  OptimizationLogEntry entry;
  entry.stickFile = stickFilePath(site);
  entry.registered = registration != Registration::RegisteredBefore;
  suite::TextReader in = suite::TextReader::open(site.files, stageFile(site, kArchiveRecords));
  StageRecord record;  // the stages' own records are looked at where they stand, not cut into fields
  while (!in.atEnd()) {
    record.read(in);
    const auto cutCode = static_cast<int64_t>(suite::numericValue(record[suite::field::kCutCode]));
    if (entry.cuts++ == 0) {
      entry.code = std::string(record[suite::field::kOptimizationCode]);
      entry.firstCutCode = cutCode;
    }
    entry.lastCutCode = cutCode;
  }
  for (std::string_view key : {suite::param::kCutCounter, suite::param::kOptimizationCounter})
    if (!suite::getParam(site, key)) entry.missingCounters.emplace_back(key);
  return entry;
}

// One optimization from the stick to the archive. Once the conversion has begun, every step up to
// the deletion of the stick file runs; the stick file is deleted only while it is the file taken.
void processOptimization(const Context& context, ImportLog& log, const StickImport::Taken& taken, StickRun& run) {
  dos::Screen& screen = context.system.screen;
  const suite::Installation& site = context.site;
  try {
    static_assert(std::size(message::kStageMessages) == kStageChain.size());
    for (size_t i = 0; i < kStageChain.size(); ++i) {
      suite::showMessageThenBlank(screen, *message::kStageMessages[i]);
      kStageChain[i].run(site);
    }
  } catch (const dos::Error& error) {
    // A stage names only its temporary file ("Input past end of file: ...\simia02.tmp" for an empty
    // export); the operator needs to know which file of the stick it came from.
    if (!error.detail().empty()) throw;
    std::string stickFile;
    try {
      stickFile = stickFilePath(site);
    } catch (const dos::Error&) {
      throw error;
    }
    throw dos::Error(error.code(), error.path(),
                     "while processing " + dos::displayPath(stickFile) + " from the stick; it stays on the stick");
  }
  std::string matcherComplaint;
  const Registration registration = registerOptimization(context, &matcherComplaint);
  OptimizationLogEntry entry = logEntryOf(site, registration);
  if (registration == Registration::AppendedUnmatched) entry.matcherNotStarted = matcherComplaint;
  log.optimization(entry);

  suite::showMessageThenBlank(screen, message::kDeletingStickFile);
  if (!deleteTakenFile(site.files, entry.stickFile, taken.identity, run)) {
    suite::showMessageThenBlank(screen, message::stickFileLeft(entry.stickFile));
    log.stickFileLeft(entry.stickFile);
  }
}

// Each entry of the stick that is no file, on the screen and in the log.
void nameNotFiles(const Context& context, ImportLog& log, const std::vector<NotAFile>& entries) {
  for (const NotAFile& entry : entries) {
    suite::showMessageThenBlank(context.system.screen, message::notAFile(entry.path));
    log.notAFile(entry);
  }
}

void importAll(Context& context, ImportLog& log, dos::InstallationLock& lock) {
  dos::System& system = context.system;
  // A stop inside an earlier append is undone before anything reads the archive; then the archive is
  // read once for the whole run, and refused when damaged, before anything is taken from the stick.
  if (recoverArchive(context.site) == Recovery::ArchiveCutBack) log.archiveCutBack();
  ArchiveSession archive(context.files(), suite::archiveFile(context.folders()), dos::processorsAvailable());
  context.archive = &archive;
  requireAppendableArchive(context);
  system.clock.pause(1.0);
  fadeIn(system);
  system.screen.setForeground(kTextColour);

  StickRun run;
  for (;;) {
    context.requireLockInPlace();
    suite::showMessageThenBlank(system.screen, message::kChecking);
    const StickImport found = importFromStick(context, run);
    nameNotFiles(context, log, found.notFiles);
    if (!found.taken) {
      suite::showMessageThenBlank(system.screen, message::kNothingFound);
      break;
    }
    processOptimization(context, log, *found.taken, run);
    suite::showMessageThenBlank(system.screen, message::kStartingOver);
  }

  const DrawingsTransfer drawings = transferDrawings(context);
  for (const NotAFile& entry : drawings.notFiles) log.notAFile(entry);
  log.drawings(drawings);
  if (!drawings.stillOnStick.empty()) throw stillThereError(drawings.stillOnStick.front(), "drawing");
  suite::showMessageThenBlank(system.screen, message::kStartingApplication);
  fadeOut(system);
  const std::string application = context.folders().installDir + std::string(suite::file::kApplication);
  system.screen.restore();
  log.handedOver(application);
  log.reportFailure(stderr);
  lock.release();
  system.processes.replaceWith(system.files.hostPath(application), application);
}

}  // namespace

void runImport(dos::System& system) {
  system.screen.setGraphicsMode();
  Context context{system, {system.files, suite::loadFolders(system.files)}};
  suite::refuseLetterCaseTwins(system.files, context.folders());
  // A second run stops here, having touched nothing, its own log line included.
  std::unique_ptr<dos::InstallationLock> lock = suite::lockInstallation(context.site, system.clock);
  context.lock = lock.get();
  ImportLog log(context.site);
  log.started(dos::userName());
  try {
    importAll(context, log, *lock);
  } catch (const dos::Error& error) {
    log.stopped(error);
    throw;
  }
}

}  // namespace kestul
