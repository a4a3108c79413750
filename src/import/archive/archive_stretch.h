// The cut archive's strict stretch: from a record start on, as far as the archive keeps the strict
// shape (archive_blocks.h), read in windows on the pool's workers (archive_pool.h), each copied with
// positional reads.
//
// A window is read in one go by one worker: its bytes read and checked and their field boundaries
// found (counted), then, once the boundaries of every window before it are counted (which says where
// its records begin), its records and the ends of their fields 1 to 3 found, and at last, in the
// archive's order, what it found handed to the caller. A worker holds two windows at most: while one
// waits for the counts of the windows before it, the worker reads and checks its next one.
//
// The windows are 256 KiB, so that a worker finds the records of its window while its bytes are
// still in the processor's cache, and its two windows take the memory that one of 512 KiB did.
//
// The stretch ends at the first piece that is not strict or not held whole (the data's end, an end
// mark, a record that is not of the append's shape), at a read error, or at a record whose fields 1 to
// 3 reach beyond the bytes held; the record-by-record reading (archive_walk.h) takes over there.
//
// Memory: for each worker, for each of its two windows, a copy of the window with the overhang, its
// boundary bits (an eighth of its size) and record starts (a thirty-second).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "import/archive/archive_pool.h"
#include "platform/dos/files.h"

namespace kestul {

struct StretchLimits {
  size_t window = size_t{256} << 10;  // bytes of a window: a multiple of `piece`
  size_t piece = size_t{64} << 10;   // bytes checked as one: a multiple of 64, 128 at least
  size_t overhang = size_t{16} << 10;  // bytes held behind a window, for the fields 1 to 3 of its last record
  unsigned workers = 0;                // the pool's workers that read windows, at most (0: all)
};

// The records a window holds, as its worker found them.
struct FoundRecords {
  uint64_t count = 0;         // records whose fields 1 to 3 were found
  uint64_t firstStart = 0;    // the first of them
  uint64_t lastStart = 0;     // the last of them
  std::string firstText;      // the prefix (fields 1 to 3, as archive_prefixes.h writes them) of the first
  std::string lastText;       // and of the last
  std::vector<std::pair<uint64_t, uint64_t>> runs;  // every further run of one prefix: its start, the prefix's hash
};

// Where the stretch ended.
struct StretchEnd {
  uint64_t walkFrom = 0;        // a record start: the record-by-record reading goes on from here
  uint64_t resumeAt = 0;        // and hands back to a stretch at a record start from here on
  bool readsLastAgain = false;  // walkFrom is the last record handed over, which is read again
};

// The windows' records, in the archive's order, on one thread at a time.
using NoteRecords = std::function<void(const FoundRecords&)>;

// Reads the stretch from `start`, a record start (the first field opens there), to where the strict
// shape ends, handing each window's records to `note`; `hash` gives a prefix's hash. A read error is
// thrown once every window before it is handed over.
StretchEnd readStretch(dos::InputFile& file, PiecePool& pool, uint64_t start,
                       const StretchLimits& limits, const std::function<uint64_t(std::string_view)>& hash,
                       const NoteRecords& note);

}  // namespace kestul
