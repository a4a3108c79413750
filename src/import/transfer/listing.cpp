#include "import/transfer/listing.h"

#include <memory>
#include <string_view>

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

// Columns 13-26 of a listing line hold a file's size, or a word in angle brackets for an entry that is
// no file: "<DIR>" for a folder, and the kinds below.
std::string sizeColumn(const std::string& line) { return suite::trim(suite::midPart(line, 13, 14)); }
bool isNoFileLine(const std::string& line) {
  const std::string size = sizeColumn(line);
  return !size.empty() && size.front() == '<';
}

std::optional<dos::EntryKind> notAFileKind(const std::string& line) {
  const std::string size = sizeColumn(line);
  if (size == "<DEVICE>") return dos::EntryKind::Other;
  if (size == "<BROKEN>") return dos::EntryKind::Dangling;
  if (size == "<LOOP>") return dos::EntryKind::Loop;
  return std::nullopt;
}

// The entry a listing line names: the folder as given and its short name ("A:\ZERO.TXT").
std::string entryPath(const std::string& folder, const std::string& line) {
  const std::string name = suite::trim(suite::leftPart(line, 8));
  const std::string extension = suite::trim(suite::midPart(line, 10, 3));
  return folder + name + (extension.empty() ? "" : "." + suite::upperCase(extension));
}

// A whole listing ends with its summary, or with "File not found" when nothing matched; one that
// ends otherwise was cut short as it was written.
bool isLastLineOfAListing(const std::string& line) {
  constexpr std::string_view kFree = " bytes free";
  return line == "File not found" ||
         (line.size() >= kFree.size() && line.compare(line.size() - kFree.size(), kFree.size(), kFree) == 0);
}

// The listing command only complains on the screen when it cannot write its file whole. Writing to the
// file once more here (more than a listing, and flushed) brings out the error itself with the file's
// name: a full disk, a failing one.
[[noreturn]] void listingNotWrittenWhole(dos::FileSystem& files, const std::string& listFile) {
  try {
    std::unique_ptr<dos::OutputFile> probe = files.openOutput(listFile, dos::OpenMode::Output);
    probe->write(std::string(size_t{1} << 16, ' '));
    probe->sync();
    probe->close();
  } catch (const dos::Error& error) {
    throw dos::Error(error.code(), error.path(), kNotWritten);
  }
  throw dos::Error(dos::ErrorCode::DeviceIoError, listFile, "the folder listing could not be written whole");
}

// DOS's dir lists a folder it cannot read as it lists an empty one. A folder that is there is read once
// more here, so that what stops the program is the real cause: no permission, an I/O error. A folder
// that is not there (a stick pulled) is left to the caller, as an empty one.
void requireReadable(dos::FileSystem& files, const std::string& folder) {
  try {
    files.list(folder);
  } catch (const dos::Error& error) {
    if (error.code() == dos::ErrorCode::PathNotFound) return;
    throw dos::Error(error.code(), folder, "the folder cannot be read" +
                                               (error.detail().empty() ? std::string() : ": " + error.detail()));
  }
}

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

Listed findListedFile(const Context& context, const std::string& folder, const std::string& pattern,
                      const std::string& extension, const std::function<bool(const std::string& line)>& accept) {
  const std::string listFile = suite::listingFile(context.folders());
  removeOldListing(context.files(), listFile);
  suite::runCommand(context.system.shell, suite::listingCommand(folder + pattern, listFile));
  if (!context.files().exists(listFile)) listingNotWritten(context.files(), listFile);
  Listed listed;
  std::string last;
  {
    suite::TextReader listing = suite::TextReader::open(context.files(), listFile);
    while (!listing.atEnd()) {
      last = listing.readLine();
      if (std::optional<dos::EntryKind> kind = notAFileKind(last)) {
        listed.notFiles.push_back({entryPath(folder, last), *kind});
        continue;
      }
      if (listed.line || suite::midPart(last, 10, 3) != extension || isNoFileLine(last)) continue;
      if (!accept || accept(last)) listed.line = last;
    }
  }
  if (!isLastLineOfAListing(last)) listingNotWrittenWhole(context.files(), listFile);
  if (!listed.line) requireReadable(context.files(), folder);
  return listed;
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
