// Bar grouping: the third processing stage. A bar is a run of consecutive cut records that agree in
// fields 10, 11 and 13 (export bar number, profile, colour); nothing is sorted, so a key that comes
// back after another one opens a new bar.
#pragma once

#include "common/folders.h"

namespace kestul {

// tmpDir + "simia02.tmp" -> tmpDir + "simia03.tmp", field 10 replaced by the running bar number and
// every other field as read. The number starts at 1 for the first bar of every call; each further bar
// adds the count in field 29 of its own first record (a count that is no number adds 0). It is held
// in single precision and written as its number text without blanks ("1", "25", "1E+07").
//
// The first record is read once, without an end test, to take the first key; the file is then read
// again from its start. Errors: an empty simia02.tmp is "Input past end of file" and simia03.tmp is
// then not created; a missing one "File not found"; a file that ends inside a record "Input past end
// of file"; a bar number beyond single precision "Overflow"; a full disk "Disk full".
void groupBars(const suite::Installation& site);

}  // namespace kestul
