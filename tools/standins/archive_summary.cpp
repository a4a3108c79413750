/*
 * Reads the cut archive record by record, adds up cuts, bars and lengths for each optimization
 * code, and turns the totals into lines of text. A map finds the entry of a code while the vector
 * keeps the order of first appearance. Bars are counted as changes between neighbouring records,
 * so the result depends on the order of the records.
 */
#include "standins/archive_summary.h"

#include <cstdio>
#include <map>

#include "common/number_text.h"
#include "platform/dos/codepage737.h"

namespace standins {

ArchiveSummary summarizeArchive(archive_tools::ArchiveReader& archive) {
  namespace field = suite::field;
  ArchiveSummary summary;
  std::map<std::string, size_t> entryOfCode;
  suite::CutRecord record;
  std::string previousCode, previousBar;
  for (;;) {
    archive_tools::RecordRead read = archive.next(record);
    if (read != archive_tools::RecordRead::Complete) {
      summary.ending = read;
      if (read == archive_tools::RecordRead::Incomplete) {
        // The record that breaks off is not counted; the totals of the whole records before it
        // stay in the summary.
        summary.brokenRecord = archive.recordNumber();
        summary.fieldsRead = archive.fieldsRead();
      }
      return summary;
    }
    const std::string& code = record[field::kOptimizationCode];
    // The size before push_back is the index the new entry will get. Indexes stay valid when the
    // vector grows, which pointers to its elements would not.
    auto [found, isNew] = entryOfCode.try_emplace(code, summary.optimizations.size());
    if (isNew) summary.optimizations.push_back({code, record[field::kJob]});
    OptimizationSummary& entry = summary.optimizations[found->second];
    // Bars 1, 1, 2 of one code count as two; another code that then starts with bar 2 counts it
    // anew. The test for zero records covers a first code that is empty and so equals the initial
    // previousCode.
    bool firstOfRun = summary.records == 0 || code != previousCode;
    if (firstOfRun || record[field::kBarCode] != previousBar) ++entry.bars;
    ++entry.cuts;
    entry.cutLength += suite::numericValue(record[field::kCutLength]);
    previousCode = code;
    previousBar = record[field::kBarCode];
    ++summary.records;
  }
}

std::vector<std::string> summaryLines(const ArchiveSummary& summary) {
  if (summary.records == 0) return {"the archive is empty"};
  std::vector<std::string> lines;
  char length[32];
  for (const OptimizationSummary& entry : summary.optimizations) {
    std::snprintf(length, sizeof length, "%.2f", entry.cutLength);
    lines.push_back("optimization \"" + dos::cp737ToUtf8(entry.code) + "\", job " + dos::cp737ToUtf8(entry.job) +
                    ": " + std::to_string(entry.cuts) + " cuts, " + std::to_string(entry.bars) +
                    " bars, total cut length " + length);
  }
  lines.push_back(std::to_string(summary.optimizations.size()) + " optimizations, " +
                  std::to_string(summary.records) + " cuts");
  return lines;
}

}  // namespace standins
