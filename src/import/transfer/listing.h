// The folder listing lista.dat and the search in it, shared by the stick import and the drawings.
#pragma once

#include <optional>
#include <string>

#include "import/context.h"

namespace kestul {

// Runs "dir " + folder + pattern + " > " + datDir + "lista.dat", then reads lista.dat line by line
// from the start and returns the first file line whose columns 10-12 equal `extension` exactly
// (capital letters), or nothing. A line shorter than twelve characters never matches, and neither
// does a folder's line ("<DIR>" where a file's size stands): a folder named X.TXT is not an export.
// The old listing is removed first, so that an old one is never read for a new one; a listing that
// could not be written (a read-only _dat) stops the program naming lista.dat and the real cause.
std::optional<std::string> findListedFile(const Context& context, const std::string& folder,
                                          const std::string& pattern, const std::string& extension);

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
