#include "common/folders.h"

#include "common/text_record.h"

namespace suite {

Folders loadFolders(dos::FileSystem& files) {
  Folders folders;
  {
    TextReader pathFile = TextReader::open(files, "path.dat");
    folders.installDir = pathFile.readField();
  }
  folders.datDir = folders.installDir + "_dat\\";
  folders.tmpDir = folders.installDir + "_tmp\\";
  folders.dwgDir = folders.installDir + "_dwg\\";
  folders.velDir = folders.installDir + "_vel\\";
  return folders;
}

}  // namespace suite
