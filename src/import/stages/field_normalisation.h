// Field normalisation: the second processing stage. Every line of the optimization export, a line of
// fixed columns, is cut into the 33 fields of a cut record (see common/cut_record.md), trimmed,
// aligned and reformatted.
#pragma once

#include <string>
#include <string_view>

#include "common/cut_record.h"
#include "common/folders.h"

namespace kestul {

// tmpDir + "simia01.tmp" -> tmpDir + "simia02.tmp". Each line of simia01.tmp is read as one field (the
// whole export line, commas included) and becomes one cut record, whatever it holds: columns beyond
// the end of a short line are empty, number columns that hold no number count as 0. simia02.tmp is
// created or emptied; an empty simia01.tmp gives an empty simia02.tmp. One line and one record are
// held at a time.
// Errors: a missing simia01.tmp is "File not found"; a full disk "Disk full".
void normaliseFields(const suite::Installation& site);

// A number with two decimals, digits beyond the second cut off: "12.34", "1.50", ".45", "0.00". The
// value times 100 is rounded to single precision before it is cut, so that 0.29 gives ".29"; values
// below 1 have no zero in front of the point, zero itself gives "0.00", a negative value loses its
// sign. A value whose hundredfold lies beyond single precision is "Overflow".
std::string twoDecimals(std::string_view text);

// What a number column of the export becomes: the number text of its numeric value (fields 20 and
// 21, `hundredths` false), or the two-decimal text of its value divided by 100 (fields 16, 17, 19 and
// 23). A column of digits with blanks and a sign at most, as nearly every export holds, is converted
// by integer arithmetic to the same text; any other by the number rules themselves.
std::string numberColumn(std::string_view columns, bool hundredths);

// The orientation words of field 15, in code page 737.
const std::string& horizontalWord();  // ΟΡΙΖΟΝΤΙΟ
const std::string& verticalWord();    // ΚΑΘΕΤΟ

}  // namespace kestul
