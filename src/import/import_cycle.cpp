#include "import/import_cycle.h"

#include "common/command_line.h"
#include "common/parameters.h"
#include "import/archive_journal.h"
#include "import/context.h"
#include "import/fades.h"
#include "import/messages.h"
#include "import/registration.h"
#include "import/stages/bar_codes.h"
#include "import/stages/bar_grouping.h"
#include "import/stages/character_conversion.h"
#include "import/stages/cut_codes.h"
#include "import/stages/cut_grouping.h"
#include "import/stages/field_normalisation.h"
#include "import/stages/optimization_code.h"
#include "import/transfer/drawings.h"
#include "import/transfer/stick_import.h"
#include "platform/error.h"

namespace kestul {

namespace {

constexpr int kTextColour = 9;

// One optimization from the stick to the archive. Once the conversion has begun, every step up to
// the deletion of the stick file runs.
void processOptimization(const Context& context) {
  dos::Screen& screen = context.system.screen;
  const suite::Installation& site = context.site;
  struct Stage {
    const std::string& text;
    void (*run)(const suite::Installation&);
  };
  const Stage stages[] = {
      {message::kConverting, convertOptimizationFile}, {message::kNormalising, normaliseFields},
      {message::kGroupingBars, groupBars},             {message::kGroupingCuts, groupCuts},
      {message::kCodingCuts, codeCuts},                {message::kCodingBars, codeBars},
      {message::kCodingOptimization, codeOptimization},
  };
  try {
    for (const Stage& stage : stages) {
      showMessage(screen, stage.text);
      stage.run(site);
    }
  } catch (const dos::Error& error) {
    // A stage names only its temporary file ("Input past end of file: ...\simia02.tmp" for an empty
    // export); the operator needs to know which file of the stick it came from.
    if (!error.detail().empty()) throw;
    std::string stickName;
    std::string stickDir;
    try {
      suite::getParam(site, "arxnam", stickName);
      suite::getParam(site, "diefth", stickDir);
    } catch (const dos::Error&) {
      throw error;
    }
    throw dos::Error(error.code(), error.path(),
                     "while processing " + dos::displayPath(stickDir + stickName) + " from the stick; it stays on the stick");
  }
  registerOptimization(context);

  showMessage(screen, message::kDeletingStickFile);
  std::string stickName;
  std::string stickDir;
  suite::getParam(site, "arxnam", stickName);
  suite::getParam(site, "diefth", stickDir);
  site.files.remove(stickDir + stickName);
}

}  // namespace

void runImport(dos::System& system) {
  system.screen.setGraphicsMode();
  Context context{system, {system.files, suite::loadFolders(system.files)}};
  // A stop inside an earlier append is undone before anything reads the archive.
  recoverArchive(context.site);
  system.clock.pause(1.0);
  fadeIn(system);
  system.screen.setForeground(kTextColour);

  for (;;) {
    showMessage(system.screen, message::kChecking);
    if (importFromStick(context) == 0) {
      showMessage(system.screen, message::kNothingFound);
      break;
    }
    processOptimization(context);
    showMessage(system.screen, message::kStartingOver);
  }

  transferDrawings(context);
  showMessage(system.screen, message::kStartingApplication);
  fadeOut(system);
  const std::string application = context.folders().installDir + "vardo.exe";
  system.screen.restore();
  system.processes.replaceWith(system.files.hostPath(application), application);
}

}  // namespace kestul
