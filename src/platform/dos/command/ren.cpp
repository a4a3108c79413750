// ren: gives a file a new name in its own folder.
//
// The new name is a bare name; the file stays where it is. A missing file, or a new name that is
// taken already, leaves "Duplicate file name or file not found" and changes nothing. Folders are not
// renamed, and wildcards are taken literally.
#include "platform/dos/command/commands.h"
#include "platform/dos/dos_path.h"

namespace dos::commands {

void ren(Services& services, const Words& words) {
  if (!checkWordCount(services, words, 3, 3)) return;
  const std::string& path = words[1];
  const std::string& newName = words[2];
  constexpr std::string_view kRefused = "Duplicate file name or file not found";

  if (newName.empty() || newName.find_first_of("\\/:") != std::string::npos) {
    services.screen.printLine("Invalid parameter");
    return;
  }
  if (!services.files.exists(path)) {
    services.screen.printLine(kRefused);
    return;
  }
  try {
    services.files.rename(path, splitFolder(path).folder + newName);
  } catch (const Error& error) {
    if (error.code() == ErrorCode::FileNotFound || error.code() == ErrorCode::FileAlreadyExists)
      services.screen.printLine(kRefused);
    else
      services.screen.printLine(complaintFor(error));
  }
}

}  // namespace dos::commands
