#include "import/import_cycle.h"

#include <iterator>

#include "common/dos_command_lines.h"
#include "common/installation_files.h"
#include "common/installation_twins.h"
#include "common/number_text.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "import/archive/archive_journal.h"
#include "import/context.h"
#include "import/import_fades.h"
#include "import/import_log.h"
#include "import/message_texts.h"
#include "import/registration.h"
#include "import/stages/stage_chain.h"
#include "import/transfer/drawings.h"
#include "import/transfer/stick_import.h"
#include "platform/dos/error.h"
#include "platform/services/host_probe.h"

namespace kestul {

namespace {

constexpr int kTextColour = 9;

// The stick file being imported: "diefth" + "arxnam".
std::string stickFilePath(const suite::Installation& site) {
  std::string name = suite::getParam(site, suite::param::kStickFile).value_or("");
  return suite::getParam(site, suite::param::kStickFolder).value_or("") + name;
}

int64_t cutCounter(const suite::Installation& site) {
  return static_cast<int64_t>(suite::numericValue(suite::getParam(site, suite::param::kCutCounter).value_or("")));
}

// One optimization from the stick to the archive. Once the conversion has begun, every step up to
// the deletion of the stick file runs.
void processOptimization(const Context& context, ImportLog& log) {
  dos::Screen& screen = context.system.screen;
  const suite::Installation& site = context.site;
  const int64_t lastCutCode = cutCounter(site);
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

  OptimizationLogEntry entry;
  entry.stickFile = stickFilePath(site);
  entry.code = suite::getParam(site, suite::param::kOptimizationCounter).value_or("");
  entry.cuts = cutCounter(site) - lastCutCode;
  entry.firstCutCode = lastCutCode + 1;
  entry.registered = registration != Registration::RegisteredBefore;
  if (registration == Registration::AppendedUnmatched) entry.matcherNotStarted = matcherComplaint;
  log.optimization(entry);

  suite::showMessageThenBlank(screen, message::kDeletingStickFile);
  site.files.remove(entry.stickFile);
}

void importAll(Context& context, ImportLog& log, dos::InstallationLock& lock) {
  dos::System& system = context.system;
  // A stop inside an earlier append is undone before anything reads the archive.
  if (recoverArchive(context.site) == Recovery::ArchiveCutBack) log.archiveCutBack();
  requireAppendableArchive(context);
  system.clock.pause(1.0);
  fadeIn(system);
  system.screen.setForeground(kTextColour);

  for (;;) {
    context.requireLockInPlace();
    suite::showMessageThenBlank(system.screen, message::kChecking);
    if (!importFromStick(context)) {
      suite::showMessageThenBlank(system.screen, message::kNothingFound);
      break;
    }
    processOptimization(context, log);
    suite::showMessageThenBlank(system.screen, message::kStartingOver);
  }

  log.drawings(transferDrawings(context));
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
