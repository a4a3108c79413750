// The archive's records as the append writes them, checked 64 bytes at a time.
//
// The append writes every field on a line of its own: a double quote, the text, a double quote, CR
// and LF. The field boundaries are then the archive's structure: a closing quote, CR, LF and the next
// field's opening quote. Where every quote of the bytes stands in such a boundary, no two boundaries
// share a quote, and there is no NUL and no end-of-file mark (the "strict shape"), the field rules
// read exactly one field between two boundaries, the bytes between its quotes (a CR, an LF or a
// comma among them included), and nothing else. A piece of the archive in that shape is known by its
// boundaries alone, whatever came before it: no quote parity is carried from piece to piece.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestul {

inline constexpr size_t kBlockBytes = 64;

// What checkStrictPiece finds.
struct StrictPiece {
  bool strict = false;     // every block of the piece has the strict shape
  uint64_t boundaries = 0;  // how many boundaries the piece holds (counted where their closing quote stands)
};

// Checks the `blocks` 64-byte blocks from `data` for the strict shape, and puts into `bits[b]` the
// boundaries of block b (bit i: a closing quote at byte i of the block, with CR, LF and an opening
// quote behind it), and into `counts[b]` `before` and the boundaries of the blocks before b. The 64
// bytes before `data` and the 64 behind the last block are read too, for the boundaries that reach
// across; `atStart` says that a field opens at `data` (the archive's first byte, or a record start
// the caller knows), so that the bytes before it are not looked at.
StrictPiece checkStrictPiece(const char* data, size_t blocks, bool atStart, uint64_t* bits, uint32_t* counts,
                             uint32_t before);

inline constexpr uint64_t kRecordFields = 33;

// The records that begin in `blocks` blocks checked by checkStrictPiece (`counts` holding one more
// place, the count behind the last block): behind the boundary numbered `want` (counting the first
// block's first boundary as 0) and every 33rd behind it, 3 bytes behind each (a quote, CR, LF and the
// record's first quote). Offsets count from the first block's first byte; `start` has room for one
// per 128 bytes.
size_t recordStarts(const uint64_t* bits, const uint32_t* counts, size_t blocks, uint64_t want, uint32_t* start);

// The offset of the closing quote of the boundary numbered `n` in those blocks, looked for from block
// `from` on (whose count is at most `n`), or SIZE_MAX when they hold fewer.
size_t boundaryAt(const uint64_t* bits, const uint32_t* counts, size_t blocks, size_t from, uint64_t n);

}  // namespace kestul
