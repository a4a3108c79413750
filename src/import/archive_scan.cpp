#include "import/archive_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/field_rules.h"
#include "platform/end_of_file_mark.h"
#include "platform/error.h"

// SSE2 is part of every x86-64 processor; AVX2 is chosen at run time where the processor has it.
#if defined(__SSE2__) || defined(_M_X64)
#define KESTUL_SCAN_SSE2 1
#include <emmintrin.h>
#else
#define KESTUL_SCAN_SSE2 0
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KESTUL_SCAN_DISPATCH 1
#include <immintrin.h>
#else
#define KESTUL_SCAN_DISPATCH 0
#endif

namespace kestul {

namespace {

constexpr int kFields = suite::kCutRecordFields;
constexpr int kQuotesPerRecord = 2 * kFields;
constexpr size_t kBlock = 64;
constexpr size_t kMinimumBuffer = 128;
// Beyond this many distinct job prefixes a hash lookup beats comparing each.
constexpr size_t kPrefixesCompared = 8;
constexpr size_t kKeyFields = suite::kRegistrationKeyFields.size();
// The key fields up to and including the job number: the record's first three.
constexpr int kPrefixFields = 3;
static_assert(suite::kRegistrationKeyFields[0] == 1 && suite::kRegistrationKeyFields[1] == 2 && suite::kRegistrationKeyFields[2] == 3,
              "the fast reading tells records apart by their first three fields");

// Where each field of a record goes in the key, or -1.
constexpr std::array<int, kFields> kKeySlot = [] {
  std::array<int, kFields> slot{};
  slot.fill(-1);
  for (size_t i = 0; i < kKeyFields; ++i) slot[static_cast<size_t>(suite::kRegistrationKeyFields[i] - 1)] = static_cast<int>(i);
  return slot;
}();
// The last key field in record order: the fast reading looks no further into a record.
constexpr int kLastKeyField = *std::max_element(suite::kRegistrationKeyFields.begin(), suite::kRegistrationKeyFields.end());

// One text for the five fields; field reading drops NUL bytes, so no field holds the separator.
template <typename Texts>
void join(const Texts& texts, std::string& text) {
  text.clear();
  for (const auto& part : texts) {
    text += part;
    text += '\0';
  }
}

uint64_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

// Fields 1 to 3 as the append writes them, from the first quote to the closing quote of field 3.
std::string plainPrefix(const RegistrationKey& key) {
  return "\"" + key[0] + "\"\r\n\"" + key[1] + "\"\r\n\"" + key[2] + "\"";
}

// The position of the n-th set bit (from 0); the word has more than n.
int nthBit(uint64_t x, int n) {
  for (; n > 0; --n) x &= x - 1;
  return std::countr_zero(x);
}

// Where a walk over blocks stands: the last block's closing quotes (as if a field closed 3 bytes
// before the start, so that a quote must open the first field), all ones while inside a quoted text,
// and the quotes of the current record in the blocks walked.
struct WalkState {
  uint64_t lastClosing = uint64_t{1} << 61;
  uint64_t inside = 0;
  int quotes = 0;
};

enum class WalkStop { RecordStart, NotPlain, NeedBytes };

using Walk = WalkStop (*)(const char* data, size_t& block, size_t end, WalkState& state, size_t& next);

namespace portable {
#define SCAN_AVX2 0
#include "import/archive_scan_walk.inc"
#undef SCAN_AVX2
}  // namespace portable

#if KESTUL_SCAN_DISPATCH
#pragma GCC push_options
#pragma GCC target("avx2,popcnt,pclmul")
// Nothing here crosses a function boundary that another unit calls: the AVX calling convention of
// the helpers inside is their own business.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace avx2 {
#define SCAN_AVX2 1
#include "import/archive_scan_walk.inc"
#undef SCAN_AVX2
}  // namespace avx2
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

Walk chooseWalk() {
#if KESTUL_SCAN_DISPATCH
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("pclmul"))
    return avx2::walk;
#endif
  return portable::walk;
}

// The keys as the scan holds them: a hash of each, in a table sorted by hash. A record whose key
// hashes like an unmet key is held as a hit, and the hits are compared with the key list itself, in
// one reading of it, before any answer depends on them.
class KeyTable {
 public:
  KeyTable(KeyList& list, const ScanLimits& limits) : list_(list), limits_(limits) {}

  // Learns the keys; calls `prefix` with each key's fields 1 to 3 in the plain shape.
  template <typename Prefix>
  void load(Prefix&& prefix) {
    RegistrationKey key;
    std::string text;
    list_.rewind();
    while (list_.next(key)) {
      join(key, text);
      entries_.push_back({hashOf(text) & limits_.hashBits, static_cast<uint32_t>(entries_.size())});
      prefix(key);
    }
    state_.assign(entries_.size(), State::Unmet);
    unmet_ = entries_.size();
    std::sort(entries_.begin(), entries_.end());
  }

  // A record's key: every unmet or held key of the same hash gets it as a hit.
  void meet(const std::string& text) {
    const uint64_t hash = hashOf(text) & limits_.hashBits;
    auto at = std::lower_bound(entries_.begin(), entries_.end(), Entry{hash, 0});
    for (; at != entries_.end() && at->hash == hash; ++at) {
      State& state = state_[at->index];
      if (state == State::Met) continue;
      std::vector<std::string>& texts = held_[at->index];
      if (std::find(texts.begin(), texts.end(), text) != texts.end()) continue;
      texts.push_back(text);
      heldBytes_ += text.size() + sizeof(std::string);
      if (state == State::Unmet) {
        state = State::Held;
        --unmet_;
      }
    }
    if (heldBytes_ > limits_.heldKeyBytes) confirm();
  }

  // Compares the held hits with the key list: a hit that equals its key meets it for good, a key
  // whose hits all differ is unmet again.
  void confirm() {
    if (held_.empty()) return;
    list_.rewind();
    RegistrationKey key;
    std::string text;
    for (uint32_t index = 0; !held_.empty() && list_.next(key); ++index) {
      auto hits = held_.find(index);
      if (hits == held_.end()) continue;
      join(key, text);
      const bool equal = std::find(hits->second.begin(), hits->second.end(), text) != hits->second.end();
      state_[index] = equal ? State::Met : State::Unmet;
      if (equal) {
        met_ = true;
      } else {
        ++unmet_;
      }
      held_.erase(hits);
    }
    heldBytes_ = 0;
  }

  // Whether some key is neither met nor held (so the archive must be read on).
  bool unmetLeft() const { return unmet_ > 0; }
  // Whether some key is met for good.
  bool met() const { return met_; }

 private:
  enum class State : uint8_t { Unmet, Held, Met };
  struct Entry {
    uint64_t hash;
    uint32_t index;
    bool operator<(const Entry& other) const { return hash != other.hash ? hash < other.hash : index < other.index; }
  };

  KeyList& list_;
  const ScanLimits& limits_;
  std::vector<Entry> entries_;
  std::vector<State> state_;
  size_t unmet_ = 0;
  std::unordered_map<uint32_t, std::vector<std::string>> held_;
  size_t heldBytes_ = 0;
  bool met_ = false;
};

class Scanner {
 public:
  Scanner(dos::InputFile& file, KeyList& keys, const ScanLimits& limits)
      : file_(file), buffer_(std::max(limits.bufferSize, kMinimumBuffer)), walk_(chooseWalk()), keys_(keys, limits) {
    keys_.load([&](const RegistrationKey& key) {
      std::string prefix = plainPrefix(key);
      prefixHashes_.push_back(hashOf(prefix));
      if (prefixes_.size() <= kPrefixesCompared &&
          std::find(prefixes_.begin(), prefixes_.end(), prefix) == prefixes_.end())
        prefixes_.push_back(std::move(prefix));
    });
    if (prefixes_.size() > kPrefixesCompared) {
      prefixes_.clear();
      std::sort(prefixHashes_.begin(), prefixHashes_.end());
      prefixHashes_.erase(std::unique(prefixHashes_.begin(), prefixHashes_.end()), prefixHashes_.end());
      prefixHashes_.shrink_to_fit();
    } else {
      prefixHashes_ = {};
    }
  }

  ArchiveScan run() {
    ArchiveScan scan;
    for (;;) {
      if (!keys_.unmetLeft()) {
        keys_.confirm();
        if (!keys_.unmetLeft()) break;
      }
      markScan();
      if (peek() < 0) {  // the end of the data between two records
        // Everything read is mark-scanned now: end_ stands at the first 1Ah or at the file's end.
        scan.extent = ArchiveExtent{read_ + lengthOf(file_), offset_ + end_};
        break;
      }
      if (plainRecords()) continue;
      markScan();  // the fast reading may have read on without looking for the end mark
      fieldRecord();
    }
    keys_.confirm();
    scan.match = keys_.met() ? ArchiveMatch::SomeKeyFound : ArchiveMatch::NoKeyFound;
    return scan;
  }

 private:
  // --- The buffer ---------------------------------------------------------------------------------
  // buffer_[0, end_) holds the bytes read, from the file's offset offset_ on; [0, scanned_) is known
  // to hold no end mark. Once the mark is found, end_ stops at it and nothing more is read.

  // Moves [keep, end_) to the front and reads behind it; returns how far the contents moved.
  size_t readMore(size_t keep) {
    if (keep > 0) {
      std::memmove(buffer_.data(), buffer_.data() + keep, end_ - keep);
      end_ -= keep;
      offset_ += keep;
      scanned_ = scanned_ > keep ? scanned_ - keep : 0;
      pos_ = pos_ > keep ? pos_ - keep : 0;
    }
    if (end_ < buffer_.size()) {
      const size_t got = file_.read(buffer_.data() + end_, buffer_.size() - end_);
      if (got == 0) dataEnded_ = true;
      end_ += got;
      read_ += got;
    }
    return keep;
  }

  void markScan() {
    if (scanned_ >= end_) return;
    if (const void* mark = std::memchr(buffer_.data() + scanned_, dos::kEndOfFileMark, end_ - scanned_)) {
      end_ = static_cast<size_t>(static_cast<const char*>(mark) - buffer_.data());
      dataEnded_ = true;
    }
    scanned_ = end_;
  }

  // True when a byte is left at pos_ (field by field reading: everything held is mark-scanned).
  bool more() {
    while (pos_ >= end_) {
      if (dataEnded_) return false;
      readMore(pos_);
      markScan();
    }
    return true;
  }
  int peek() { return more() ? static_cast<unsigned char>(buffer_[pos_]) : -1; }

  // --- Records of the plain shape -----------------------------------------------------------------
  // Every field is a double quote, text without quote, NUL or end mark, a double quote, CR and LF,
  // and the next field's quote follows at once. Then the quotes alone tell the fields apart, and a
  // block of 64 bytes is checked for that shape with a few word operations (archive_scan_walk.inc).

  // Takes records from pos_ while they have the plain shape, and leaves pos_ at the start of the first
  // record it did not take. Returns whether it took any.
  bool plainRecords() {
    size_t recordStart = pos_;
    size_t block = pos_;
    WalkState state;
    bool took = false;
    while (keys_.unmetLeft()) {
      size_t next = 0;
      const WalkStop stop = walk_(buffer_.data(), block, end_, state, next);
      scanned_ = std::max(scanned_, block);
      if (stop == WalkStop::RecordStart) {
        plainRecord(buffer_.data() + recordStart, buffer_.data() + next);
        recordStart = next;
        took = true;
        continue;
      }
      // A record that fills half the buffer is read field by field; so is the data's last block.
      if (stop == WalkStop::NotPlain || dataEnded_ || block - recordStart >= buffer_.size() / 2) break;
      const size_t moved = readMore(recordStart);
      recordStart -= moved;
      block -= moved;
    }
    pos_ = recordStart;
    return took;
  }

  // A complete record of the plain shape, from its first quote to the next record's.
  void plainRecord(const char* start, const char* stop) {
    const size_t length = static_cast<size_t>(stop - start);
    bool candidate = false;
    if (prefixHashes_.empty()) {
      for (const std::string& prefix : prefixes_) {
        // The job number closes the prefix and tells most records apart: its last 8 bytes first.
        if (prefix.size() >= length) continue;
        if (prefix.size() >= 8 && std::memcmp(start + prefix.size() - 8, prefix.data() + prefix.size() - 8, 8) != 0)
          continue;
        if (std::memcmp(start, prefix.data(), prefix.size()) == 0) {
          candidate = true;
          break;
        }
      }
    } else {
      const char* p = start;
      for (int f = 0; f < kPrefixFields; ++f)
        p = static_cast<const char*>(std::memchr(p + 1, '"', static_cast<size_t>(stop - p - 1))) + 3;
      candidate = std::binary_search(prefixHashes_.begin(), prefixHashes_.end(),
                                     hashOf(std::string_view(start, static_cast<size_t>(p - 2 - start))));
    }
    if (!candidate) return;
    std::array<std::string_view, kKeyFields> key;
    const char* open = start;
    for (int f = 0; f < kLastKeyField; ++f) {
      const char* close = static_cast<const char*>(std::memchr(open + 1, '"', static_cast<size_t>(stop - open - 1)));
      if (kKeySlot[static_cast<size_t>(f)] >= 0)
        key[static_cast<size_t>(kKeySlot[static_cast<size_t>(f)])] = std::string_view(open + 1, static_cast<size_t>(close - open - 1));
      open = close + 3;
    }
    join(key, keyText_);
    keys_.meet(keyText_);
  }

  // --- Field by field, as text_record.h reads ------------------------------------------------------

  void fieldRecord() {
    for (int f = 0; f < kFields; ++f) {
      const int slot = kKeySlot[static_cast<size_t>(f)];
      readField(slot >= 0 ? &fieldKey_[static_cast<size_t>(slot)] : nullptr);
    }
    join(fieldKey_, keyText_);
    keys_.meet(keyText_);
  }

  // The reader as the field rules see it (field_rules.h).
  struct Bytes {
    Scanner& scan;
    int peek() { return scan.peek(); }
    void skip() { ++scan.pos_; }
    bool refill() { return scan.more(); }
    const char* begin() const { return scan.buffer_.data() + scan.pos_; }
    const char* end() const { return scan.buffer_.data() + scan.end_; }
    void moveTo(const char* at) { scan.pos_ = static_cast<size_t>(at - scan.buffer_.data()); }
    [[noreturn]] void pastEnd() const { throw dos::Error(dos::ErrorCode::InputPastEndOfFile, scan.file_.path()); }
  };

  // The next field into `text`, or only past it when `text` is null.
  void readField(std::string* text) {
    Bytes bytes{*this};
    suite::rules::readField(bytes, text);
  }

  dos::InputFile& file_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  size_t scanned_ = 0;
  uint64_t offset_ = 0;  // of buffer_[0] in the file
  uint64_t read_ = 0;    // bytes read from the file
  bool dataEnded_ = false;
  Walk walk_;

  KeyTable keys_;
  // The distinct fields 1 to 3 of the keys in the plain shape, or (when there are many) their hashes.
  std::vector<std::string> prefixes_;
  std::vector<uint64_t> prefixHashes_;
  std::array<std::string, kKeyFields> fieldKey_;
  std::string keyText_;
};

// Keys held in memory.
class KeysInMemory final : public KeyList {
 public:
  explicit KeysInMemory(std::span<const RegistrationKey> keys) : keys_(keys) {}
  void rewind() override { next_ = 0; }
  bool next(RegistrationKey& key) override {
    if (next_ >= keys_.size()) return false;
    key = keys_[next_++];
    return true;
  }

 private:
  std::span<const RegistrationKey> keys_;
  size_t next_ = 0;
};

}  // namespace

ArchiveScan scanArchive(dos::InputFile& archive, KeyList& keys, const ScanLimits& limits) {
  return Scanner(archive, keys, limits).run();
}

ArchiveScan scanArchive(dos::InputFile& archive, std::span<const RegistrationKey> keys, const ScanLimits& limits) {
  KeysInMemory list(keys);
  return scanArchive(archive, list, limits);
}

}  // namespace kestul
