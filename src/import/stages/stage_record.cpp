#include "import/stages/stage_record.h"

#include <cstring>

namespace kestul {

namespace {
// Records longer than this are read by the field rules.
constexpr size_t kLongestPlainRecord = 8192;
}  // namespace

void StageRecord::read(suite::TextReader& in) {
  plain_ = readPlain(in);
  if (plain_) return;
  suite::readCutRecord(in, fields_);
  for (int number = 1; number <= suite::kCutRecordFields; ++number) texts_[static_cast<size_t>(number - 1)] = fields_[number];
}

bool StageRecord::readPlain(suite::TextReader& in) {
  const std::string_view held = in.ahead(kLongestPlainRecord);
  const char* const begin = held.data();
  const char* const end = begin + held.size();
  const char* p = begin;
  size_t field = 0;
  for (int width : suite::kCutRecordLineWidths) {
    for (int i = 0; i < width; ++i) {
      if (p == end || *p != '"') return false;
      const char* text = p + 1;
      const char* close = text;
      while (close < end && *close != '"' && *close != '\0') ++close;
      if (close == end || *close != '"') return false;
      texts_[field++] = std::string_view(text, static_cast<size_t>(close - text));
      if (i + 1 < width) {
        if (end - close < 2 || close[1] != ',') return false;
        p = close + 2;
      } else {
        if (end - close < 3 || close[1] != '\r' || close[2] != '\n') return false;
        p = close + 3;
      }
    }
  }
  bytes_ = std::string_view(begin, static_cast<size_t>(p - begin));
  in.skip(bytes_.size());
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
