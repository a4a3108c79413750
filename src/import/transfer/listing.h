// The folder listing lista.dat and the search in it, shared by the stick import and the drawings.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "import/context.h"
#include "platform/dos/files.h"

namespace kestul {

// An entry of the stick that is no file (dos::EntryKind: a FIFO, a device or a socket; a link to
// nothing; links in a circle), which is never taken, as its listing line shows it.
struct NotAFile {
  std::string path;  // the folder as given + its short name ("A:\ZERO.TXT")
  dos::EntryKind kind = dos::EntryKind::Other;
  friend bool operator==(const NotAFile&, const NotAFile&) = default;
};

// What a listing held for a search.
struct Listed {
  std::optional<std::string> line;  // the first file line of the extension that was accepted
  std::vector<NotAFile> notFiles;   // every entry of the listing that is no file, in its order
};

// Runs "dir " + folder + pattern + " > " + datDir + "lista.dat", then reads lista.dat line by line
// from the start and returns the first file line whose columns 10-12 equal `extension` exactly
// (capital letters) and that `accept` takes (every one when there is no `accept`), or nothing. A line
// shorter than twelve characters never matches, and neither does a folder's line ("<DIR>" where a
// file's size stands) or that of any other entry that is no file (<DEVICE>, <BROKEN>, <LOOP>, its
// extension in small letters): a folder named X.TXT is not an export, nor is a FIFO or a link to a
// device. The old listing is removed first, so that an old one is never read for a new one.
//
// A listing is no empty folder unless it says so: one that could not be written (a read-only _dat), or
// not written whole (a full or failing disk), stops the program naming lista.dat and the real cause,
// and so does a folder that is there but cannot be read (no permission, an I/O error), naming it.
Listed findListedFile(const Context& context, const std::string& folder, const std::string& pattern,
                      const std::string& extension, const std::function<bool(const std::string& line)>& accept = {});

// The stick folder: the parameter "diefth", to which names and patterns are appended directly.
// An empty or missing value would make every stick command address the current folder, importing
// and then deleting whatever lies there: it is a fatal error ("Path not found") before anything is
// touched.
std::string stickFolder(const Context& context);

// The stick folder, which must be there: a folder that cannot be reached (a drive without its
// DOS_DRIVE_X, a stick that is not in or not mounted, a folder that does not exist) is "Path not
// found" naming it, before anything is touched. DOS's dir would list it as empty, and the import
// would go on as if the stick held nothing.
std::string reachableStickFolder(const Context& context);

}  // namespace kestul
