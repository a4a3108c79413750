// dir: the folder listing in MS-DOS's layout.
//
//   (empty line)
//    Volume in drive C has no label
//    Volume Serial Number is 1E2F-3A4B
//    Directory of C:\ABC\_DAT
//   (empty line)
//   OPTIM1   TXT        12,345 12-24-26  10:30a
//   _DWG            <DIR>      01-02-26   9:05p
//   ZERO     txt   <DEVICE>    01-02-26  12:00a
//   LOST     png   <BROKEN>    01-01-70  12:00a
//           4 file(s)         12,345 bytes
//                                  0 bytes free
//
// Entries stand in the folder's own order. When nothing matches, "File not found" follows the header
// and there is no summary. Only file lines carry a capital extension in columns 10-12: every header
// and summary line has a lower-case letter or a blank there, and so has every entry that is no file
// (a FIFO, a device or a socket: <DEVICE>; a link to nothing: <BROKEN>; links in a circle: <LOOP>),
// so a reader looking for "TXT" there never takes one of them.
#include <cstdio>
#include <ctime>

#include "platform/dos/command/commands.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/short_name.h"

namespace dos::commands {

namespace {

// The file system tells nothing of the free space; the line keeps its place with 0.
constexpr uint64_t kFreeBytesShown = 0;

std::tm localTime(std::time_t time) {
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &time);
#else
  localtime_r(&time, &parts);
#endif
  return parts;
}

// The size column of an entry: its size, "<DIR>" for a folder as DOS shows it, and a word of its own
// for an entry that is no file (a FIFO, a device or a socket; a link to nothing; links in a circle).
std::string sizeColumn(const DirEntry& entry) {
  switch (entry.kind) {
    case EntryKind::Regular: return withThousands(entry.size);
    case EntryKind::Folder: return "    <DIR>     ";
    case EntryKind::Other: return "   <DEVICE>   ";
    case EntryKind::Dangling: return "   <BROKEN>   ";
    case EntryKind::Loop: return "    <LOOP>    ";
  }
  return "";
}

std::string entryLine(const DirEntry& entry) {
  NameParts name = splitShortName(entry.shortName);
  // An entry that is no file shows its extension in small letters, so that a reader looking for the
  // files of an extension in columns 10-12 ("TXT") never takes it, as none takes a folder.
  if (entry.kind != EntryKind::Regular && entry.kind != EntryKind::Folder)
    for (char& c : name.extension) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  std::string size = sizeColumn(entry);
  std::tm when = localTime(entry.modified);
  int hour12 = when.tm_hour % 12 == 0 ? 12 : when.tm_hour % 12;
  char date[40];
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", when.tm_mon + 1, when.tm_mday, (when.tm_year % 100 + 100) % 100);
  char time[40];
  std::snprintf(time, sizeof time, "%d:%02d%c", hour12, when.tm_min, when.tm_hour < 12 ? 'a' : 'p');
  char line[160];
  std::snprintf(line, sizeof line, "%-8.8s %-3.3s%14s %s  %6s", name.name.c_str(), name.extension.c_str(),
                size.c_str(), date, time);
  return line;
}

// The folder as DOS names it in the header: in capitals, without the separator that ends it, except
// for the root of a drive ("A:\").
std::string shownFolder(const std::string& folder) {
  std::string shown = upperCase(folder);
  if (shown.size() == 2 && shown[1] == ':') return shown + "\\";
  bool driveRoot = shown.size() == 3 && shown[1] == ':';
  while (shown.size() > 1 && !driveRoot && (shown.back() == '\\' || shown.back() == '/')) shown.pop_back();
  return shown.empty() ? "." : shown;
}

bool namesFolder(FileSystem& files, const std::string& path) {
  try {
    return files.isFolder(path);
  } catch (const Error&) {
    return false;
  }
}

std::vector<std::string> listing(FileSystem& files, const std::string& listed) {
  FolderAndName parts = splitFolder(listed);
  std::string folder = parts.folder;
  std::string pattern = parts.name;
  if (pattern.empty()) {
    pattern = "*.*";
  } else if (!hasWildcard(pattern) && namesFolder(files, listed)) {
    folder = listed;
    pattern = "*.*";
  } else if (pattern.find('.') == std::string::npos) {
    pattern += ".*";  // dir, unlike del, takes "sorpa*" as "sorpa*.*"
  }

  char drive = parseDosPath(listed).drive;
  std::vector<std::string> lines = {
      "",
      std::string(" Volume in drive ") + (drive != 0 ? drive : 'C') + " has no label",
      " Volume Serial Number is 1E2F-3A4B",
      " Directory of " + shownFolder(folder),
      "",
  };
  std::vector<DirEntry> entries = matchingEntries(files, folder, pattern, EntryKinds::FilesAndFolders);
  if (entries.empty()) {
    lines.push_back("File not found");
    return lines;
  }
  uint64_t bytes = 0;
  for (const DirEntry& entry : entries) {
    lines.push_back(entryLine(entry));
    bytes += entry.size;
  }
  char summary[96];
  std::snprintf(summary, sizeof summary, "%15s bytes", withThousands(bytes).c_str());
  lines.push_back(countLine(entries.size(), " file(s)" + std::string(summary)));
  std::snprintf(summary, sizeof summary, "%32s bytes free", withThousands(kFreeBytesShown).c_str());
  lines.push_back(summary);
  return lines;
}

}  // namespace

void dir(Services& services, const Words& words) {
  std::string listed;
  std::string target;
  bool redirected = false;
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i] == ">") {
      if (i + 1 == words.size()) {
        services.screen.printLine("Syntax error");
        return;
      }
      target = words[++i];
      redirected = true;
    } else if (listed.empty()) {
      listed = words[i];
    } else {
      services.screen.printLine("Too many parameters - " + words[i]);
      return;
    }
  }

  // The redirection creates the file before the command runs, as DOS's does: it exists even when
  // the folder cannot be listed.
  std::unique_ptr<OutputFile> out;
  if (redirected) out = services.files.openOutput(target, OpenMode::Output);
  std::vector<std::string> lines = listing(services.files, listed);
  if (!out) {
    for (const std::string& line : lines) services.screen.printLine(line);
    return;
  }
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  out->write(bytes);
  out->close();
}

}  // namespace dos::commands
