#include "import/stages/bar_grouping.h"

#include "common/cut_record.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "common/text_record.h"
#include "import/stages/single_precision.h"
#include "import/stages/stage_files.h"

namespace kestul {

namespace field = suite::field;

namespace {

struct BarKey {
  std::string group;
  std::string profile;
  std::string colour;

  explicit BarKey(const suite::CutRecord& record)
      : group(record[field::kGroup]), profile(record[field::kProfile]), colour(record[field::kColour]) {}
  bool operator==(const BarKey&) const = default;
};

}  // namespace

void groupBars(const suite::Installation& site) {
  const std::string input = stageFile(site, kNormalised);
  suite::CutRecord record;
  {
    suite::TextReader first = suite::TextReader::open(site.files, input);
    suite::readCutRecord(first, record);
  }
  BarKey previous(record);
  float barNumber = 1;

  suite::TextReader in = suite::TextReader::open(site.files, input);
  suite::TextWriter out = suite::TextWriter::open(site.files, stageFile(site, kBarsGrouped), dos::OpenMode::Output);
  while (!in.atEnd()) {
    suite::readCutRecord(in, record);
    BarKey key(record);
    if (!(key == previous)) {
      barNumber = toSingle(static_cast<double>(barNumber) + suite::numericValue(record[field::kCount]));
      previous = std::move(key);
    }
    record[field::kGroup] = suite::trim(suite::numberText(barNumber));
    suite::writeCutRecord(out, record);
  }
  out.close();
}

}  // namespace kestul
