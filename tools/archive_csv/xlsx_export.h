// The cut archive as an Excel workbook (.xlsx) with typed cells, written with libxlsxwriter.
//
// One worksheet "cuts": a header row with the spreadsheets' column names, wrapped on two lines and
// frozen, with an autofilter; then one row per record. Each field becomes the cell its column's kind
// asks for (archive_columns.h): a length a number cell shown with two decimals, a count or plain
// number a number cell, the job date a date cell (dd/mm/yyyy), everything else a text cell holding
// the field in UTF-8 exactly as it stands (" 001" keeps its blank). A field whose text is not the
// number or date its kind expects is a text cell too, and an empty field an empty cell. Each column
// is as wide as its longest value, or as its name needs to fit on two lines. An archive with more
// records than a worksheet holds goes on in "cuts 2", "cuts 3", ..., each with its own header.
//
// The rows are written out as they are made (the library's constant-memory mode), so that the size
// of the archive does not decide the memory taken.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "archive_csv/archive_columns.h"
#include "archive_csv/archive_reader.h"

namespace archive_tools {

// The records of one worksheet: Excel's 1,048,576 rows, less the header.
inline constexpr int64_t kRecordsPerSheet = 1048575;

struct XlsxCell {
  enum class Type { Empty, Text, Number, Date };
  Type type = Type::Empty;
  std::string text;     // Text: the field in UTF-8
  double number = 0;    // Number
  CalendarDate date{};  // Date
};

// The cell that the field `fieldNumber` (from 1) with the text `utf8Text` becomes.
XlsxCell xlsxCellOf(int fieldNumber, std::string_view utf8Text);

// A workbook that could not be written; what() names the file and the reason.
class XlsxWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the whole records of the archive as a workbook to `path`, up to the end of the data or to
// an incomplete record, which is not written. The workbook is made as `path` + ".part" beside it and
// renamed to `path` once complete; after any failure the .part is removed and `path` is as it was.
// Throws XlsxWriteError when the workbook cannot be written, dos::Error when the archive cannot be
// read.
ExportOutcome writeArchiveXlsx(ArchiveReader& archive, const std::string& path,
                               int64_t recordsPerSheet = kRecordsPerSheet);

}  // namespace archive_tools
