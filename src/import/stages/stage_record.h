// A cut record as the stages pass it on: read, a few fields looked at or changed, written.
//
// A record in the writer's own shape (five lines of 7, 7, 7, 7 and 5 fields, each field a double
// quote, text without quote or NUL, a double quote, then a comma or CR LF) is not cut into strings:
// only its closing quotes are found, its field texts are looked at where they stand in the reader's
// buffer, and it is written back by
// copying its bytes with only the changed fields spliced in. Field reading of such bytes gives
// exactly those texts and writing them gives exactly those bytes, so the result is the same as
// reading and writing every field. Any other record is read by the field rules.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "common/cut_record.h"
#include "common/text_record.h"

namespace kestul {

class StageRecord {
 public:
  StageRecord() = default;
  // A plain record points into its own offsets: it is not copied.
  StageRecord(const StageRecord&) = delete;
  StageRecord& operator=(const StageRecord&) = delete;

  // A field to write with another text.
  struct Change {
    int field;
    std::string_view text;
  };

  // Reads the next 33 fields, wherever the lines break.
  void read(suite::TextReader& in);

  // A field's text, counted from 1; valid until the next read from the same reader.
  std::string_view operator[](int number) const {
    const size_t i = static_cast<size_t>(number - 1);
    if (!plain_) return texts_[i];
    const size_t from = i == 0 ? 1 : closes_[i - 1] + kTextAfterClose[i - 1];
    return std::string_view(bytes_.data() + from, closes_[i] - from);
  }

  // The closing quotes' offsets of a plain record.
  using ClosingQuotes = std::array<uint32_t, suite::kCutRecordFields>;

  // Plain records are looked for in the bytes held ahead of the read position, at least this many
  // where the data goes on (TextReader::ahead); longer ones are read by the field rules.
  static constexpr size_t kLongestPlain = 8192;

  // The length of the plain record at the start of `data`, its closing quotes' offsets in `close`;
  // 0 when the bytes do not begin with one (then `close` holds nothing of use).
  static size_t scanPlain(const char* data, size_t size, ClosingQuotes& close);
  // Takes a plain record that scanPlain found: its bytes and its closing quotes' offsets
  // (kCutRecordFields of them), which both stay where they are until the next read.
  void takePlain(std::string_view bytes, const uint32_t* closes) {
    plain_ = true;
    bytes_ = bytes;
    closes_ = closes;
  }

  // Writes the record as five text records, with the fields of `changes` (in ascending order of field)
  // holding their new texts.
  void write(suite::TextWriter& out, std::initializer_list<Change> changes);

 private:
  bool readPlain(suite::TextReader& in);

  // How far behind a field's closing quote the next field's text begins: past a comma and a quote, or
  // past CR LF and a quote where a line ends.
  static constexpr std::array<uint8_t, suite::kCutRecordFields> kTextAfterClose = [] {
    std::array<uint8_t, suite::kCutRecordFields> after{};
    size_t field = 0;
    for (int width : suite::kCutRecordLineWidths)
      for (int i = 0; i < width; ++i) after[field++] = i + 1 < width ? 3 : 4;
    return after;
  }();

  bool plain_ = false;
  std::string_view bytes_;                               // the whole record, when plain
  ClosingQuotes close_;                                   // the closing quotes' offsets scanPlain finds
  const uint32_t* closes_ = nullptr;                      // those of the record, when plain
  std::array<std::string_view, suite::kCutRecordFields> texts_;  // the texts of fields_
  suite::CutRecord fields_;  // the record, when read by the field rules
};

}  // namespace kestul
