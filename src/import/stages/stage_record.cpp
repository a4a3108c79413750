#include "import/stages/stage_record.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "import/blocks/block_lanes.h"
#include "import/blocks/block_level.h"

namespace kestul {

namespace {

constexpr size_t kBlock = 64;

constexpr size_t kFields = suite::kCutRecordFields;
using ClosingQuotes = StageRecord::ClosingQuotes;

// Whether a field, counted from 0, ends one of the five lines.
constexpr std::array<bool, kFields> kEndsLine = [] {
  std::array<bool, kFields> ends{};
  size_t field = 0;
  for (int width : suite::kCutRecordLineWidths) {
    field += static_cast<size_t>(width);
    ends[field - 1] = true;
  }
  return ends;
}();

namespace portable {
using Lanes = suite::blocks::PortableLanes;
#include "import/stages/stage_record_scan.inc"
}  // namespace portable

#if SUITE_BLOCKS_SSE2
namespace sse2 {
using Lanes = suite::blocks::Sse2Lanes;
#include "import/stages/stage_record_scan.inc"
}  // namespace sse2
#endif

// The scan of the level in use (block_level.h). AVX2 has no scan of its own here: on the stages'
// short records the bench (bench/README.md) measured it 1.10 to 1.15 times as fast as SSE2, too little
// to keep a third version, so the AVX2 level takes SSE2's.
size_t scanAtLevel(const char* data, size_t size, ClosingQuotes& close) {
#if SUITE_BLOCKS_SSE2
  if (suite::blocks::level() != suite::blocks::Level::Portable) return sse2::scanPlain(data, size, close);
#endif
  return portable::scanPlain(data, size, close);
}

}  // namespace

size_t StageRecord::scanPlain(const char* data, size_t size, ClosingQuotes& close) {
  return scanAtLevel(data, size, close);
}

void StageRecord::read(suite::TextReader& in) {
  plain_ = readPlain(in);
  if (plain_) return;
  suite::readCutRecord(in, fields_);
  for (int number = 1; number <= suite::kCutRecordFields; ++number) texts_[static_cast<size_t>(number - 1)] = fields_[number];
}

bool StageRecord::readPlain(suite::TextReader& in) {
  const std::string_view held = in.ahead(kLongestPlain);
  const size_t length = scanPlain(held.data(), held.size(), close_);
  if (length == 0) return false;
  bytes_ = held.substr(0, length);
  closes_ = close_.data();
  in.skip(length);
  return true;
}

void StageRecord::write(suite::TextWriter& out, std::initializer_list<Change> changes) {
  if (!plain_) {
    for (const Change& change : changes) fields_[change.field] = change.text;
    suite::writeCutRecord(out, fields_);
    return;
  }
  const char* from = bytes_.data();
  for (const Change& change : changes) {
    const std::string_view old = (*this)[change.field];
    out.writeBytes(std::string_view(from, static_cast<size_t>(old.data() - from)));
    out.writeBytes(change.text);
    from = old.data() + old.size();
  }
  out.writeBytes(std::string_view(from, static_cast<size_t>(bytes_.data() + bytes_.size() - from)));
}

}  // namespace kestul
