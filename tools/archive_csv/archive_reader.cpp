/*
 * Cuts a stream of fields into records and tells a clean end from a broken one. next() tests for
 * the end before it counts a record, so the number moves on only when something is left to read.
 * Once the data has ended, ended_ keeps later calls from reading again.
 */
#include "archive_csv/archive_reader.h"

#include "platform/dos/error.h"

namespace archive_tools {

RecordRead ArchiveReader::next(suite::CutRecord& record) {
  if (ended_ || reader_.atEnd()) {
    ended_ = true;
    return RecordRead::End;
  }
  ++recordNumber_;
  // The loop counts in the member itself, so a break leaves the right number behind: data that
  // ends when field 8 is due leaves 7.
  for (fieldsRead_ = 0; fieldsRead_ < suite::kCutRecordFields; ++fieldsRead_) {
    if (reader_.atEnd()) return incomplete();
    try {
      record[fieldsRead_ + 1] = reader_.readField();
    } catch (const dos::Error& error) {
      // Blanks alone before the end: atEnd does not count them as the end, readField does.
      if (error.code() != dos::ErrorCode::InputPastEndOfFile) throw;
      return incomplete();
    }
  }
  return RecordRead::Complete;
}

RecordRead ArchiveReader::incomplete() {
  ended_ = true;
  return RecordRead::Incomplete;
}

std::string incompleteMessage(std::string_view archiveName, int64_t recordNumber, int fieldsRead) {
  std::string text = std::string(archiveName) + ": record " + std::to_string(recordNumber) + " is incomplete: ";
  if (fieldsRead == 0) return text + "the data ends before its first field";
  return text + "the data ends after field " + std::to_string(fieldsRead);
}

}  // namespace archive_tools
