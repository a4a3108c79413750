#include "archive_csv/csv_export.h"

#include "platform/codepage737.h"

namespace archive_tools {

namespace {

std::array<std::string, suite::kCutRecordFields> makeColumnNames() {
  std::array<std::string, suite::kCutRecordFields> names;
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

const std::array<std::string, suite::kCutRecordFields>& csvColumnNames() {
  static const std::array<std::string, suite::kCutRecordFields> names = makeColumnNames();
  return names;
}

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string csvRow(std::span<const std::string> fields) {
  std::string row;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    row += csvField(fields[i]);
  }
  return row + "\r\n";
}

CsvOutcome writeArchiveCsv(ArchiveReader& archive, std::ostream& out) {
  out << csvRow(csvColumnNames());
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
    out << csvRow(shown);
    ++outcome.records;
  }
}

}  // namespace archive_tools
