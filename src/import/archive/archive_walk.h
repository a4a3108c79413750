// The cut archive read record by record with exactly the field rules of TextReader::readField
// (common/field_rules.h), 33 fields to a record, from a record start on; the end-of-file mark ends
// the data. Positional reads only (InputFile::readAt), so that several walkers and the pieces of the
// survey may read one open file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/cut_record.h"
#include "platform/dos/files.h"

namespace kestul {

// One record as the walker read it.
struct WalkedRecord {
  uint64_t start = 0;                   // where its first field begins (blanks before it included)
  suite::RegistrationKey key;           // fields 1, 2, 3, 26 and 11, as the field rules read them
};

class RecordWalker {
 public:
  // Reads from `start`, which must be a record start: the archive's first byte, or the byte behind
  // a record's last field.
  RecordWalker(dos::InputFile& file, uint64_t start);
  ~RecordWalker();

  enum class Step {
    Record,       // a whole record was read
    End,          // the data ends here, between two records
    EndsInside,   // the data ends inside the record that begins at record().start
  };
  // Reads the next record into record().
  Step next();

  const WalkedRecord& record() const { return record_; }
  // Where the next record begins: the byte behind the last one read.
  uint64_t position() const { return offset_ + pos_; }
  // For EndsInside: how many of the record's 33 fields were read whole.
  int fieldsRead() const { return fields_; }
  // Once the data has ended: whether an end-of-file mark ended it, and where (else the file's end).
  bool endedByMark() const { return mark_; }
  uint64_t dataEnd() const { return offset_ + end_; }

 private:
  struct Bytes;
  bool more();

  dos::InputFile& file_;
  std::unique_ptr<char[]> buffer_;
  uint64_t offset_;  // of buffer_[0] in the file
  size_t pos_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
  bool mark_ = false;
  int fields_ = 0;
  WalkedRecord record_;
};

}  // namespace kestul
