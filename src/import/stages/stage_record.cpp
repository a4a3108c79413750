#include "import/stages/stage_record.h"

#include <bit>
#include <cstdint>
#include <cstring>

// SSE2 is part of every x86-64 processor.
#if defined(__SSE2__) || defined(_M_X64)
#define KESTUL_STAGE_SSE2 1
#include <emmintrin.h>
#else
#define KESTUL_STAGE_SSE2 0
#endif

namespace kestul {

namespace {

// Records longer than this are read by the field rules.
constexpr size_t kLongestPlainRecord = 8192;

// The offsets of the double quotes of `bytes` from its start, at least N of them where there are as
// many (up to 63 more may follow); returns how many it wrote.
template <size_t N>
size_t findQuotes(std::string_view bytes, std::array<uint32_t, N + 64>& at) {
  size_t found = 0;
  size_t i = 0;
#if KESTUL_STAGE_SSE2
  const __m128i quote = _mm_set1_epi8('"');
  auto bits = [&](size_t from) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + from));
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote))));
  };
  for (; bytes.size() - i >= 64 && found < N; i += 64) {
    for (uint64_t mask = bits(i) | bits(i + 16) << 16 | bits(i + 32) << 32 | bits(i + 48) << 48; mask != 0;
         mask &= mask - 1)
      at[found++] = static_cast<uint32_t>(i + static_cast<size_t>(std::countr_zero(mask)));
  }
#endif
  for (; i < bytes.size() && found < N; ++i)
    if (bytes[i] == '"') at[found++] = static_cast<uint32_t>(i);
  return found;
}

}  // namespace

void StageRecord::read(suite::TextReader& in) {
  plain_ = readPlain(in);
  if (plain_) return;
  suite::readCutRecord(in, fields_);
  for (int number = 1; number <= suite::kCutRecordFields; ++number) texts_[static_cast<size_t>(number - 1)] = fields_[number];
}

bool StageRecord::readPlain(suite::TextReader& in) {
  const std::string_view held = in.ahead(kLongestPlainRecord);
  constexpr size_t kQuotes = 2 * suite::kCutRecordFields;
  std::array<uint32_t, kQuotes + 64> quotes;
  if (findQuotes<kQuotes>(held, quotes) < kQuotes) return false;
  // Each field opens where the one before ended and closes at the next quote; behind it stands a
  // comma, or CR LF at the end of a line.
  const char* const begin = held.data();
  size_t next = 0;
  size_t field = 0;
  for (int width : suite::kCutRecordLineWidths) {
    for (int i = 0; i < width; ++i, ++field) {
      const size_t open = quotes[2 * field];
      const size_t close = quotes[2 * field + 1];
      if (open != next) return false;
      texts_[field] = std::string_view(begin + open + 1, close - open - 1);
      if (i + 1 < width) {
        if (held.size() - close < 2 || begin[close + 1] != ',') return false;
        next = close + 2;
      } else {
        if (held.size() - close < 3 || begin[close + 1] != '\r' || begin[close + 2] != '\n') return false;
        next = close + 3;
      }
    }
  }
  // Outside the texts stand only quotes, commas and line ends; field reading would drop a NUL.
  if (std::memchr(begin, '\0', next) != nullptr) return false;
  bytes_ = held.substr(0, next);
  in.skip(next);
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
    const std::string_view old = texts_[static_cast<size_t>(change.field - 1)];
    out.writeBytes(std::string_view(from, static_cast<size_t>(old.data() - from)));
    out.writeBytes(change.text);
    from = old.data() + old.size();
  }
  out.writeBytes(std::string_view(from, static_cast<size_t>(bytes_.data() + bytes_.size() - from)));
}

}  // namespace kestul
