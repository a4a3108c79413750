// The cut archive as CSV: a header row and one row per record, texts in UTF-8.
//
// Rows follow RFC 4180: fields separated by commas, a field that holds the separator, a double quote,
// CR or LF is put in double quotes with every double quote in it doubled, rows end with CR LF. Nothing
// else is changed: blanks stay where they are (" 001" keeps its blank).
//
// Two forms: the plain CSV for scripts (commas, short column names that stay as they are), and the
// spreadsheet form that Excel in a Greek locale opens directly by a double click: a UTF-8 byte-order
// mark first (without it the Greek texts come out garbled), ';' between the fields (a Greek locale
// takes ',' as the decimal sign and ';' as the list separator) and every column named in words as the
// cut record's format note (src/common/cut_record.md) describes the field.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "archive_csv/archive_reader.h"
#include "common/cut_record.h"

namespace archive_tools {

using ColumnNames = std::array<std::string, suite::kCutRecordFields>;

// The plain CSV's column names: those of the fields the processing knows ("job", "cut_length", ...),
// "f04" and so on for the others.
const ColumnNames& csvColumnNames();
// The spreadsheet's column names, one for every field ("job", "export columns 53-60", "cut code", ...).
const ColumnNames& spreadsheetColumnNames();

struct CsvForm {
  char separator;
  bool byteOrderMark;
  const ColumnNames& names;
};
const CsvForm& plainCsv();
const CsvForm& spreadsheetCsv();

std::string csvField(std::string_view text, char separator = ',');
// The fields joined into one row, CR LF at its end.
std::string csvRow(std::span<const std::string> fields, char separator = ',');

struct CsvOutcome {
  int64_t records = 0;                  // complete records written
  RecordRead ending = RecordRead::End;  // End, or Incomplete when the data ended inside a record
  int64_t brokenRecord = 0;             // the number of the incomplete record
  int fieldsRead = 0;                   // how many of its fields were there
};

// Writes the byte-order mark of the form if it has one, the header, then one row per complete record
// as it is read, each field turned from code page 737 into UTF-8; stops at the end of the archive or
// at an incomplete record, which is not written. The caller checks the stream for write errors.
CsvOutcome writeArchiveCsv(ArchiveReader& archive, std::ostream& out, const CsvForm& form = plainCsv());

}  // namespace archive_tools
