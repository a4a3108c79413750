// The columns of an archive export: what each of the 33 fields is called, and what kind of value it
// holds for a spreadsheet. The CSV and the workbook take both from here.
//
// The kinds follow the cut record's format note (src/common/cut_record.md):
//   - lengths: the two-decimal fields 16, 17, 19 and 23, and field 32 (the copy of 17);
//   - whole numbers: the counts (fields 8 and 29) and the plain numbers (fields 20 and 21);
//   - the job date: field 4, day/month/year as the exports write it ("11/01/22");
//   - everything else is text, the codes included (" 001", "   1", "  4711" keep their blanks).
// A field of a number or date kind whose text is not such a value stays the text it is.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive_csv/archive_reader.h"
#include "common/cut_record.h"

namespace archive_tools {

using ColumnNames = std::array<std::string, suite::kCutRecordFields>;

// The plain CSV's column names: those of the fields the processing knows ("job", "cut_length", ...),
// "f04" and so on for the others.
const ColumnNames& csvColumnNames();
// The spreadsheets' column names, one for every field in words ("job", "job date", "cut code", ...),
// for the --excel CSV and the workbook alike.
const ColumnNames& spreadsheetColumnNames();

enum class ColumnKind {
  Text,
  Length,  // a number with two decimals
  Whole,   // a count or plain number
  Date,
};
ColumnKind columnKind(int fieldNumber);

// The value of a number text: blanks around it, a sign, digits with at most one decimal point
// ("  1.50", ".45", "-3", "12."). Anything else (an empty text, "1,5", "1e3", "x") is no number.
std::optional<double> numberOf(std::string_view text);

// The number text as a spreadsheet with the decimal comma reads it: without the blanks around it,
// ',' for '.', and a zero before a leading comma ("  1.50" -> "1,50", ".45" -> "0,45"). A text that
// is no number is given back as it is.
std::string withDecimalComma(std::string_view text);

struct CalendarDate {
  int year;
  int month;
  int day;
  bool operator==(const CalendarDate&) const = default;
};

// The date of a day/month/year text, blanks around it allowed: one or two digits for the day and the
// month, two or four for the year, '/', '.' or '-' between them (the same twice), a day the month
// has. A two-digit year is 2000-2079 for 00-79 and 1980-1999 for 80-99 (no MS-DOS date is earlier).
std::optional<CalendarDate> dateOf(std::string_view text);

// What an export did with the archive: the whole records written, and how the data ended.
struct ExportOutcome {
  int64_t records = 0;                  // complete records written
  RecordRead ending = RecordRead::End;  // End, or Incomplete when the data ended inside a record
  int64_t brokenRecord = 0;             // the number of the incomplete record
  int fieldsRead = 0;                   // how many of its fields were there
};

}  // namespace archive_tools
