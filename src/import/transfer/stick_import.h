// Taking the next optimization export file from the stick.
#pragma once

#include "import/context.h"

namespace kestul {

// Lists the stick's .txt files; the first in the listing's order is copied to tmpDir + "simia00.tmp",
// its name (trimmed, + ".txt") stored under "arxnam", and the history "01.vel" to "10.vel" in velDir
// moved on by one with the new file as "10.vel". Returns true when a file was listed, false when
// none was (then nothing but lista.dat changes). A stick folder that cannot be reached stops the program
// before anything changes ("Path not found"). A copy-in that left no simia00.tmp (a stick pulled, a
// full disk) stops it with the error that made the copy fail, naming its file; the stick file stays
// on the stick and "arxnam" and the history are as they were.
bool importFromStick(const Context& context);

}  // namespace kestul
