/*
 * Replaces the group field of each cut record with a running bar number, in one pass from the
 * normalised records to the grouped ones. A BarKey holds the three key fields of the record that
 * opened the current bar; a record that differs from it moves the number on and becomes the new
 * key.
 */
#include "import/stages/bar_grouping.h"

#include "common/cut_record.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "common/text_record.h"
#include "import/stages/single_precision.h"
#include "import/stages/stage_files.h"
#include "import/stages/stage_input.h"
#include "import/stages/stage_record.h"

namespace kestul {

namespace field = suite::field;

namespace {

struct BarKey {
  std::string group;
  std::string profile;
  std::string colour;

  void take(const StageRecord& record) {
    group = record[field::kGroup];
    profile = record[field::kProfile];
    colour = record[field::kColour];
  }
  bool sameAs(const StageRecord& record) const {
    return record[field::kGroup] == group && record[field::kProfile] == profile && record[field::kColour] == colour;
  }
};

}  // namespace

void groupBars(const suite::Installation& site) {
  // The first record is the one to compare the first with: it is read once, then written like the
  // rest.
  StageInput in(site.files, stageFile(site, kNormalised));
  StageRecord record;
  in.read(record);
  BarKey previous;
  previous.take(record);
  float barNumber = 1;
  std::string barText = suite::trim(suite::numberText(barNumber));

  // Opened after the first read, so that empty input fails before an output exists.
  suite::TextWriter out = openStageOutput(site, stageFile(site, kBarsGrouped));
  for (;;) {
    if (!previous.sameAs(record)) {
      // The count comes from the record that opens the new bar: at 1, a new bar with count 3 gets
      // 4, and a next one with count 1 gets 5. The sum is made in double and then brought to
      // single.
      barNumber = toSingle(static_cast<double>(barNumber) + suite::numericValue(record[field::kCount]));
      previous.take(record);
      barText = suite::trim(suite::numberText(barNumber));
    }
    record.write(out, {{field::kGroup, barText}});
    if (in.atEnd()) break;
    in.read(record);
  }
  out.close();
}

}  // namespace kestul
