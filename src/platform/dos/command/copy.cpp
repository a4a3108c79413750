// copy: one file, or every file matching a pattern, byte for byte into a folder or onto a file name.
//
// A file already standing at the destination is replaced without a question, in one step. The copy
// keeps the source's permission bits on POSIX. Into a folder, the copy takes the source's host name
// when that fits 8.3 and its short alias otherwise. A copy that fails half-way (disk full,
// write-protected) leaves no partial file behind, says why, and the others go on. Each copy is written
// beside its destination (NAME.$$$) and moved into place once it is on the disk, its folder flushed
// after the move, so that the destination's name never holds a partial copy and a power cut keeps the
// copy under it; only a working copy (Command::flushed false) that replaces nothing is written in
// place and not waited for. With a pattern, each copied file is named on the screen; a count closes
// the output.
//
// A pattern copied onto one file name (not a folder) copies each match over the last, so the file
// ends as a copy of the last match; DOS would join them, which nothing here asks for.
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/dos/command/commands.h"
#include "platform/dos/copy_contents.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/error.h"
#include "platform/dos/short_name.h"

namespace dos::commands {

namespace {

// The copy that replaces an existing file is written under its name and this ending first.
constexpr std::string_view kBesideSuffix = ".$$$";

struct Source {
  std::string path;   // DOS path to open
  std::string shown;  // the name as the screen shows it
  std::string nameInFolder;
};

std::string nameInFolder(const DirEntry& entry) {
  return fitsShortName(entry.hostName) ? entry.hostName : entry.shortName;
}

std::string lastComponent(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::vector<Source> patternSources(FileSystem& files, const std::string& folder, std::string_view pattern) {
  std::vector<Source> sources;
  for (const DirEntry& entry : matchingEntries(files, folder, pattern, EntryKinds::FilesOnly))
    sources.push_back({inFolder(folder, entry.hostName), folder + entry.shortName, nameInFolder(entry)});
  return sources;
}

// The one file a path without wildcards names, under the host name it resolves to.
std::vector<Source> singleSource(FileSystem& files, const std::string& path) {
  if (!files.exists(path)) return {};
  FolderAndName parts = splitFolder(path);
  std::string hostName = lastComponent(files.hostPath(path));
  std::vector<DirEntry> entries;
  try {
    entries = files.list(parts.folder);
  } catch (const Error&) {
  }
  for (const DirEntry& entry : entries)
    if (entry.hostName == hostName) return {{path, path, nameInFolder(entry)}};
  return {{path, path, upperCase(parts.name)}};
}

#ifndef _WIN32
// The copy gets the source's permission bits, so that a program copied stays a program (the upgrade
// installs the import program so). Only a file of the host's own file system has any.
void keepPermissions(Services& services, const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::perms perms = std::filesystem::status(services.files.hostPath(from), error).permissions();
  if (!error) std::filesystem::permissions(services.files.hostPath(to), perms, error);
}
#else
void keepPermissions(Services&, const std::string&, const std::string&) {}
#endif

// Copies one file; prints the complaint and returns false when it fails. The copy is written beside
// the destination and moved into place (replace flushes it first and the folder after), so that the
// name holds its old contents, or none, or the whole new copy at every instant, also across a power
// cut (and a running program replaced so keeps running from its old file). The callers delete
// originals once their copies stand (the stick's drawings, the export whose copy is the history's
// newest).
bool copyFile(Services& services, const std::string& from, const std::string& to) {
  std::unique_ptr<OutputFile> out;
  std::string written = to;
  try {
    if (services.files.hostPath(from) == services.files.hostPath(to)) {
      services.screen.printLine("File cannot be copied onto itself");
      return false;
    }
    // A source that is no regular file (a FIFO, a device) is never read: it could wait, or never end.
    std::unique_ptr<InputFile> in = services.files.openRegularFile(from);
    // A working copy is not waited for: its original stays where it is until the program is done with it.
    if (services.flushWrites || services.files.exists(to)) written = to + std::string(kBesideSuffix);
    out = services.files.openOutput(written, OpenMode::Output);
    copyContents(*in, *out);
    out->close();
    out.reset();
    keepPermissions(services, from, written);
    if (written != to) services.files.replace(written, to);
    return true;
  } catch (const Error& error) {
    if (out || written != to) {
      // Only a file this copy opened (and so emptied) is removed; a destination it could not open, or
      // one it was writing beside, is left as it was.
      out.reset();
      try {
        if (services.files.exists(written)) services.files.remove(written);
      } catch (const Error&) {
      }
    }
    // The copy written beside is named by its destination, the file the command was to make.
    services.screen.printLine(complaintFor(error.path() == written ? Error(error.code(), to, error.detail()) : error));
    return false;
  }
}

}  // namespace

void copy(Services& services, const Words& words) {
  if (!checkWordCount(services, words, 2, 3)) return;
  const std::string& source = words[1];
  const std::string destination = words.size() > 2 ? words[2] : "";

  FolderAndName parts = splitFolder(source);
  bool showNames = hasWildcard(parts.name);
  std::vector<Source> sources;
  if (showNames) {
    sources = patternSources(services.files, parts.folder, parts.name);
  } else if (services.files.isFolder(source)) {
    // A folder as the source stands for all its files.
    std::string folder = inFolder(source, "");
    sources = patternSources(services.files, folder, "*.*");
    showNames = true;
  } else {
    sources = singleSource(services.files, source);
  }
  if (sources.empty()) {
    services.screen.printLine("File not found - " + displayPath(source));
    services.screen.printLine(countLine(0, " file(s) copied"));
    return;
  }

  bool intoFolder = destination.empty() || services.files.isFolder(destination);
  uint64_t copied = 0;
  for (const Source& file : sources) {
    if (showNames) services.screen.printLine(displayPath(file.shown));
    std::string target = intoFolder ? inFolder(destination, file.nameInFolder) : destination;
    if (copyFile(services, file.path, target)) ++copied;
  }
  services.screen.printLine(countLine(copied, " file(s) copied"));
}

}  // namespace dos::commands
