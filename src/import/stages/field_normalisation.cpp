#include "import/stages/field_normalisation.h"

#include <cmath>

#include "common/message.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "common/text_record.h"
#include "import/stages/single_precision.h"
#include "import/stages/stage_files.h"

namespace kestul {

namespace field = suite::field;

namespace {

// Where the fields stand in the export line: byte columns counted from 1. Columns 47-52, 99-110,
// 218, 225-230 and 293 up to the last four bytes are not used; field 29 is the last four bytes of the
// line, wherever it ends.
struct Column {
  int field;
  long first;
  long width;
};

constexpr Column kExportColumns[] = {
    {1, 1, 20},    {2, 21, 20},   {3, 41, 6},    {4, 53, 8},    {5, 61, 6},    {6, 67, 6},
    {7, 73, 26},   {10, 111, 4},  {11, 115, 15}, {12, 130, 17}, {13, 147, 6},  {14, 153, 26},
    {15, 179, 10}, {16, 189, 6},  {17, 195, 6},  {18, 201, 3},  {19, 204, 6},  {20, 210, 4},
    {21, 214, 4},  {23, 219, 6},  {26, 231, 30}, {27, 261, 12}, {28, 273, 20},
};
constexpr long kCountWidth = 4;

constexpr int kPlainNumberFields[] = {field::kNumber20, field::kNumber21};
constexpr int kHundredthsFields[] = {field::kCutLength, field::kHundredths19, field::kHundredths16, field::kBarLength};

void setOrientation(std::string& text) {
  if (suite::leftPart(text, 5) == "HORIZ") text = horizontalWord();
  if (suite::leftPart(text, 5) == "VERTI") text = verticalWord();
}

void cutLine(std::string_view line, suite::CutRecord& record) {
  record.clear();
  for (const Column& column : kExportColumns) record[column.field] = suite::midPart(line, column.first, column.width);
  record[field::kCount] = suite::rightPart(line, kCountWidth);
  for (int number : kPlainNumberFields) record[number] = suite::numberText(suite::numericValue(record[number]));
  for (int number : kHundredthsFields)
    record[number] = twoDecimals(suite::numberText(suite::numericValue(record[number]) / 100));
  record[field::kZero] = " 0";
  setOrientation(record[field::kOrientation]);
  shapeCutFields(record);
}

}  // namespace

const std::string& horizontalWord() {
  static const std::string word = suite::cp737("ΟΡΙΖΟΝΤΙΟ");
  return word;
}

const std::string& verticalWord() {
  static const std::string word = suite::cp737("ΚΑΘΕΤΟ");
  return word;
}

std::string twoDecimals(std::string_view text) {
  float x = toSingle(suite::numericValue(text) * 100);
  x = std::trunc(x);
  x = x / 100.0f;
  std::string s = suite::numberText(x).substr(1);
  if (s.size() > 2 && s[s.size() - 3] == '.') return s;
  if (s.size() > 1 && s[s.size() - 2] == '.') return s + "0";
  return s + ".00";
}

void shapeCutFields(suite::CutRecord& record) {
  using suite::rightAligned;
  using suite::trim;
  record[field::kJob] = trim(record[field::kJob]);
  record[field::kJobReference] = trim(record[field::kJobReference]);
  record[field::kJobNumber] = rightAligned(record[field::kJobNumber], 6);
  record[field::kColumns53To60] = rightAligned(record[field::kColumns53To60], 8);
  record[field::kColumns61To66] = rightAligned(record[field::kColumns61To66], 6);
  record[field::kColumns67To72] = trim(record[field::kColumns67To72]);
  record[field::kColumns73To98] = trim(record[field::kColumns73To98]);
  record[field::kGroup] = rightAligned(record[field::kGroup], 4);
  for (int number = field::kProfile; number <= field::kOrientation; ++number) record[number] = trim(record[number]);
  record[field::kHundredths16] = rightAligned(record[field::kHundredths16], 6);
  record[field::kCutLength] = rightAligned(record[field::kCutLength], 6);
  record[field::kColumns201To203] = rightAligned(record[field::kColumns201To203], 3);
  record[field::kHundredths19] = rightAligned(record[field::kHundredths19], 6);
  record[field::kNumber20] = suite::midPart(record[field::kNumber20], 2, 4);
  record[field::kNumber21] = suite::midPart(record[field::kNumber21], 2, 4);
  record[field::kBarLength] = rightAligned(record[field::kBarLength], 6);
  record[field::kUnused24].clear();
  record[field::kUnused25].clear();
  record[field::kPiece] = trim(record[field::kPiece]);
  record[field::kColumns261To272] = trim(record[field::kColumns261To272]);
  record[field::kStock] = trim(record[field::kStock]);
  record[field::kCount] = rightAligned(record[field::kCount], 4);
  record[field::kCountCopy] = record[field::kCount];
}

void normaliseFields(const suite::Installation& site) {
  suite::TextReader in = suite::TextReader::open(site.files, stageFile(site, kConvertedLines));
  suite::TextWriter out = suite::TextWriter::open(site.files, stageFile(site, kNormalised), dos::OpenMode::Output);
  suite::CutRecord record;
  while (!in.atEnd()) {
    cutLine(in.readField(), record);
    suite::writeCutRecord(out, record);
  }
  out.close();
}

}  // namespace kestul
