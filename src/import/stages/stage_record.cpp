#include "import/stages/stage_record.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "import/blocks/block_bits.h"

namespace kestul {

namespace {

// Records longer than this are read by the field rules.
constexpr size_t kLongestPlainRecord = 8192;
constexpr size_t kBlock = 64;

constexpr size_t kFields = suite::kCutRecordFields;
using ClosingQuotes = StageRecord::ClosingQuotes;

// The fields that end the five lines, counted from 0.
constexpr std::array<size_t, suite::kCutRecordLineWidths.size()> kLineEnds = [] {
  std::array<size_t, suite::kCutRecordLineWidths.size()> ends{};
  size_t field = 0;
  for (size_t line = 0; line < ends.size(); ++line) {
    field += static_cast<size_t>(suite::kCutRecordLineWidths[line]);
    ends[line] = field - 1;
  }
  return ends;
}();

using Scan = size_t (*)(const char* data, size_t size, ClosingQuotes& close);

namespace portable {
#define STAGE_AVX2 0
#define STAGE_TARGET
#include "import/stages/stage_record_scan.inc"
#undef STAGE_TARGET
#undef STAGE_AVX2
}  // namespace portable

#if SUITE_BLOCKS_DISPATCH
// Nothing here crosses a function boundary that another unit calls: the AVX calling convention of
// the helpers inside is their own business.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace avx2 {
#define STAGE_AVX2 1
#define STAGE_TARGET __attribute__((target("avx2,bmi,popcnt,pclmul")))
#include "import/stages/stage_record_scan.inc"
#undef STAGE_TARGET
#undef STAGE_AVX2
}  // namespace avx2
#pragma GCC diagnostic pop
#endif

Scan chooseScan() {
#if SUITE_BLOCKS_DISPATCH
  if (suite::blocks::haveAvx2()) return avx2::scanPlain;
#endif
  return portable::scanPlain;
}

const Scan scanPlain = chooseScan();

}  // namespace

void StageRecord::read(suite::TextReader& in) {
  plain_ = readPlain(in);
  if (plain_) return;
  suite::readCutRecord(in, fields_);
  for (int number = 1; number <= suite::kCutRecordFields; ++number) texts_[static_cast<size_t>(number - 1)] = fields_[number];
}

bool StageRecord::readPlain(suite::TextReader& in) {
  const std::string_view held = in.ahead(kLongestPlainRecord);
  const size_t length = scanPlain(held.data(), held.size(), close_);
  if (length == 0) return false;
  bytes_ = held.substr(0, length);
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
