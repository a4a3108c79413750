// The cut archive as CSV: a header row and one row per record, texts in UTF-8.
//
// Rows follow RFC 4180: fields separated by commas, a field that holds the separator, a double quote,
// CR or LF is put in double quotes with every double quote in it doubled, rows end with CR LF. The texts
// are not changed otherwise: blanks stay where they are (" 001" keeps its blank); only the number
// columns of the spreadsheet form below are written anew.
//
// Two forms: the plain CSV for scripts (commas, short column names that stay as they are), and the
// spreadsheet form that Excel in a Greek locale opens directly by a double click: a UTF-8 byte-order
// mark first (without it the Greek texts come out garbled), ';' between the fields (a Greek locale
// takes ',' as the decimal sign and ';' as the list separator), the lengths and counts with the
// decimal comma and without blanks around them ("1,50"), so that the spreadsheet reads them as
// numbers, and every column named in words as the cut record's format note (src/common/cut_record.md)
// describes the field.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "archive_csv/archive_columns.h"
#include "archive_csv/archive_reader.h"

namespace archive_tools {

struct CsvForm {
  char separator;
  bool byteOrderMark;
  const ColumnNames& names;
  bool decimalComma;  // the number columns as withDecimalComma gives them
};
const CsvForm& plainCsv();
const CsvForm& spreadsheetCsv();

std::string csvField(std::string_view text, char separator = ',');
// The fields joined into one row, CR LF at its end.
std::string csvRow(std::span<const std::string> fields, char separator = ',');

using CsvOutcome = ExportOutcome;

// Writes the byte-order mark of the form if it has one, the header, then one row per complete record
// as it is read, each field turned from code page 737 into UTF-8 (and the number columns given the
// decimal comma where the form asks for it); stops at the end of the archive or
// at an incomplete record, which is not written. The caller checks the stream for write errors.
CsvOutcome writeArchiveCsv(ArchiveReader& archive, std::ostream& out, const CsvForm& form = plainCsv());

}  // namespace archive_tools
