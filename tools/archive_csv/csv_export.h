// The cut archive as CSV: a header row and one row per record, texts in UTF-8.
//
// Rows follow RFC 4180: fields separated by commas, a field that holds a comma, a double quote, CR or
// LF is put in double quotes with every double quote in it doubled, rows end with CR LF. Nothing else
// is changed: blanks stay where they are (" 001" keeps its blank).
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

// The column names: those of the fields the processing knows ("job", "cut_length", ...), "f04" and
// so on for the others.
const std::array<std::string, suite::kCutRecordFields>& csvColumnNames();

std::string csvField(std::string_view text);
// The fields joined into one row, CR LF at its end.
std::string csvRow(std::span<const std::string> fields);

struct CsvOutcome {
  int64_t records = 0;                  // complete records written
  RecordRead ending = RecordRead::End;  // End, or Incomplete when the data ended inside a record
  int64_t brokenRecord = 0;             // the number of the incomplete record
  int fieldsRead = 0;                   // how many of its fields were there
};

// Writes the header, then one row per complete record as it is read, each field turned from code
// page 737 into UTF-8; stops at the end of the archive or at an incomplete record, which is not
// written. The caller checks the stream for write errors.
CsvOutcome writeArchiveCsv(ArchiveReader& archive, std::ostream& out);

}  // namespace archive_tools
