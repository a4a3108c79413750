#include "archive_csv/csv_export.h"

#include "platform/dos/codepage737.h"

namespace archive_tools {

namespace {

ColumnNames makeColumnNames() {
  ColumnNames names;
  for (int number = 1; number <= suite::kCutRecordFields; ++number) {
    names[static_cast<size_t>(number - 1)] = (number < 10 ? "f0" : "f") + std::to_string(number);
  }
  auto name = [&names](int number, const char* text) { names[static_cast<size_t>(number - 1)] = text; };
  namespace field = suite::field;
  name(field::kJob, "job");
  name(field::kJobReference, "job_reference");
  name(field::kJobNumber, "job_number");
  name(field::kCountCopy, "count_copy");
  name(field::kBarCode, "bar_code");
  name(field::kGroup, "cut_group");
  name(field::kProfile, "profile");
  name(field::kProfileName, "profile_name");
  name(field::kColour, "colour");
  name(field::kColourName, "colour_name");
  name(field::kOrientation, "orientation");
  name(field::kCutLength, "cut_length");
  name(field::kBarLength, "bar_length");
  name(field::kPiece, "piece");
  name(field::kStock, "stock");
  name(field::kCount, "count");
  name(field::kZero, "zero");
  name(field::kCutCode, "cut_code");
  name(field::kLengthCopy, "length_copy");
  name(field::kOptimizationCode, "optimization_code");
  return names;
}

}  // namespace

const ColumnNames& csvColumnNames() {
  static const ColumnNames names = makeColumnNames();
  return names;
}

// As the cut record's format note has them: what the field is taken to hold, or else the export
// columns it comes from.
const ColumnNames& spreadsheetColumnNames() {
  static const ColumnNames names = {
      "job",                     "job reference",          "job number",
      "export columns 53-60",    "export columns 61-66",   "export columns 67-72",
      "export columns 73-98",    "count (field 29)",       "bar code",
      "cut group",               "profile",                "profile description",
      "colour",                  "colour description",     "orientation",
      "export columns 189-194",  "cut length",             "export columns 201-203",
      "export columns 204-209",  "export columns 210-213", "export columns 214-217",
      "empty (field 22)",        "stock bar length",       "empty (field 24)",
      "empty (field 25)",        "piece",                  "export columns 261-272",
      "stock bar",               "count",                  "zero",
      "cut code",                "length copy (field 17)", "optimization code",
  };
  return names;
}

const CsvForm& plainCsv() {
  static const CsvForm form{',', false, csvColumnNames()};
  return form;
}

const CsvForm& spreadsheetCsv() {
  static const CsvForm form{';', true, spreadsheetColumnNames()};
  return form;
}

std::string csvField(std::string_view text, char separator) {
  const char special[] = {separator, '"', '\r', '\n'};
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
    for (size_t i = 0; i < shown.size(); ++i) shown[i] = dos::cp737ToUtf8(record.fields()[i]);
    out << csvRow(shown, form.separator);
    ++outcome.records;
  }
}

}  // namespace archive_tools
