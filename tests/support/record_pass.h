// One pass over the cut records of a file held in memory, as the stages make it: every record of "IN"
// read, a few of its fields looked at, the record written to "OUT", until the end or an error. The
// stage record tests and fuzz_stage_record compare such passes made by the field rules, by the stages'
// reading and by the reading ahead.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/cut_record.h"
#include "common/text_record.h"
#include "platform/dos/error.h"
#include "support/memory_file_system.h"

namespace testing_support {

struct RecordPass {
  std::string written;
  std::vector<std::string> seen;  // fields 1, 10, 17 and 33 of every record
  std::optional<dos::ErrorCode> error;
  bool operator==(const RecordPass&) const = default;
};

// `open()` gives the reader (a pointer to it), `read(reader)` reads a record, `text(number)` gives a
// field of it, `write(writer)` writes it.
template <typename Open, typename Read, typename Write, typename Text>
RecordPass passRecords(MemoryFileSystem& files, Open open, Read read, Write write, Text text) {
  namespace field = suite::field;
  RecordPass outcome;
  try {
    auto in = open();
    suite::TextWriter out = suite::TextWriter::open(files, "OUT", dos::OpenMode::Output);
    while (!in->atEnd()) {
      read(*in);
      for (int number : {field::kJob, field::kGroup, field::kCutLength, field::kOptimizationCode})
        outcome.seen.emplace_back(text(number));
      write(out);
    }
    out.close();
  } catch (const dos::Error& error) {
    outcome.error = error.code();
  }
  outcome.written = files.contents("OUT");
  return outcome;
}

}  // namespace testing_support
