// Bar codes: the sixth processing stage. The bars of one optimization are numbered from 1; a bar
// changes wherever a record differs from the record that opened the current bar in any of fields 10,
// 11, 28, 13, 14 and 23 (cut group, profile, stock bar, colour, colour name, bar length).
#pragma once

#include "common/folders.h"

namespace kestul {

// Rewrites tmpDir + "simia06.tmp" with field 9 set to the bar code ("1", "2", ... in plain digits) and
// every other field as read. The first record is read once to take the first bar's key, then the file
// is read again from its start into tmpDir + "simia07.tmp"; simia06.tmp is then removed and
// simia07.tmp renamed to simia06.tmp, so that afterwards no simia07.tmp is left.
//
// Errors: a missing simia06.tmp is "File not found"; an empty one is "Input past end of file" before
// simia07.tmp is created, and one that ends inside a record "Input past end of file" with simia06.tmp
// still in place; a full disk "Disk full". Nothing is cleaned up.
void codeBars(const suite::Installation& site);

}  // namespace kestul
