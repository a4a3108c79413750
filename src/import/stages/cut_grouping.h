// Cut grouping: the fourth processing stage. A group is a run of consecutive cut records that agree
// in fields 10, 11 and 13 (running bar number, profile, colour); a run that agrees in fields 11 and 13
// alone numbers its groups from 1.
#pragma once

#include "common/folders.h"

namespace kestul {

// tmpDir + "simia03.tmp" -> tmpDir + "simia05.tmp", field 10 replaced by the cut group number and
// every other field as read. The first group of each run of records that agree in fields 11 and 13 is
// "   1"; each further group of that run is the group before it plus the count in field 29 of that
// group's first record. The number is held in single precision and written as the last four bytes of
// four blanks and its number text ("   1", "  12", 10001 gives "0001").
//
// An empty simia03.tmp gives an empty simia05.tmp. Errors: a missing simia03.tmp is "File not found";
// a file that ends inside a record "Input past end of file"; a count beyond single precision
// "Overflow"; a full disk "Disk full".
void groupCuts(const suite::Installation& site);

}  // namespace kestul
