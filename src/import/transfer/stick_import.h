// Taking the next optimization export file from the stick.
#pragma once

#include "import/context.h"

namespace kestul {

// Lists the stick's .txt files; the first in the listing's order is copied to tmpDir + "simia00.tmp",
// its name (trimmed, + ".txt") stored under "arxnam", and the history "01.vel" to "10.vel" in velDir
// moved on by one with the new file as "10.vel". Returns true when a file was listed, false when none
// was (then nothing but lista.dat changes). The commands' outcomes are not examined: a copy-in that
// left no simia00.tmp (a stick pulled, a full disk) shows when the conversion cannot open it, and the
// program stops with the stick file still on the stick.
bool importFromStick(const Context& context);

}  // namespace kestul
