// Where in the cut archive the records of each job lie: the survey (archive_survey.h) notes, for
// every run of consecutive records with the same fields 1 to 3 (the job, its reference and number,
// the "prefix" of a registration key), the byte range of the run under a hash of those fields; the
// duplicate check then reads only the ranges of its keys' prefixes (archive_lookup.h), and none at
// all for a job the archive has never seen.
//
// The prefix text is fields 1 to 3 as the append writes them: "<1>" CR LF "<2>" CR LF "<3>", each in
// double quotes. Two different prefixes may share a text or a hash: the ranges of both are read then,
// and the keys are compared in full, so that sharing costs only reading.
//
// Memory: 24 bytes for each distinct prefix up to kMostPrefixes; the prefixes beyond share one range,
// from the first of their records to the end of the last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestul {

struct ByteRange {
  uint64_t begin = 0;
  uint64_t end = 0;  // exclusive
};

inline constexpr size_t kMostPrefixes = size_t{1} << 16;

class PrefixTable {
 public:
  explicit PrefixTable(size_t mostPrefixes = kMostPrefixes, uint64_t hashBits = ~uint64_t{0});

  // The hash of a prefix text.
  uint64_t hashOf(std::string_view prefix) const;

  // Records of prefix `hash` lie in [begin, end).
  void add(uint64_t hash, uint64_t begin, uint64_t end);

  // The ranges where records of prefix `hash` may lie (none, one, or its own and the shared one).
  void rangesOf(uint64_t hash, std::vector<ByteRange>& ranges) const;

  size_t prefixes() const { return used_; }
  bool overflowed() const { return shared_.end > 0; }

 private:
  struct Slot {
    uint64_t hash = 0;
    ByteRange range;  // end 0: empty
  };
  Slot* find(uint64_t hash);
  void grow();

  size_t most_;
  uint64_t hashBits_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
  ByteRange shared_;
};

// The prefix text of a record or key with these texts of fields 1 to 3.
void prefixText(std::string_view job, std::string_view reference, std::string_view number, std::string& text);

}  // namespace kestul
