#include "common/folders.h"

#include "common/installation_files.h"
#include "common/text_record.h"

namespace suite {

Folders foldersUnder(const std::string& installDir) {
  Folders folders;
  folders.installDir = installDir;
  folders.datDir = installDir + "_dat\\";
  folders.tmpDir = installDir + "_tmp\\";
  folders.dwgDir = installDir + "_dwg\\";
  folders.velDir = installDir + "_vel\\";
  return folders;
}

std::string withoutTrailingSeparator(const std::string& folder) {
  return folder.empty() ? folder : folder.substr(0, folder.size() - 1);
}

Folders loadFolders(dos::FileSystem& files) {
  TextReader pathFile = TextReader::open(files, file::kPathFile);
  return foldersUnder(pathFile.readField());
}

}  // namespace suite
