// del: deletes one file, or every file matching a pattern, without ever asking.
//
// Folders are never deleted, and a folder named without a pattern is not emptied either: DOS would
// take it for "folder\*.*" after asking, and nothing here may ask. No match leaves "File not found";
// a file that cannot be deleted leaves "Access denied - <name>" and the others are still deleted.
#include "platform/dos/command/commands.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/short_name.h"

namespace dos::commands {

namespace {

void deleteFile(Services& services, const std::string& path, const std::string& shown) {
  try {
    services.files.remove(path);
  } catch (const Error& error) {
    if (error.code() == ErrorCode::PermissionDenied)
      services.screen.printLine("Access denied - " + displayPath(shown));
    else
      services.screen.printLine(complaintFor(error));
  }
}

}  // namespace

void del(Services& services, const Words& words) {
  if (!checkWordCount(services, words, 2, 2)) return;
  const std::string& pattern = words[1];
  FolderAndName parts = splitFolder(pattern);

  if (!hasWildcard(parts.name)) {
    if (parts.name.empty() || !services.files.exists(pattern)) {
      services.screen.printLine("File not found");
      return;
    }
    deleteFile(services, pattern, pattern);
    return;
  }

  std::vector<DirEntry> matches = matchingEntries(services.files, parts.folder, parts.name, EntryKinds::FilesOnly);
  if (matches.empty()) {
    services.screen.printLine("File not found");
    return;
  }
  for (const DirEntry& entry : matches)
    deleteFile(services, inFolder(parts.folder, entry.hostName), parts.folder + entry.shortName);
}

}  // namespace dos::commands
