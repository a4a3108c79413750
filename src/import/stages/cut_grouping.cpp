/*
 * Copies the cut records one by one and replaces the running bar number by a group number. Each
 * record is compared with the first record of the current group; a difference in bar, profile or
 * colour starts a new group, and the text made there serves all records of that group.
 */
#include "import/stages/cut_grouping.h"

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

enum class Pending { No, Yes };

constexpr long kGroupWidth = 4;

}  // namespace

void groupCuts(const suite::Installation& site) {
  StageInput in(site.files, stageFile(site, kBarsGrouped));
  suite::TextWriter out = openStageOutput(site, stageFile(site, kCutsGrouped));
  StageRecord record;
  bool firstRecord = true;
  // The number the next group will get, not that of the current one.
  float count = 1;
  Pending pending = Pending::No;
  std::string previousGroup, previousProfile, previousColour;
  std::string groupText;
  while (!in.atEnd()) {
    in.read(record);
    if (firstRecord) {
      firstRecord = false;
      count = 1;
      pending = Pending::Yes;
      previousGroup = record[field::kGroup];
      previousProfile = record[field::kProfile];
      previousColour = record[field::kColour];
    }
    // A new bar alone keeps `count`, so the numbering runs on.
    if (record[field::kGroup] != previousGroup) pending = Pending::Yes;
    if (record[field::kProfile] != previousProfile) {
      pending = Pending::Yes;
      count = 1;
    }
    if (record[field::kColour] != previousColour) {
      pending = Pending::Yes;
      count = 1;
    }
    if (pending == Pending::Yes) {
      // The text is taken before `count` moves on: a first group with count 3 is "   1" and leaves
      // 4 for the next.
      groupText = suite::rightAligned(suite::numberText(count), kGroupWidth);
      previousGroup = record[field::kGroup];
      previousProfile = record[field::kProfile];
      previousColour = record[field::kColour];
      count = toSingle(static_cast<double>(count) + suite::numericValue(record[field::kCount]));
      pending = Pending::No;
    }
    record.write(out, {{field::kGroup, groupText}});
  }
  out.close();
}

}  // namespace kestul
