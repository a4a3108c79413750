// Reading the cut archive alakopa.dat record by record, with the end of the data told apart from a
// record that the data ends inside.
//
// The archive is read field by field, 33 fields to a record, wherever the lines break. A file that
// ends between two records ends cleanly; one that ends inside a record (its number of fields is not a
// multiple of 33, or stray bytes stand after the last record) gives Incomplete with the number of the
// record and how many of its fields were there. File errors other than the end of the data are
// thrown as dos::Error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/cut_record.h"
#include "common/text_record.h"

namespace archive_tools {

enum class RecordRead {
  Complete,    // a whole record was read
  End,         // no byte was left: the archive ends after the record before
  Incomplete,  // the data ended inside the record; fieldsRead() of its fields were there
};

class ArchiveReader {
 public:
  explicit ArchiveReader(suite::TextReader reader) : reader_(std::move(reader)) {}

  // Reads the next record into `record`. After End or Incomplete every further call gives End.
  RecordRead next(suite::CutRecord& record);

  // The number, from 1, of the record that next() read last (Complete or Incomplete).
  int64_t recordNumber() const { return recordNumber_; }
  // How many fields of the Incomplete record were read.
  int fieldsRead() const { return fieldsRead_; }

 private:
  RecordRead incomplete();

  suite::TextReader reader_;
  int64_t recordNumber_ = 0;
  int fieldsRead_ = 0;
  bool ended_ = false;
};

// "alakopa.dat: record 12 is incomplete: the data ends after field 7", or "... ends before its first
// field" when only stray bytes stand after the last whole record.
std::string incompleteMessage(std::string_view archiveName, int64_t recordNumber, int fieldsRead);

}  // namespace archive_tools
