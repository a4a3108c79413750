// The cut record: the 33 text fields of one cut that every processing stage reads and writes.
//
// In the stage files (simia02.tmp to simia07.tmp) a record is five text records of 7, 7, 7, 7 and 5
// fields (fields 1-7, 8-14, 15-21, 22-28, 29-33); in the archive alakopa.dat the same 33 fields stand
// one to a line. Readers take the 33 fields in order by field reading, which does not care where the
// lines break. See cut_record.md for what each field holds.
#pragma once

#include <array>
#include <string>

#include "common/text_record.h"

namespace suite {

inline constexpr int kCutRecordFields = 33;
inline constexpr std::array<int, 5> kCutRecordLineWidths = {7, 7, 7, 7, 5};

// Field numbers, counted from 1 as in the format note.
namespace field {
inline constexpr int kJob = 1;            // job name
inline constexpr int kJobReference = 2;   // job reference
inline constexpr int kJobNumber = 3;      // job number, right-aligned in 6
inline constexpr int kColumns53To60 = 4;  // export columns 53-60, right-aligned in 8 (job date)
inline constexpr int kColumns61To66 = 5;  // export columns 61-66, right-aligned in 6
inline constexpr int kColumns67To72 = 6;  // export columns 67-72, trimmed
inline constexpr int kColumns73To98 = 7;  // export columns 73-98, trimmed
inline constexpr int kCountCopy = 8;      // the same text as kCount
inline constexpr int kBarCode = 9;        // bar code within the optimization
inline constexpr int kGroup = 10;         // export bar number, then running bar number, then cut group
inline constexpr int kProfile = 11;       // profile code
inline constexpr int kProfileName = 12;   // profile description
inline constexpr int kColour = 13;        // colour code
inline constexpr int kColourName = 14;    // colour description
inline constexpr int kOrientation = 15;   // horizontal or vertical piece
inline constexpr int kHundredths16 = 16;  // export columns 189-194 in hundredths, two decimals
inline constexpr int kCutLength = 17;     // the cut length, two decimals
inline constexpr int kColumns201To203 = 18;  // export columns 201-203, right-aligned in 3
inline constexpr int kHundredths19 = 19;  // export columns 204-209 in hundredths, two decimals
inline constexpr int kNumber20 = 20;      // export columns 210-213 as a plain number
inline constexpr int kNumber21 = 21;      // export columns 214-217 as a plain number
inline constexpr int kUnused22 = 22;      // always empty
inline constexpr int kBarLength = 23;     // the stock bar length, two decimals
inline constexpr int kUnused24 = 24;      // always empty
inline constexpr int kUnused25 = 25;      // always empty
inline constexpr int kPiece = 26;         // piece reference
inline constexpr int kColumns261To272 = 27;  // export columns 261-272, trimmed
inline constexpr int kStock = 28;         // stock bar reference
inline constexpr int kCount = 29;         // how far the bar and group numbering advance
inline constexpr int kZero = 30;          // always " 0"
inline constexpr int kCutCode = 31;       // running cut code, across all optimizations
inline constexpr int kLengthCopy = 32;    // copy of kCutLength
inline constexpr int kOptimizationCode = 33;  // " 001" to " 998", "+" in front when mixed
}  // namespace field

// The registration key, by which the duplicate check knows a cut already in the archive: fields 1, 2,
// 3, 26 and 11, in this order.
inline constexpr std::array<int, 5> kRegistrationKeyFields = {field::kJob, field::kJobReference, field::kJobNumber,
                                                             field::kPiece, field::kProfile};

class CutRecord {
 public:
  std::string& operator[](int number) { return fields_[static_cast<size_t>(number - 1)]; }
  const std::string& operator[](int number) const { return fields_[static_cast<size_t>(number - 1)]; }
  void clear() {
    for (std::string& text : fields_) text.clear();
  }
  std::array<std::string, kCutRecordFields>& fields() { return fields_; }
  const std::array<std::string, kCutRecordFields>& fields() const { return fields_; }

 private:
  std::array<std::string, kCutRecordFields> fields_;
};

// The texts of the fields `numbers`, in their order.
template <size_t N>
std::array<std::string, N> fieldsOf(const CutRecord& record, const std::array<int, N>& numbers) {
  std::array<std::string, N> texts;
  for (size_t i = 0; i < N; ++i) texts[i] = record[numbers[i]];
  return texts;
}

using RegistrationKey = std::array<std::string, kRegistrationKeyFields.size()>;
inline RegistrationKey registrationKeyOf(const CutRecord& record) { return fieldsOf(record, kRegistrationKeyFields); }

// Reads the next 33 fields, wherever the lines break; no end test of its own.
void readCutRecord(TextReader& in, CutRecord& record);

// Writes the record as five text records of 7, 7, 7, 7 and 5 fields.
void writeCutRecord(TextWriter& out, const CutRecord& record);

}  // namespace suite
