// Optimization code and length copies: the last processing stage. The optimization draws the next
// code of a three-digit counter stored in the parameter file under "veltis"; every record gets the
// code in field 33 and a copy of its cut length (field 17) in field 32. The result is the finished
// archive records.
#pragma once

#include <string>
#include <string_view>

#include "common/folders.h"

namespace kestul {

// The code that follows a stored "veltis" value: a blank and the last three digits of the value plus
// 1 (" 005" gives " 006", " 999" gives " 000"), except that " 999" is never drawn: " 998" is followed
// by " 001". An empty or non-numeric value gives " 001".
std::string nextOptimizationCode(std::string_view stored);

// "veltis" is set to the next code at once, before any record is read, and stays used up whatever
// happens afterwards (a missing key stays missing, so every optimization then gets " 001"). When any
// record differs from the first in field 1, 2 or 3 the optimization is mixed and the code written to
// the records carries "+" in place of its blank; the stored value keeps its blank.
// tmpDir + "simia06.tmp" is read three times (its first record, the mixed test until the first
// differing record, then all records) and written to tmpDir + "simia07.tmp", created or emptied.
//
// Errors: a missing simia06.tmp or parambas.dat is "File not found"; an empty simia06.tmp, or one that
// ends inside a record, "Input past end of file" (with "veltis" already advanced); a full disk
// "Disk full".
void codeOptimization(const suite::Installation& site);

}  // namespace kestul
