// The folder listing lista.dat and the search in it, shared by the stick import and the drawings.
#pragma once

#include <optional>
#include <string>

#include "import/context.h"

namespace kestul {

// Runs "dir " + folder + pattern + " > " + datDir + "lista.dat", then reads lista.dat line by line
// from the start and returns the first line whose columns 10-12 equal `extension` exactly (capital
// letters), or nothing. A line shorter than twelve characters never matches.
std::optional<std::string> findListedFile(const Context& context, const std::string& folder,
                                          const std::string& pattern, const std::string& extension);

// The stick folder: the parameter "diefth", to which names and patterns are appended directly.
// An empty or missing value would make every stick command address the current folder, importing
// and then deleting whatever lies there: it is a fatal error ("Path not found") before anything is
// touched.
std::string stickFolder(const Context& context);

}  // namespace kestul
