#include "import/transfer/stick_import.h"

#include "common/command_line.h"
#include "common/installation_files.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "common/text_helpers.h"
#include "common/text_record.h"
#include "import/stages/stage_files.h"
#include "import/transfer/listing.h"

namespace kestul {

namespace {

void moveHistoryOn(const Context& context, const std::string& latest) {
  const std::string& velDir = context.folders().velDir;
  dos::CommandInterpreter& shell = context.system.shell;
  suite::runCommand(shell, suite::deleteCommand(velDir + suite::historyName(1)));
  for (int number = 2; number <= suite::file::kHistoryLength; ++number)
    suite::runCommand(shell, suite::renameCommand(velDir + suite::historyName(number), suite::historyName(number - 1)));
  suite::runCommand(shell, suite::copyCommand(latest, velDir + suite::historyName(suite::file::kHistoryLength)));
}

}  // namespace

bool importFromStick(const Context& context) {
  const std::string stickDir = stickFolder(context);
  std::optional<std::string> line = findListedFile(context, stickDir, "*.txt", "TXT");
  if (!line) return false;

  // Remove the old copy so that the deletion can never meet a missing file: append creates it.
  const std::string copyIn = stageFile(context.site, kExportCopy);
  {
    suite::TextWriter old = suite::TextWriter::open(context.files(), copyIn, dos::OpenMode::Append);
    old.writeRecord({" "});
    old.close();
  }
  context.files().remove(copyIn);

  const std::string name = suite::trimLeft(suite::trimRight(suite::leftPart(*line, 8)));
  suite::runCommand(context.system.shell, suite::copyCommand(stickDir + name + ".txt", copyIn));
  suite::setParam(context.site, suite::param::kStickFile, name + ".txt");
  moveHistoryOn(context, copyIn);
  return true;
}

}  // namespace kestul
