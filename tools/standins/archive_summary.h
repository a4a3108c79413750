// What the cut archive holds, one entry per optimization: the stand-in main application shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive_csv/archive_reader.h"

namespace standins {

struct OptimizationSummary {
  std::string code;       // optimization code (field 33) as stored, code page 737
  std::string job;        // job name (field 1) of its first record, code page 737
  int64_t cuts = 0;       // records
  int64_t bars = 0;       // changes of the bar code (field 9) from record to record
  double cutLength = 0;   // sum of the numeric values of the cut lengths (field 17)
};

struct ArchiveSummary {
  std::vector<OptimizationSummary> optimizations;  // in the order their codes first appear
  int64_t records = 0;                             // whole records read
  archive_tools::RecordRead ending = archive_tools::RecordRead::End;
  int64_t brokenRecord = 0;  // when ending is Incomplete: the record the data ends inside
  int fieldsRead = 0;        // and how many of its fields were there
};

// Reads the archive to its end or to a record that the data ends inside. Records of one code that
// stand apart (a code used again after the counter went round) are added to the code's first entry.
ArchiveSummary summarizeArchive(archive_tools::ArchiveReader& archive);

// One line per optimization, in UTF-8:
//   optimization " 001", job ΚΑΤΟΙΚΙΑ ΚΗΦΙΣΙΑΣ: 24 cuts, 7 bars, total cut length 2345.60
// then a total line; "the archive is empty" when there is no record.
std::vector<std::string> summaryLines(const ArchiveSummary& summary);

}  // namespace standins
