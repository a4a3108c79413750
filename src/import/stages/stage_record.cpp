#include "import/stages/stage_record.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "import/blocks/block_lanes.h"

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

// The scan has one version, over the portable lanes (block_lanes.h): the stages read their inputs
// ahead on a thread of their own (stage_input.h), where the scan is not what they wait for, and the
// bench (bench/README.md) measured the chain with an SSE2 version of it only 1.04 to 1.05 times as
// fast in CPU time, too little to keep a second.
using Lanes = suite::blocks::PortableLanes;

// The length of the plain record at the start of `data`, its closing quotes' offsets in `close`;
// 0 when the bytes do not begin with one.
//
// A plain record has no quote inside its texts, so its quotes open and close its fields in turn: the
// quotes are found 64 bytes at a time, and each is checked where it stands. An opening quote must
// stand right behind the field before (the first at the start); a closing quote must have a comma
// behind it, or CR LF where a line ends (behind the fields that end the five lines, the last
// included). No NUL or end-of-file mark may stand before the record's end.
size_t scanRecord(const char* data, size_t size, ClosingQuotes& close) {
  size_t field = 0;
  bool inside = false;
  size_t opening = 0;  // where the next opening quote must stand
  uint64_t odd = 0;    // the NULs and end marks of the blocks before
  for (size_t base = 0; base < size; base += kBlock) {
    const char* p = data + base;
    char tail[kBlock];
    if (size - base < kBlock) {
      // The last bytes, behind them NULs that no record within `size` reaches.
      std::memset(tail, 0, kBlock);
      std::memcpy(tail, p, size - base);
      p = tail;
    }
    uint64_t quotes = 0;
    uint64_t odds = 0;
#pragma GCC unroll 8
    for (size_t at = 0; at < kBlock; at += Lanes::kBytes) {
      const auto v = Lanes::load(p + at);
      quotes |= static_cast<uint64_t>(Lanes::equal(v, '"')) << at;
      odds |= static_cast<uint64_t>(Lanes::equalEither(v, '\0', suite::blocks::kEndMark)) << at;
    }
    for (; quotes != 0; quotes &= quotes - 1) {
      const size_t at = base + static_cast<size_t>(std::countr_zero(quotes));
      if (!inside) {
        if (at != opening) return 0;
        inside = true;
        continue;
      }
      inside = false;
      close[field] = static_cast<uint32_t>(at);
      if (size - at < 3) return 0;
      if (kEndsLine[field]) {
        if (data[at + 1] != '\r' || data[at + 2] != '\n') return 0;
        if (field == kFields - 1) {
          // The record's end: its bytes up to this quote hold no NUL or end mark.
          odd |= odds & (~uint64_t{0} >> (63 - (at - base)));
          return odd == 0 ? at + 3 : 0;
        }
        opening = at + 3;
      } else {
        if (data[at + 1] != ',') return 0;
        opening = at + 2;
      }
      ++field;
    }
    odd |= odds;
  }
  return 0;
}

}  // namespace

size_t StageRecord::scanPlain(const char* data, size_t size, ClosingQuotes& close) {
  return scanRecord(data, size, close);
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
