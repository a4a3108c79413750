#include "import/import_cycle.h"

#include "common/command_line.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "import/archive_journal.h"
#include "import/context.h"
#include "import/fades.h"
#include "import/messages.h"
#include "import/registration.h"
#include "import/stages/stage_chain.h"
#include "import/transfer/drawings.h"
#include "import/transfer/stick_import.h"
#include "platform/error.h"

namespace kestul {

namespace {

constexpr int kTextColour = 9;

// The stick file being imported: "diefth" + "arxnam".
std::string stickFilePath(const suite::Installation& site) {
  std::string name = suite::getParam(site, suite::param::kStickFile).value_or("");
  return suite::getParam(site, suite::param::kStickFolder).value_or("") + name;
}

// One optimization from the stick to the archive. Once the conversion has begun, every step up to
// the deletion of the stick file runs.
void processOptimization(const Context& context) {
  dos::Screen& screen = context.system.screen;
  const suite::Installation& site = context.site;
  try {
    for (const Stage& stage : kStageChain) {
      suite::showMessageThenBlank(screen, stage.message);
      stage.run(site);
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
  registerOptimization(context);

  suite::showMessageThenBlank(screen, message::kDeletingStickFile);
  site.files.remove(stickFilePath(site));
}

}  // namespace

void runImport(dos::System& system) {
  system.screen.setGraphicsMode();
  Context context{system, {system.files, suite::loadFolders(system.files)}};
  std::unique_ptr<dos::InstallationLock> lock = suite::lockInstallation(context.site);
  // A stop inside an earlier append is undone before anything reads the archive.
  recoverArchive(context.site);
  requireAppendableArchive(context);
  system.clock.pause(1.0);
  fadeIn(system);
  system.screen.setForeground(kTextColour);

  for (;;) {
    suite::showMessageThenBlank(system.screen, message::kChecking);
    if (!importFromStick(context)) {
      suite::showMessageThenBlank(system.screen, message::kNothingFound);
      break;
    }
    processOptimization(context);
    suite::showMessageThenBlank(system.screen, message::kStartingOver);
  }

  transferDrawings(context);
  suite::showMessageThenBlank(system.screen, message::kStartingApplication);
  fadeOut(system);
  const std::string application = context.folders().installDir + "vardo.exe";
  system.screen.restore();
  lock->release();
  system.processes.replaceWith(system.files.hostPath(application), application);
}

}  // namespace kestul
