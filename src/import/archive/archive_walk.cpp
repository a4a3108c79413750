#include "import/archive/archive_walk.h"

#include <cstring>

#include "common/field_rules.h"
#include "import/archive/archive_pool.h"
#include "platform/dos/end_of_file_mark.h"

namespace kestul {

namespace {

constexpr size_t kBuffer = size_t{64} << 10;

// Where each field of a record goes in the key, or -1.
constexpr std::array<int, suite::kCutRecordFields> kKeySlot = [] {
  std::array<int, suite::kCutRecordFields> slot{};
  slot.fill(-1);
  for (size_t i = 0; i < suite::kRegistrationKeyFields.size(); ++i)
    slot[static_cast<size_t>(suite::kRegistrationKeyFields[i] - 1)] = static_cast<int>(i);
  return slot;
}();

// The data ended inside a field.
struct PastEnd {};

}  // namespace

// The walker as the field rules see it.
struct RecordWalker::Bytes {
  RecordWalker& walk;
  int peek() { return walk.more() ? static_cast<unsigned char>(walk.buffer_[walk.pos_]) : -1; }
  void skip() { ++walk.pos_; }
  bool refill() { return walk.more(); }
  const char* begin() const { return walk.buffer_.get() + walk.pos_; }
  const char* end() const { return walk.buffer_.get() + walk.end_; }
  void moveTo(const char* at) { walk.pos_ = static_cast<size_t>(at - walk.buffer_.get()); }
  [[noreturn]] void pastEnd() const { throw PastEnd{}; }
};

RecordWalker::RecordWalker(dos::InputFile& file, uint64_t start)
    : file_(file), buffer_(new char[kBuffer]), offset_(start) {}

RecordWalker::~RecordWalker() = default;

// True when a byte is left at pos_, reading on as needed; the bytes held never reach past the first
// end mark.
bool RecordWalker::more() {
  while (pos_ >= end_) {
    if (ended_) return false;
    // Keep nothing already read: the field rules never look back.
    offset_ += pos_;
    end_ -= pos_;
    pos_ = 0;
    const size_t got = readFully(file_, offset_, buffer_.get(), kBuffer);
    if (const void* mark = std::memchr(buffer_.get(), dos::kEndOfFileMark, got)) {
      end_ = static_cast<size_t>(static_cast<const char*>(mark) - buffer_.get());
      ended_ = mark_ = true;
    } else {
      end_ = got;
      ended_ = got < kBuffer;
    }
  }
  return true;
}

RecordWalker::Step RecordWalker::next() {
  record_.start = position();
  fields_ = 0;
  if (!more()) return Step::End;
  Bytes bytes{*this};
  try {
    for (int f = 0; f < suite::kCutRecordFields; ++f) {
      const int slot = kKeySlot[static_cast<size_t>(f)];
      suite::rules::readField(bytes, slot >= 0 ? &record_.key[static_cast<size_t>(slot)] : nullptr);
      ++fields_;
    }
  } catch (const PastEnd&) {
    return Step::EndsInside;
  }
  return Step::Record;
}

}  // namespace kestul
