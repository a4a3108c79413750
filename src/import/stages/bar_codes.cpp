/*
 * Numbers the bars of the coded cut records and writes the number into each record. One pass
 * copies the records to a second file, comparing each with the key taken from the record that
 * opened the current bar and counting up when they differ. The copy then takes the name of its
 * source, so a later stage finds the result where the input was.
 */
#include "import/stages/bar_codes.h"

#include <array>

#include "common/cut_record.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "common/text_record.h"
#include "import/stages/stage_files.h"
#include "import/stages/stage_input.h"
#include "import/stages/stage_record.h"

namespace kestul {

namespace field = suite::field;

namespace {

// Compared in this order.
constexpr std::array<int, 6> kBarKeyFields = {field::kGroup,  field::kProfile,    field::kStock,
                                              field::kColour, field::kColourName, field::kBarLength};

using BarKey = std::array<std::string, kBarKeyFields.size()>;

void takeBarKey(const StageRecord& record, BarKey& key) {
  for (size_t i = 0; i < kBarKeyFields.size(); ++i) key[i] = record[kBarKeyFields[i]];
}

bool sameBarKey(const StageRecord& record, const BarKey& key) {
  for (size_t i = 0; i < kBarKeyFields.size(); ++i)
    if (record[kBarKeyFields[i]] != key[i]) return false;
  return true;
}

}  // namespace

void codeBars(const suite::Installation& site) {
  const std::string coded = stageFile(site, kCoded);
  const std::string rewritten = stageFile(site, kArchiveRecords);
  std::string barCode = "1";
  {
    // The first record is the one to compare the first with: it is read once, then written like the
    // rest.
    StageInput in(site.files, coded);
    StageRecord record;
    in.read(record);
    BarKey current;
    takeBarKey(record, current);
    suite::TextWriter out = openStageOutput(site, rewritten);
    // The record is written before the end test, so the last one read is not lost. The first
    // equals its own key and keeps "1".
    for (;;) {
      if (!sameBarKey(record, current)) {
        // The counter is held as text: "1" is read as 1, becomes 2 and is trimmed back to "2".
        barCode = suite::trim(suite::numberText(suite::numericValue(barCode) + 1.0));
        takeBarKey(record, current);
      }
      record.write(out, {{field::kBarCode, barCode}});
      if (in.atEnd()) break;
      in.read(record);
    }
    out.close();
  }
  // Reached only after the copy is closed, so a failure before this leaves the source in place.
  // Removing it first frees the name for the rename.
  site.files.remove(coded);
  site.files.rename(rewritten, coded);
}

}  // namespace kestul
