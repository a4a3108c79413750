#include "import/stages/stage_record.h"

#include <bit>
#include <cstdint>
#include <cstring>

// SSE2 is part of every x86-64 processor; AVX2 is chosen at run time where the processor has it.
#if defined(__SSE2__) || defined(_M_X64)
#define KESTUL_STAGE_SSE2 1
#include <emmintrin.h>
#else
#define KESTUL_STAGE_SSE2 0
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KESTUL_STAGE_DISPATCH 1
#include <immintrin.h>
#else
#define KESTUL_STAGE_DISPATCH 0
#endif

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

#if KESTUL_STAGE_DISPATCH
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
#if KESTUL_STAGE_DISPATCH
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt") &&
      __builtin_cpu_supports("pclmul"))
    return avx2::scanPlain;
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
