// Cut codes: the fifth processing stage. Every cut gets a code of its own from a counter that runs on
// across all optimizations, stored in the parameter file under "kodtem".
#pragma once

#include "common/folders.h"

namespace kestul {

// tmpDir + "simia05.tmp" -> tmpDir + "simia06.tmp", field 31 set to the cut code and every other
// field as read. The codes are the stored "kodtem" plus 1, plus 2, ... in file order, in plain digits
// ("1236"); a missing key, or a value that is empty or no number, starts them at 1. "kodtem" is read
// once at the start and set once at the end, after both files are closed, to the last code given;
// a key that is missing stays missing (the parameter file gains no key). An optimization without
// records gives an empty simia06.tmp and leaves "kodtem" as it was.
//
// Errors: a missing simia05.tmp or parambas.dat is "File not found"; a file that ends inside a record
// "Input past end of file"; a stored value or a code beyond 2147483647 "Overflow"; a full disk "Disk
// full". On any of them "kodtem" keeps its old value.
void codeCuts(const suite::Installation& site);

}  // namespace kestul
