// The duplicate check's reading of the cut archive: whether the key of some archive record equals
// one of the registration keys (all five texts byte for byte, cut_record.h).
//
// The archive has been surveyed (archive_survey.h) and found whole; only the byte ranges where the
// survey saw records with the fields 1 to 3 of some key are read, record by record with the field
// rules (archive_walk.h), and the reading ends at the first record whose key is one of the keys. For a
// job the archive has never held nothing is read at all. The answer is that of reading the archive
// once for every key, from its start to the first record with that key or to its end.
//
// Memory: 16 bytes for each key and the texts of the records whose key hashes like one; the key list
// itself is read again to confirm such a record, not held.
#pragma once

#include <cstdint>

#include "common/cut_record.h"
#include "import/archive/archive_survey.h"
#include "platform/dos/files.h"

namespace kestul {

using RegistrationKey = suite::RegistrationKey;

enum class ArchiveMatch { NoKeyFound, SomeKeyFound };

// The keys looked for, read in order from the first: once to learn them, and again whenever a record
// seems to hold one of them.
class KeyList {
 public:
  virtual ~KeyList() = default;
  // Goes back to the first key.
  virtual void rewind() = 0;
  // The next key; false when none is left.
  virtual bool next(RegistrationKey& key) = 0;
};

struct LookupLimits {
  // Which bits of a key's hash are compared (for the tests: fewer make hits that the key list rejects).
  uint64_t hashBits = ~uint64_t{0};
};

// Reads the ranges of the keys' prefixes. The archive must be the one `survey` describes, whole;
// a record cut short where the survey saw whole ones is "Device I/O error" naming the archive (it has
// changed since).
ArchiveMatch lookUpKeys(dos::InputFile& archive, const ArchiveSurvey& survey, KeyList& keys,
                        const LookupLimits& limits = {});

}  // namespace kestul
