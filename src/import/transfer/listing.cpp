#include "import/transfer/listing.h"

#include "common/dos_command_lines.h"
#include "common/installation_files.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "common/text_helpers.h"
#include "common/text_record.h"
#include "platform/dos/error.h"

namespace kestul {

namespace {

constexpr const char* kNotWritten = "the folder listing could not be written";

// Columns 13-26 of a listing line hold a file's size, or "<DIR>" for a folder.
bool isFolderLine(const std::string& line) { return suite::trim(suite::midPart(line, 13, 14)) == "<DIR>"; }

// The listing command only complains on the screen when it cannot write its file. Writing it once
// more here brings out the error itself (a read-only folder, a full disk) with the file's name.
[[noreturn]] void listingNotWritten(dos::FileSystem& files, const std::string& listFile) {
  try {
    files.openOutput(listFile, dos::OpenMode::Output)->close();
  } catch (const dos::Error& error) {
    throw dos::Error(error.code(), error.path(), kNotWritten);
  }
  throw dos::Error(dos::ErrorCode::DeviceIoError, listFile, kNotWritten);
}

void removeOldListing(dos::FileSystem& files, const std::string& listFile) {
  try {
    files.remove(listFile);
  } catch (const dos::Error& error) {
    if (error.code() != dos::ErrorCode::FileNotFound) throw dos::Error(error.code(), error.path(), kNotWritten);
  }
}

}  // namespace

std::optional<std::string> findListedFile(const Context& context, const std::string& folder,
                                          const std::string& pattern, const std::string& extension) {
  const std::string listFile = suite::listingFile(context.folders());
  removeOldListing(context.files(), listFile);
  suite::runCommand(context.system.shell, suite::listingCommand(folder + pattern, listFile));
  if (!context.files().exists(listFile)) listingNotWritten(context.files(), listFile);
  suite::TextReader listing = suite::TextReader::open(context.files(), listFile);
  while (!listing.atEnd()) {
    std::string line = listing.readLine();
    if (suite::midPart(line, 10, 3) == extension && !isFolderLine(line)) return line;
  }
  return std::nullopt;
}

std::string stickFolder(const Context& context) {
  const std::string folder = suite::getParam(context.site, suite::param::kStickFolder).value_or("");
  if (folder.empty()) {
    const std::string file = suite::parameterFile(context.folders());
    // A file of LF lines reads as records whose keys hold the line ends: none is found.
    const std::string lineEnds = suite::lineEndDetail(context.files(), file);
    throw dos::Error(dos::ErrorCode::PathNotFound, file,
                     "the stick folder, parameter \"" + std::string(suite::param::kStickFolder) +
                         "\", is empty or missing" + (lineEnds.empty() ? "" : "; " + lineEnds));
  }
  return folder;
}

std::string reachableStickFolder(const Context& context) {
  std::string folder = stickFolder(context);
  bool reachable = false;
  try {
    reachable = context.files().isFolder(folder);
  } catch (const dos::Error&) {
    // A drive letter without its DOS_DRIVE_X.
  }
  if (!reachable)
    throw dos::Error(dos::ErrorCode::PathNotFound, folder,
                     "the stick folder \"" + std::string(suite::param::kStickFolder) +
                         "\" cannot be reached: the stick may not be in");
  return folder;
}

}  // namespace kestul
