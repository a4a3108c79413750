#include "import/stages/bar_codes.h"

#include <array>

#include "common/cut_record.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "common/text_record.h"
#include "import/stages/stage_files.h"

namespace kestul {

namespace field = suite::field;

namespace {

// Compared in this order.
constexpr std::array<int, 6> kBarKeyFields = {field::kGroup,  field::kProfile,    field::kStock,
                                              field::kColour, field::kColourName, field::kBarLength};

using BarKey = std::array<std::string, kBarKeyFields.size()>;

BarKey barKey(const suite::CutRecord& record) {
  BarKey key;
  for (size_t i = 0; i < kBarKeyFields.size(); ++i) key[i] = record[kBarKeyFields[i]];
  return key;
}

}  // namespace

void codeBars(const suite::Installation& site) {
  const std::string coded = stageFile(site, kCoded);
  const std::string rewritten = stageFile(site, kArchiveRecords);
  std::string barCode = "1";
  suite::CutRecord record;
  {
    suite::TextReader first = suite::TextReader::open(site.files, coded);
    suite::readCutRecord(first, record);
  }
  BarKey current = barKey(record);
  {
    suite::TextReader in = suite::TextReader::open(site.files, coded);
    suite::TextWriter out = suite::TextWriter::open(site.files, rewritten, dos::OpenMode::Output);
    while (!in.atEnd()) {
      suite::readCutRecord(in, record);
      BarKey key = barKey(record);
      if (key != current) {
        barCode = suite::trim(suite::numberText(suite::numericValue(barCode) + 1.0));
        current = std::move(key);
      }
      record[field::kBarCode] = barCode;
      suite::writeCutRecord(out, record);
    }
    out.close();
  }
  site.files.remove(coded);
  site.files.rename(rewritten, coded);
}

}  // namespace kestul
