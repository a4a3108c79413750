// The start-up pass over the cut archive: the archive read once, from its first byte to the end of
// its data, before anything is taken from the stick.
//
// It finds where the data ends (the first end-of-file mark, or the file's end), how many whole
// records of 33 fields the field rules read before it, and whether the data ends inside a record (a
// record cut short, or an end mark that cuts it), which no duplicate check or append could go on
// from; and it notes where the records of each job lie (archive_prefixes.h), so that the duplicate
// check reads only what it must, and nothing at all for a job the archive has never held.
//
// Records in the strict shape (archive_blocks.h: every field in quotes on a line of its own, texts
// without quote, CR, LF, NUL or end mark) are read in windows on the pool's workers
// (archive_stretch.h; by the caller alone under 4 MiB); everything else, and an archive under 256 KiB,
// is read record by record with the field rules (archive_walk.h), from the start of the record the odd
// bytes are in, and the windows take over again behind them. The answer is the same either way: that of reading the archive field by field from its
// start.
//
// Memory, whatever the archive's size: for each worker two windows (archive_stretch.h: some 0.6 MiB,
// copies of their bytes with their boundary bits and record offsets), the walker's 64 KiB, and the prefix
// table (archive_prefixes.h: 1.5 MiB at most).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "import/archive/archive_extent.h"
#include "import/archive/archive_pool.h"
#include "import/archive/archive_prefixes.h"
#include "platform/dos/files.h"

namespace kestul {

struct SurveyLimits {
  // Bytes checked as one (archive_stretch.h): a multiple of 64, 128 at least.
  size_t pieceSize = size_t{64} << 10;
  // Pieces a worker reads in one window.
  size_t piecesPerWindow = 4;
  // A stretch of the archive shorter than this is read record by record, on the caller's thread.
  uint64_t piecesFrom = uint64_t{256} << 10;
  // One shorter than this is read in windows by the caller alone: the other workers' start and their
  // windows' memory would cost more than they save.
  uint64_t workersFrom = uint64_t{4} << 20;
  // Bytes held behind each window, for fields 1 to 3 of the records that begin near its end.
  size_t overhang = size_t{16} << 10;
  // For the tests: fewer prefixes kept apart, fewer bits of their hashes.
  size_t mostPrefixes = kMostPrefixes;
  uint64_t prefixHashBits = ~uint64_t{0};
};

// The data ends inside a record.
struct ArchiveDamage {
  uint64_t record = 0;       // which record, counted from 1
  uint64_t recordStart = 0;  // its first byte: the whole records end here
  int fields = 0;            // how many of its 33 fields are whole
};

struct ArchiveSurvey {
  explicit ArchiveSurvey(const SurveyLimits& limits = {})
      : prefixes(limits.mostPrefixes, limits.prefixHashBits), limits(limits) {}

  ArchiveExtent extent;                 // the file's length and where its data ends
  uint64_t records = 0;                 // the whole records before the data's end or the damage
  std::optional<ArchiveDamage> damage;  // the data ends inside a record
  PrefixTable prefixes;                 // where the records of each job lie
  SurveyLimits limits;
};

// Surveys the archive from its first byte: positional reads only, on the pool's workers, and its
// length learnt by skipping to its end (so the file is one opened for this survey).
ArchiveSurvey surveyArchive(dos::InputFile& archive, PiecePool& pool, const SurveyLimits& limits = {});

// Surveys on from the end of the data of a survey that found no damage, where records have been
// appended since: the records and prefixes behind are added, and the extent is the file's as it is now.
void surveyOn(dos::InputFile& archive, PiecePool& pool, ArchiveSurvey& survey);

// Refuses an archive that no duplicate check or append could go on from: a stray end mark ("Input
// past end of file", as refuseStrayEndMark), or data that end inside a record ("Input past end of
// file" naming the archive, with the record, its byte offset, and how to repair it). `atStart`: the
// run has taken nothing from the stick yet (else the stick file stays, its optimization unregistered).
void refuseDamagedArchive(const ArchiveSurvey& survey, std::string_view archive, bool atStart);

// "its data ends inside record 4, which begins at byte offset 1234 and holds 17 of its 33 fields".
std::string describeDamage(const ArchiveSurvey& survey);

}  // namespace kestul
