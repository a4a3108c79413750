#include "import/transfer/drawings.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "common/dos_command_lines.h"
#include "common/installation_files.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "import/message_texts.h"
#include "import/transfer/listing.h"
#include "import/transfer/stick_files.h"
#include "platform/dos/error.h"
#include "platform/dos/short_name.h"

namespace kestul {

namespace {

// The pictview.exe command for a kind of drawing: <stick>*.bmp -w --o <tmpDir>
dos::Command conversionCommand(const Context& context, const std::string& stickDir, const std::string& pattern) {
  return suite::programCommand(context.folders().installDir + std::string(suite::file::kConverter),
                               {stickDir + pattern, "-w", "--o", context.folders().tmpDir});
}

// The stick's drawings that "prokop" has converted: "1" the .bmp files, "3" and "4" the .png files,
// anything else none ("").
std::string selectedPattern(const std::string& prokop) {
  if (prokop == "1") return "*.bmp";
  if (prokop == "3" || prokop == "4") return "*.png";
  return "";
}

// A folder's entries; one that cannot be listed has none.
std::optional<std::vector<dos::DirEntry>> entriesOf(dos::FileSystem& files, const std::string& folder) {
  try {
    return files.list(folder);
  } catch (const dos::Error&) {
    return std::nullopt;
  }
}

// The entry of that host name: as written, or else without regard to letter case.
const dos::DirEntry* entryNamed(const std::vector<dos::DirEntry>& entries, const std::string& hostName) {
  for (const dos::DirEntry& entry : entries)
    if (entry.kind == dos::EntryKind::Regular && entry.hostName == hostName) return &entry;
  for (const dos::DirEntry& entry : entries)
    if (entry.kind == dos::EntryKind::Regular && dos::equalsIgnoringCase(entry.hostName, hostName)) return &entry;
  return nullptr;
}

bool isDrawing(const dos::DirEntry& entry) {
  return entry.kind == dos::EntryKind::Regular &&
         (dos::matchesPattern("*.bmp", entry.shortName) || dos::matchesPattern("*.png", entry.shortName));
}

// Which file each drawing on the stick is (by its host name), before anything is done with them.
std::map<std::string, dos::FileIdentity> drawingsOnStick(dos::FileSystem& files, const std::string& stickDir) {
  std::map<std::string, dos::FileIdentity> drawings;
  for (const dos::DirEntry& entry : entriesOf(files, stickDir).value_or(std::vector<dos::DirEntry>{})) {
    if (!isDrawing(entry)) continue;
    if (std::optional<dos::FileIdentity> identity = identityOnStick(files, stickDir + entry.shortName))
      drawings.emplace(entry.hostName, *identity);
  }
  return drawings;
}

// Whether a drawing on the stick is still the file it was when the drawings were listed.
bool unchangedSince(dos::FileSystem& files, const std::map<std::string, dos::FileIdentity>& listed,
                    const std::string& stickDir, const dos::DirEntry& entry) {
  auto before = listed.find(entry.hostName);
  if (before == listed.end()) return false;
  try {
    return files.identify(stickDir + entry.shortName) == before->second;
  } catch (const dos::Error&) {
    return false;
  }
}

std::optional<std::string> contentsOf(dos::FileSystem& files, const std::string& path) {
  try {
    std::unique_ptr<dos::InputFile> in = files.openInput(path);
    std::string bytes;
    char buffer[64 * 1024];
    while (size_t got = in->read(buffer, sizeof buffer)) bytes.append(buffer, got);
    return bytes;
  } catch (const dos::Error&) {
    return std::nullopt;
  }
}

// A BMP is whole when its header's file size (bytes 3-6, little-endian) is its length.
bool isWholeBmp(const std::string& bytes) {
  if (bytes.size() < 14 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  uint64_t declared = 0;
  for (int i = 5; i >= 2; --i) declared = declared << 8 | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
  return declared == bytes.size();
}

// Where a drawing's conversion is to be found: the converter writes the BMP of the same base name
// into tmpDir ("Kitchen door.png" gives "Kitchen door.bmp"), and the copy command names it in dwgDir
// by its host name when that fits 8.3 and by its alias in tmpDir otherwise (KITCHE~1.BMP).
class Arrivals {
 public:
  Arrivals(dos::FileSystem& files, const suite::Folders& folders)
      : files_(files),
        folders_(folders),
        converted_(entriesOf(files, folders.tmpDir).value_or(std::vector<dos::DirEntry>{})),
        copied_(entriesOf(files, folders.dwgDir).value_or(std::vector<dos::DirEntry>{})) {}

  // Whether the drawing's converted copy stands whole in dwgDir: a BMP that the converter finished,
  // and the copy byte for byte the same.
  bool arrivedWhole(const dos::DirEntry& drawing) const {
    const dos::DirEntry* bmp = entryNamed(converted_, baseName(drawing.hostName) + ".bmp");
    if (bmp == nullptr) return false;
    const dos::DirEntry* copy = entryNamed(copied_, dos::fitsShortName(bmp->hostName) ? bmp->hostName : bmp->shortName);
    if (copy == nullptr || copy->size != bmp->size) return false;
    std::optional<std::string> made = contentsOf(files_, folders_.tmpDir + bmp->hostName);
    std::optional<std::string> standing = contentsOf(files_, folders_.dwgDir + copy->hostName);
    return made && standing && *made == *standing && isWholeBmp(*made);
  }

 private:
  static std::string baseName(const std::string& hostName) {
    size_t dot = hostName.rfind('.');
    return dot == std::string::npos || dot == 0 ? hostName : hostName.substr(0, dot);
  }

  dos::FileSystem& files_;
  const suite::Folders& folders_;
  std::vector<dos::DirEntry> converted_;
  std::vector<dos::DirEntry> copied_;
};

}  // namespace

DrawingsTransfer transferDrawings(const Context& context) {
  dos::CommandInterpreter& shell = context.system.shell;
  dos::Screen& screen = context.system.screen;
  const suite::Folders& folders = context.folders();
  DrawingsTransfer done;

  std::string stickDir = stickFolder(context);
  const Listed bmp = findListedFile(context, stickDir, "*.bmp", "BMP");
  stickDir = stickFolder(context);
  const Listed png = findListedFile(context, stickDir, "*.png", "PNG");
  for (const Listed* listed : {&bmp, &png})
    done.notFiles.insert(done.notFiles.end(), listed->notFiles.begin(), listed->notFiles.end());
  for (const NotAFile& entry : done.notFiles) suite::showMessageThenBlank(screen, message::notAFile(entry.path));
  if (!bmp.line && !png.line) return done;
  // Which file each drawing is now: only one that is still that file when its turn comes is deleted.
  const std::map<std::string, dos::FileIdentity> listed = drawingsOnStick(context.files(), stickDir);

  suite::showMessageThenBlank(screen, message::kDeletingOldDrawings);
  suite::runCommand(shell, suite::deleteCommand(folders.tmpDir + "*.bmp"));
  suite::runCommand(shell, suite::deleteCommand(folders.tmpDir + "*.png"));

  suite::showMessageThenBlank(screen, message::kConvertingDrawings);
  const std::string selected = selectedPattern(suite::getParam(context.site, suite::param::kDrawingKind).value_or(""));
  if (!selected.empty()) suite::runCommand(shell, conversionCommand(context, stickDir, selected));

  suite::showMessageThenBlank(screen, message::kUpdatingDrawings);
  suite::runCommand(shell, suite::copyCommand(folders.tmpDir + "*.bmp", suite::withoutTrailingSeparator(folders.dwgDir)));

  // Each drawing's fate, decided on what stands on the disk now: the converter's and the copy's
  // failures show only on the screen.
  std::optional<std::vector<dos::DirEntry>> onStick = entriesOf(context.files(), stickDir);
  if (!onStick) return done;  // the stick is gone: nothing can be deleted from it
  const Arrivals arrivals(context.files(), folders);
  std::vector<std::string> toDelete;
  for (const dos::DirEntry& entry : *onStick) {
    if (!isDrawing(entry)) continue;
    const bool selectedKind = !selected.empty() && dos::matchesPattern(selected, entry.shortName);
    if (!unchangedSince(context.files(), listed, stickDir, entry)) {
      // Come onto the stick, or changed there, since the listing: what was converted is not it.
      done.keptOnStick.push_back(entry.shortName);
      continue;
    }
    if (!selectedKind) {
      done.notSelected.push_back(entry.shortName);
    } else if (arrivals.arrivedWhole(entry)) {
      done.takenOver.push_back(entry.shortName);
    } else {
      done.keptOnStick.push_back(entry.shortName);
      continue;
    }
    toDelete.push_back(entry.shortName);
  }

  for (const std::string& kept : done.keptOnStick)
    suite::showMessageThenBlank(screen, message::drawingKeptOnStick(stickDir + kept));
  suite::showMessageThenBlank(screen, message::kDeletingStickDrawings);
  if (done.keptOnStick.empty()) {
    suite::runCommand(shell, suite::deleteCommand(stickDir + "*.bmp"));
    suite::runCommand(shell, suite::deleteCommand(stickDir + "*.png"));
  } else {
    for (const std::string& name : toDelete) suite::runCommand(shell, suite::deleteCommand(stickDir + name));
  }
  // A deletion the stick refused shows only as a complaint, and one the host reported done may have
  // left the file where it was (a write-protected stick under Wine): each must be gone.
  for (const dos::DirEntry& entry : *onStick) {
    if (std::find(toDelete.begin(), toDelete.end(), entry.shortName) == toDelete.end()) continue;
    const std::string path = stickDir + entry.shortName;
    if (stillThere(context.files(), path, listed.at(entry.hostName))) done.stillOnStick.push_back(path);
  }
  return done;
}

}  // namespace kestul
