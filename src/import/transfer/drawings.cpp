#include "import/transfer/drawings.h"

#include "common/command_line.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "import/messages.h"
#include "import/transfer/listing.h"
#include "platform/error.h"
#include "platform/short_name.h"

namespace kestul {

namespace {

// The pictview.exe command for a kind of drawing: <stick>*.bmp -w --o <tmpDir>
dos::Command conversionCommand(const Context& context, const std::string& stickDir, const std::string& pattern) {
  return suite::programCommand(context.folders().installDir + "pictview.exe",
                               {stickDir + pattern, "-w", "--o", context.folders().tmpDir});
}

// The stick's drawings are deleted only once every converted drawing stands in dwgDir whole: a copy
// that failed (a full disk) only complains on the screen, and deleting the originals then would lose
// them. A missing or short copy stops the program with the stick untouched.
void checkDrawingsArrived(const Context& context) {
  const suite::Folders& folders = context.folders();
  std::vector<dos::DirEntry> arrived = context.files().list(folders.dwgDir);
  for (const dos::DirEntry& converted : context.files().list(folders.tmpDir)) {
    if (converted.isDirectory || !dos::matchesPattern("*.BMP", converted.shortName)) continue;
    bool whole = false;
    for (const dos::DirEntry& entry : arrived)
      if (entry.shortName == converted.shortName && entry.size == converted.size) whole = true;
    if (!whole)
      throw dos::Error(dos::ErrorCode::FileNotFound, folders.dwgDir + converted.shortName,
                       "the drawing was not copied whole; the drawings stay on the stick");
  }
}

}  // namespace

void transferDrawings(const Context& context) {
  dos::CommandInterpreter& shell = context.system.shell;
  dos::Screen& screen = context.system.screen;
  const suite::Folders& folders = context.folders();

  std::string stickDir = stickFolder(context);
  const bool bmpFound = findListedFile(context, stickDir, "*.bmp", "BMP").has_value();
  stickDir = stickFolder(context);
  const bool pngFound = findListedFile(context, stickDir, "*.png", "PNG").has_value();
  if (!bmpFound && !pngFound) return;

  suite::showMessageThenBlank(screen, message::kDeletingOldDrawings);
  suite::runCommand(shell, suite::deleteCommand(folders.tmpDir + "*.bmp"));
  suite::runCommand(shell, suite::deleteCommand(folders.tmpDir + "*.png"));

  suite::showMessageThenBlank(screen, message::kConvertingDrawings);
  const std::string prokop = suite::getParam(context.site, suite::param::kDrawingKind).value_or("");
  if (prokop == "1") suite::runCommand(shell, conversionCommand(context, stickDir, "*.bmp"));
  if (prokop == "3") suite::runCommand(shell, conversionCommand(context, stickDir, "*.png"));
  if (prokop == "4") suite::runCommand(shell, conversionCommand(context, stickDir, "*.png"));

  suite::showMessageThenBlank(screen, message::kUpdatingDrawings);
  suite::runCommand(shell, suite::copyCommand(folders.tmpDir + "*.bmp", suite::withoutTrailingSeparator(folders.dwgDir)));

  checkDrawingsArrived(context);
  suite::showMessageThenBlank(screen, message::kDeletingStickDrawings);
  suite::runCommand(shell, suite::deleteCommand(stickDir + "*.bmp"));
  suite::runCommand(shell, suite::deleteCommand(stickDir + "*.png"));
}

}  // namespace kestul
