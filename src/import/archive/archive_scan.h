// The duplicate check's pass over the cut archive: which registration keys some archive record holds.
//
// The archive is read from its first byte, 33 fields to a record, with exactly the field rules of
// TextReader::readField and the end mark of text_record.h.
// Records of the shape the append writes, every field in double quotes on a line of its own, are
// taken many bytes at a time and only their key fields looked at; anything else (an unquoted field, a
// blank, a NUL, a stray line end, the end of the data) is read field by field as text_record.h reads
// it, and the fast reading takes over again at the next record of the plain shape.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/cut_record.h"
#include "import/archive/archive_extent.h"
#include "import/archive/archive_scan_pieces.h"
#include "platform/dos/files.h"

namespace kestul {

// A registration key: the texts of fields 1, 2, 3, 26 and 11 of a cut record (cut_record.h).
using RegistrationKey = suite::RegistrationKey;

enum class ArchiveMatch { NoKeyFound, SomeKeyFound };

struct ArchiveScan {
  ArchiveMatch match = ArchiveMatch::NoKeyFound;
  // Where the archive's data ends and its length, when the reading went on to the end of the data
  // (always when no key was found): the offset of the first 1Ah, or the file's end. The bytes after a
  // 1Ah are skipped, not read.
  std::optional<ArchiveExtent> extent;
};

// The keys looked for, read in order from the first: once to learn them, and again whenever keys that
// some record seems to hold are confirmed. Only a hash of each key is kept in memory in between.
class KeyList {
 public:
  virtual ~KeyList() = default;
  // Goes back to the first key.
  virtual void rewind() = 0;
  // The next key; false when none is left.
  virtual bool next(RegistrationKey& key) = 0;
};

inline constexpr size_t kArchiveScanBuffer = size_t{1} << 18;

struct ScanLimits {
  // The read buffer (128 bytes at least); a record longer than half of it is read field by field.
  size_t bufferSize = kArchiveScanBuffer;
  // Key texts of records whose hash matched, held until they are compared with the key list.
  size_t heldKeyBytes = size_t{256} << 10;
  // Which bits of a key's hash are compared (fewer make hits that the confirmation rejects).
  uint64_t hashBits = ~uint64_t{0};
  // A long archive with positional reads is read in pieces on several threads for its records of the
  // plain shape (archive_scan_pieces.h).
  PieceLimits pieces;
};

// Reads the archive once and tells whether the key of some record equals one of the keys (all five
// texts byte for byte). The reading ends as soon as every key has been met, or at the end of the data
// between two records. Reaching the end of the data inside a record while some key is still unmet is
// "Input past end of file" naming the archive's path; read errors of the file go on as they are.
//
// A long archive with positional reads is read in pieces on several threads as far as its records
// have the plain shape, and from there on as above; the answer is the same.
//
// Memory: the read buffer, 16 bytes and a hash of fields 1 to 3 for each key, and the held key texts,
// whatever the size of the archive; read in pieces, the pieces held (two of 256 KiB for each of 8
// workers at most) and their key texts (32 KiB a piece at most). Nothing is kept of fields outside
// the key.
ArchiveScan scanArchive(dos::InputFile& archive, KeyList& keys, const ScanLimits& limits = {});
ArchiveScan scanArchive(dos::InputFile& archive, std::span<const RegistrationKey> keys,
                        const ScanLimits& limits = {});

}  // namespace kestul
