/*
 * Turns archive records into CSV rows on a stream, holding one record at a time. writeArchiveCsv
 * converts each field to UTF-8 and hands the row to csvRow, which sets the separators and has
 * csvField quote where needed. The two forms are built on first use and last until the program
 * ends, so references to them stay valid.
 */
#include "archive_csv/csv_export.h"

#include "platform/dos/codepage737.h"

namespace archive_tools {

const CsvForm& plainCsv() {
  static const CsvForm form{',', false, csvColumnNames(), false};
  return form;
}

const CsvForm& spreadsheetCsv() {
  static const CsvForm form{';', true, spreadsheetColumnNames(), true};
  return form;
}

std::string csvField(std::string_view text, char separator) {
  const char special[] = {separator, '"', '\r', '\n'};
  // The array has no closing zero, so its length has to be given.
  if (text.find_first_of(std::string_view(special, sizeof special)) == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string csvRow(std::span<const std::string> fields, char separator) {
  std::string row;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += separator;
    row += csvField(fields[i], separator);
  }
  return row + "\r\n";
}

CsvOutcome writeArchiveCsv(ArchiveReader& archive, std::ostream& out, const CsvForm& form) {
  if (form.byteOrderMark) out << "\xEF\xBB\xBF";
  out << csvRow(form.names, form.separator);
  CsvOutcome outcome;
  suite::CutRecord record;
  std::array<std::string, suite::kCutRecordFields> shown;
  for (;;) {
    RecordRead read = archive.next(record);
    if (read != RecordRead::Complete) {
      outcome.ending = read;
      if (read == RecordRead::Incomplete) {
        outcome.brokenRecord = archive.recordNumber();
        outcome.fieldsRead = archive.fieldsRead();
      }
      return outcome;
    }
    for (size_t i = 0; i < shown.size(); ++i) {
      shown[i] = dos::cp737ToUtf8(record.fields()[i]);
      const ColumnKind kind = columnKind(static_cast<int>(i) + 1);
      // Here "  1.50" in a number column becomes "1,50"; it must happen before csvRow, which
      // decides on the quotes.
      if (form.decimalComma && (kind == ColumnKind::Length || kind == ColumnKind::Whole)) {
        shown[i] = withDecimalComma(shown[i]);
      }
    }
    out << csvRow(shown, form.separator);
    ++outcome.records;
  }
}

}  // namespace archive_tools
