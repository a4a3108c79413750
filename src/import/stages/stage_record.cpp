#include "import/stages/stage_record.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "import/blocks/block_lanes.h"

namespace kestul {

namespace {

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

// The length of the plain record at the start of `data`, its closing quotes' offsets in `close`;
// 0 when the bytes do not begin with one.
//
// A plain record has no quote inside its texts, so each field's opening quote is followed by its
// closing one, the next quote. The quotes are found 64 bytes at a time; each field's closing quote is
// taken from them, and what must stand behind it is looked at where it stands: a comma and the next
// field's opening quote, or CR LF and the opening quote where a line ends (behind the fields that end
// the five lines; behind the last, CR LF alone). That opening quote is then taken out of the quotes
// found, so that the next one is that field's closing quote. Once the record's end is known, its
// bytes must hold no NUL or end-of-file mark (looked for by memchr, which the library makes fast on
// every processor).
//
// The scan has this one version, over the portable lanes: the stages read their inputs ahead on a
// thread of their own (stage_input.h), and the bench (bench/README.md) measured the chain with an
// SSE2 version no more than 1.1 times as fast, too little to keep a second.
size_t scanRecord(const char* data, size_t size, ClosingQuotes& close) {
  using Lanes = suite::blocks::PortableLanes;
  constexpr size_t kBlock = 64;
  if (size == 0 || data[0] != '"') return 0;
  size_t field = 0;
  size_t opening = 0;  // the opening quote of the field whose closing quote comes next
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
#pragma GCC unroll 8
    for (size_t at = 0; at < kBlock; at += Lanes::kBytes)
      quotes |= static_cast<uint64_t>(Lanes::equal(Lanes::load(p + at), '"')) << at;
    if (opening >= base) quotes &= ~(uint64_t{1} << (opening - base));  // it stands in this block
    for (; quotes != 0; quotes &= quotes - 1) {
      const size_t at = base + static_cast<size_t>(std::countr_zero(quotes));
      close[field] = static_cast<uint32_t>(at);
      if (field == kFields - 1) {
        if (size - at < 3 || data[at + 1] != '\r' || data[at + 2] != '\n') return 0;
        const size_t length = at + 3;
        const bool odd = std::memchr(data, '\0', length) != nullptr ||
                         std::memchr(data, suite::blocks::kEndMark, length) != nullptr;
        return odd ? 0 : length;
      }
      if (kEndsLine[field]) {
        if (size - at < 4 || data[at + 1] != '\r' || data[at + 2] != '\n') return 0;
        opening = at + 3;
      } else {
        if (size - at < 3 || data[at + 1] != ',') return 0;
        opening = at + 2;
      }
      if (data[opening] != '"') return 0;
      if (opening - base < kBlock) quotes &= ~(uint64_t{1} << (opening - base));
      ++field;
    }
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
