/*
 * Reads a cut record as one run of fields and writes it as five lines.
 */
#include "common/cut_record.h"

#include <span>

namespace suite {

void readCutRecord(TextReader& in, CutRecord& record) { in.readFields(record.fields()); }

void writeCutRecord(TextWriter& out, const CutRecord& record) {
  std::span<const std::string> rest(record.fields());
  for (int width : kCutRecordLineWidths) {
    out.writeRecord(rest.first(static_cast<size_t>(width)));
    // The widths add up to 33, so the last step leaves nothing.
    rest = rest.subspan(static_cast<size_t>(width));
  }
}

}  // namespace suite
