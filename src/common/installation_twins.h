// Letter-case twins: an installation folder or file that exists under two names differing only in
// letter case (_DAT and _dat, PARAMBAS.DAT and parambas.dat), as a copy from MS-DOS in capitals and an
// install in small letters leave it on a host that tells letter case apart. The programs would find
// the name as they write it and work on the one twin, an MS-DOS program of the suite on the other, so
// neither program starts on such an installation.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/folders.h"
#include "platform/dos/files.h"

namespace suite {

// The pairs of host paths that are twins, in this order: path.dat in the working folder (the one
// place it is read; its host paths are then relative to it); in the installation folder its four
// folders, the suite's programs and the import program's own files; every entry of _dat and _vel; every entry of _tmp but the drawings being converted (*.bmp,
// *.png). Other files of the installation folder and the drawings in _dwg are the workshop's own and
// are not looked at. A name there three times gives two pairs, each with the first. A folder that is
// missing or cannot be listed has no twins here (the run meets it on its own terms). Nothing changes.
// `workingFolder` is the working folder's DOS path with its closing separator, "" for the current one.
std::vector<std::pair<std::string, std::string>> findLetterCaseTwins(dos::FileSystem& files, const Folders& folders,
                                                                     const std::string& workingFolder = "");

// Stops with "File already exists" naming the first twin, and every pair in the detail, when
// findLetterCaseTwins finds any; the programs call it right after path.dat is read, before the lock
// or anything else is written.
void refuseLetterCaseTwins(dos::FileSystem& files, const Folders& folders, const std::string& workingFolder = "");

}  // namespace suite
