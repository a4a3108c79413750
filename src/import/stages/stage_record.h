// A cut record as the stages pass it on: read, a few fields looked at or changed, written.
//
// A record in the writer's own shape (five lines of 7, 7, 7, 7 and 5 fields, each field a double
// quote, text without quote or NUL, a double quote, then a comma or CR LF) is not cut into strings:
// its field texts are looked at where they stand in the reader's buffer, and it is written back by
// copying its bytes with only the changed fields spliced in. Field reading of such bytes gives
// exactly those texts and writing them gives exactly those bytes, so the result is the same as
// reading and writing every field. Any other record is read by the field rules.
#pragma once

#include <array>
#include <initializer_list>
#include <string_view>

#include "common/cut_record.h"
#include "common/text_record.h"

namespace kestul {

class StageRecord {
 public:
  // A field to write with another text.
  struct Change {
    int field;
    std::string_view text;
  };

  // Reads the next 33 fields, wherever the lines break.
  void read(suite::TextReader& in);

  // A field's text, counted from 1; valid until the next read from the same reader.
  std::string_view operator[](int number) const { return texts_[static_cast<size_t>(number - 1)]; }

  // Writes the record as five text records, with the fields of `changes` (in ascending order of field)
  // holding their new texts.
  void write(suite::TextWriter& out, std::initializer_list<Change> changes);

 private:
  bool readPlain(suite::TextReader& in);

  bool plain_ = false;
  std::string_view bytes_;  // the whole record, when plain
  std::array<std::string_view, suite::kCutRecordFields> texts_;
  suite::CutRecord fields_;  // the record, when read by the field rules
};

}  // namespace kestul
