/*
 * Compiles the same two include files once per instruction set, each time in a namespace of its
 * own with a different `Lanes` type, and chooses among the results at run time. The public
 * functions scan nothing themselves: those with a choice ask suite::blocks::level() and pass their
 * arguments on unchanged. Where a build lacks an instruction set, its namespace and its cases drop
 * out together, and the portable version answers instead.
 */
#include "import/archive/archive_blocks.h"

#include <bit>
#include <initializer_list>

#include "import/blocks/block_lanes.h"
#include "import/blocks/block_level.h"
#include "platform/dos/end_of_file_mark.h"

namespace kestul {

// The block scans and the byte-wise readers each have a constant for the mark. Were they to
// differ, a piece could pass as strict with an end mark inside it.
static_assert(suite::blocks::kEndMark == dos::kEndOfFileMark, "the block scans look for the end-of-file mark");

namespace {

namespace portable {
using Lanes = suite::blocks::PortableLanes;
#include "import/blocks/block_classify.inc"
#include "import/archive/archive_blocks.inc"
}  // namespace portable

#if SUITE_BLOCKS_SSE2
namespace sse2 {
using Lanes = suite::blocks::Sse2Lanes;
#include "import/blocks/block_classify.inc"
#include "import/archive/archive_blocks.inc"
}  // namespace sse2
#endif

#if SUITE_BLOCKS_AVX2
SUITE_BLOCKS_AVX2_BEGIN
namespace avx2 {
using Lanes = suite::blocks::Avx2Lanes;
#include "import/blocks/block_classify.inc"
#include "import/archive/archive_blocks.inc"
}  // namespace avx2
SUITE_BLOCKS_AVX2_END
#endif

}  // namespace

size_t recordStarts(const uint64_t* bits, const uint32_t* counts, size_t blocks, uint64_t want, uint32_t* start) {
  switch (suite::blocks::level()) {
#if SUITE_BLOCKS_AVX2
    case suite::blocks::Level::Avx2: return avx2::recordStarts(bits, counts, blocks, want, start);
#endif
    // Level::Sse2 lands here too, since only AVX2 has a case of its own for this function.
    default: return portable::recordStarts(bits, counts, blocks, want, start);
  }
}

// Looked up only for a record that begins a new prefix, a few in a window: one version does.
size_t boundaryAt(const uint64_t* bits, const uint32_t* counts, size_t blocks, size_t from, uint64_t n) {
  return portable::boundaryAt(bits, counts, blocks, from, n);
}

StrictPiece checkStrictPiece(const char* data, size_t blocks, bool atStart, uint64_t* bits, uint32_t* counts,
                             uint32_t before) {
  switch (suite::blocks::level()) {
#if SUITE_BLOCKS_AVX2
    case suite::blocks::Level::Avx2: return avx2::checkStrictPiece(data, blocks, atStart, bits, counts, before);
#endif
#if SUITE_BLOCKS_SSE2
    case suite::blocks::Level::Sse2: return sse2::checkStrictPiece(data, blocks, atStart, bits, counts, before);
#endif
    default: return portable::checkStrictPiece(data, blocks, atStart, bits, counts, before);
  }
}

}  // namespace kestul
