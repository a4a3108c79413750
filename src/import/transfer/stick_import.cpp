#include "import/transfer/stick_import.h"

#include <memory>

#include "common/dos_command_lines.h"
#include "common/installation_files.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "common/text_helpers.h"
#include "common/text_record.h"
#include "import/stages/stage_files.h"
#include "import/transfer/listing.h"
#include "platform/dos/copy_contents.h"
#include "platform/dos/error.h"

namespace kestul {

namespace {

constexpr const char* kCopyInFailed = "the stick file could not be copied in: the stick may have been pulled";

void moveHistoryOn(const Context& context, const std::string& latest) {
  const std::string& velDir = context.folders().velDir;
  dos::CommandInterpreter& shell = context.system.shell;
  suite::runCommand(shell, suite::deleteCommand(velDir + suite::historyName(1)));
  for (int number = 2; number <= suite::file::kHistoryLength; ++number)
    suite::runCommand(shell, suite::renameCommand(velDir + suite::historyName(number), suite::historyName(number - 1)));
  // Flushed: once the stick file is deleted, the history holds the only copy of the export.
  suite::runCommand(shell, suite::copyCommand(latest, velDir + suite::historyName(suite::file::kHistoryLength)));
}

// setParam adds no key: without an "arxnam" record the stick file's name would be kept nowhere, and
// the deletion after the registration would address the stick folder itself.
void requireStickFileParameter(const Context& context) {
  if (!suite::getParam(context.site, suite::param::kStickFile))
    throw dos::Error(dos::ErrorCode::InputPastEndOfFile, suite::parameterFile(context.folders()),
                     "the parameter \"" + std::string(suite::param::kStickFile) +
                         "\", which names the stick file being imported, is missing");
}

// The copy command only complains on the screen. When it left no simia00.tmp, the copy is made once
// more here, so that what stops the program names the real cause and file: the stick file gone (a
// stick pulled), or simia00.tmp that cannot be written (a full disk). Should it succeed this time,
// the import goes on with it.
void copyInAgain(dos::FileSystem& files, const std::string& source, const std::string& copyIn) {
  std::unique_ptr<dos::OutputFile> out;
  try {
    std::unique_ptr<dos::InputFile> in = files.openRegularFile(source);
    out = files.openOutput(copyIn, dos::OpenMode::Output);
    dos::copyContents(*in, *out);
    out->close();
  } catch (const dos::Error& error) {
    if (out) {
      out.reset();
      try {
        files.remove(copyIn);
      } catch (const dos::Error&) {
      }
    }
    throw dos::Error(error.code(), error.path(),
                     error.path() == source
                         ? kCopyInFailed
                         : "copying " + dos::displayPath(source) + " in; it stays on the stick");
  }
}

// The export a listing line names (the stick folder + its name + ".txt").
std::string exportPath(const std::string& stickDir, const std::string& line) {
  return stickDir + suite::trimLeft(suite::trimRight(suite::leftPart(line, 8))) + ".txt";
}

}  // namespace

StickImport importFromStick(const Context& context, StickRun& run) {
  const std::string stickDir = reachableStickFolder(context);
  StickImport found;
  // Which file each listed export is, now: one that is no file since the listing is passed over, one
  // this run has taken before is not taken again, and one gone since (a stick pulled) stops the run
  // as a copy-in that finds no file does.
  auto notTakenBefore = [&](const std::string& line) {
    const std::string path = exportPath(stickDir, line);
    std::optional<dos::FileIdentity> identity;
    try {
      identity = context.files().identify(path);
    } catch (const dos::Error& error) {
      if (error.code() != dos::ErrorCode::FileNotFound && error.code() != dos::ErrorCode::PathNotFound) throw;
      throw dos::Error(error.code(), error.path(), kCopyInFailed);
    }
    if (!identity) return false;
    const std::optional<StickRun::Fate> fate = run.fateOf(path, *identity);
    if (fate == StickRun::Fate::Deleted) throw stillThereError(path, "stick file", true);
    if (fate) return false;
    found.taken = StickImport::Taken{path, *identity};
    return true;
  };
  Listed listed = findListedFile(context, stickDir, "*.txt", "TXT", notTakenBefore);
  found.notFiles = run.firstMet(listed.notFiles);
  if (!listed.line) return found;
  requireStickFileParameter(context);

  // Remove the old copy so that the deletion can never meet a missing file: append creates it.
  const std::string copyIn = stageFile(context.site, kExportCopy);
  {
    suite::TextWriter old = suite::TextWriter::open(context.files(), copyIn, dos::OpenMode::Append);
    old.writeRecord({" "});
    old.close();
  }
  context.files().remove(copyIn);

  const std::string name = suite::trimLeft(suite::trimRight(suite::leftPart(*listed.line, 8)));
  const std::string stickFile = stickDir + name + ".txt";
  // A working copy, not flushed: the stick file stays on the stick until the optimization's records
  // are in the archive and on the disk, and the next start after a stop before that removes
  // simia00.tmp and copies it in again; a copy lost or cut short by a power cut is never read.
  suite::runCommand(context.system.shell, suite::workingCopyCommand(stickFile, copyIn));
  if (!context.files().exists(copyIn)) copyInAgain(context.files(), stickFile, copyIn);
  suite::setParam(context.site, suite::param::kStickFile, name + ".txt");
  moveHistoryOn(context, copyIn);
  run.record(found.taken->path, found.taken->identity, StickRun::Fate::Taken);
  return found;
}

}  // namespace kestul
