// Character conversion: the first processing stage. The optimization arrives in the Windows Greek
// character set (Windows-1253); the suite works in code page 737.
#pragma once

#include <string>

#include "common/folders.h"

namespace kestul {

// Replaces every byte of `line` by its code page 737 counterpart; the line keeps its length. Each byte
// is looked up once in the line as it was, so a byte that the table produces is never converted
// again. The 67 Greek letters of Windows-1253 are mapped (Ϊ and Ϋ lose their dialytika), the double
// quote becomes a blank, and every other byte (ASCII, control bytes, ΐ C0h, ΰ E0h, the accent marks)
// passes unchanged.
void convertCharset(std::string& line);

// tmpDir + "simia00.tmp" -> tmpDir + "simia01.tmp": every line of the export, read whole (commas and
// quotes are ordinary bytes), converted, and written as a text record of one field, so that the next
// stage reads it back as one field. simia01.tmp is created or emptied; an empty simia00.tmp gives an
// empty simia01.tmp.
// Errors: a missing simia00.tmp is "File not found" (simia01.tmp is then not touched); a full disk
// "Disk full". Nothing is cleaned up.
void convertOptimizationFile(const suite::Installation& site);

}  // namespace kestul
